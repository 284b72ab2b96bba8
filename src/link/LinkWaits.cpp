#include "link/LinkWaits.h"

#include "core/JobStop.h"
#include "link/EquipmentCommands.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"

namespace {

enum class ReadMode { Short = 0, Xon = 3, Ack = 4 };

// Sets the read time-outs (nothing happens on a closed port; its reads then fail at once).
void UseReadMode(ReadMode mode) {
    g_SerialPort.SetReadTimeoutMode(static_cast<int>(mode));
}

// One byte, or -1 when the read brought nothing.
int ReadOneByte() {
    unsigned char byte = 0;
    uint32_t count = 0;
    g_SerialPort.Read(&byte, 1, &count);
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
        if (ReadOneByte() == static_cast<unsigned char>(wanted)) {
            return true;
        }
    }
    return false;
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
    return CEquipmentCommands().WaitForXoff(50);
}

std::string CEquipmentCommands::WaitForAck(int count) {
    return AckWord(AwaitAck(count));
}

std::string WaitForAckNak() {
    return AckWord(AwaitAck(0));
}

void SettleInterruptedSend() {
    const ScopedJobStop settleRegardless{std::stop_token{}};
    PauseMs(CurrentLinkTiming().interruptedSendSettleMs);
    g_SerialPort.Purge();
}
