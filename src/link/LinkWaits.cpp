/*
 * Builds the handshake waits on the serial port's timed reads: each wait picks a read mode, reads
 * single bytes and turns the first deciding one into a bool, an answer or a word. The mode stays
 * set on the port afterwards, so a later read runs under it until another is chosen. Two more
 * waits bring the line to rest after a transfer was cut short, one by a fixed pause and one by
 * listening.
 */
#include "link/LinkWaits.h"

#include "core/JobStop.h"
#include "link/EquipmentCommands.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {

enum class ReadMode { Short = 0, Xon = 3, Ack = 4 };

constexpr uint32_t kQuietReadBytes = 4096;

using Clock = std::chrono::steady_clock;

// Sets the read time-outs (nothing happens on a closed port; its reads then fail at once).
void UseReadMode(ReadMode mode) {
    g_SerialPort.SetReadTimeoutMode(static_cast<int>(mode));
}

// One byte, or -1 when the read brought nothing.
int ReadOneByte() {
    unsigned char byte = 0;
    uint32_t count = 0;
    g_SerialPort.Read(&byte, 1, &count);
    // -1 lies outside the 0 to 255 of a real byte, so a received 0x00 is not taken for an empty
    // read.
    return count == 1 ? byte : -1;
}

// Whether read number `read` (from 0) of a wait allowing count + 1 reads may be made.
bool MayRead(int read, int count, const std::atomic<bool>* keepWaiting) {
    if (read > count || CurrentJobStopRequested()) {
        return false;
    }
    return read == 0 || keepWaiting == nullptr || keepWaiting->load();
}

bool AwaitByte(char wanted, int count, const std::atomic<bool>* keepWaiting) {
    for (int read = 0; MayRead(read, count, keepWaiting); ++read) {
        // Compared as unsigned, because a signed char above 0x7F would be negative and never
        // match.
        if (ReadOneByte() == static_cast<unsigned char>(wanted)) {
            return true;
        }
    }
    return false;
}

// What comes until the first bytes or the deadline: whether it held a byte other than XON.
bool ReadHoldsData(Clock::time_point deadline, bool& portWorks) {
    std::string bytes(kQuietReadBytes, '\0');
    uint32_t count = 0;
    const int64_t waitMs =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // At least 1 ms: the deadline may have passed by now, and a negative wait would wrap to a huge
    // unsigned one.
    const int32_t result = g_SerialPort.Read(bytes.data(), kQuietReadBytes, &count,
                                             static_cast<uint32_t>(std::max<int64_t>(1, waitMs)));
    portWorks = result == SerialResult::Success || result == SerialResult::Timeout;
    // Cut to what arrived, or the zero filler would pass for data.
    bytes.resize(count);
    return bytes.find_first_not_of(kXon) != std::string::npos;
}

std::string AckWord(AckAnswer answer) {
    switch (answer) {
    case AckAnswer::Ack:
        return "ACK";
    case AckAnswer::Nak:
        return "NAK";
    case AckAnswer::Error:
        break;
    }
    return "ERR";
}

} // namespace

bool AwaitXon(int count, const std::atomic<bool>* keepWaiting) {
    // Has to come before the XON mode is set, since AwaitQuietLine leaves the port in ACK mode.
    LinkSession::Instance().AwaitQuietLineWhenMarked();
    UseReadMode(ReadMode::Xon);
    return AwaitByte(kXon, count, keepWaiting);
}

bool AwaitXoff(int count, const std::atomic<bool>* keepWaiting) {
    UseReadMode(ReadMode::Short);
    return AwaitByte(kXoff, count, keepWaiting);
}

AckAnswer AwaitAck(int count, const std::atomic<bool>* keepWaiting) {
    UseReadMode(ReadMode::Ack);
    for (int read = 0; MayRead(read, count, keepWaiting); ++read) {
        switch (ReadOneByte()) {
        case kAck:
            return AckAnswer::Ack;
        case kNak:
            return AckAnswer::Nak;
        case kXon:
            return AckAnswer::Error;
        // Stray bytes and empty reads (-1) both end up here and use up one read each.
        default:
            break;
        }
    }
    return AckAnswer::Error;
}

std::string WaitForXon(int count) {
    return AwaitXon(count) ? "XON" : "ERR";
}

std::string CEquipmentCommands::WaitForXoff(int count) {
    return AwaitXoff(count) ? "XOFF" : "ERR";
}

std::string WaitForXoff() {
    // With the timing table's defaults, 51 reads of 150 ms each: about 7.7 s without an XOFF.
    return CEquipmentCommands().WaitForXoff(50);
}

std::string CEquipmentCommands::WaitForAck(int count) {
    return AckWord(AwaitAck(count));
}

std::string WaitForAckNak() {
    return AckWord(AwaitAck(0));
}

void SettleInterruptedSend() {
    // Without this, PauseMs would return early in a job that is being stopped.
    const ScopedJobStop settleRegardless{std::stop_token{}};
    PauseMs(CurrentLinkTiming().interruptedSendSettleMs);
    g_SerialPort.Purge();
}

QuietLine AwaitQuietLine() {
    const LinkTiming timing = CurrentLinkTiming();
    const auto quietTime = std::chrono::milliseconds(timing.stoppedReceiveQuietMs);
    const auto slice = std::chrono::milliseconds(std::max(1, timing.stopCheckMs));
    const auto bound = Clock::now() + std::chrono::milliseconds(timing.stoppedReceiveBoundMs);
    auto lastData = Clock::now();
    // A first-byte mode, so a read returns with the first burst instead of waiting for its buffer
    // to fill.
    UseReadMode(ReadMode::Ack);
    bool portWorks = true;
    // With the default times, data at 700 ms moves the quiet end to 1700 ms; a line that keeps
    // sending is left at 30000 ms.
    while (portWorks && !CurrentJobStopRequested() && Clock::now() - lastData < quietTime &&
           Clock::now() < bound) {
        if (ReadHoldsData(std::min({lastData + quietTime, bound, Clock::now() + slice}),
                          portWorks)) {
            lastData = Clock::now();
        }
    }
    // Asked before portWorks counts, because a read ended by the stop also clears that flag.
    if (CurrentJobStopRequested()) {
        return QuietLine::Stopped;
    }
    g_SerialPort.Purge();
    return !portWorks || Clock::now() - lastData >= quietTime ? QuietLine::Quiet
                                                              : QuietLine::StillSending;
}
