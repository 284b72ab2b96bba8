/*
 * Keeps the link's current time-outs and pauses in one table and passes the relevant ones to the
 * serial layer. SetLinkTiming replaces the table under a mutex and then copies values into the
 * serial read timings and the XON and ACK globals, while CurrentLinkTiming returns a snapshot.
 * Scaled builds a shortened table from the defaults, and it takes effect once passed to
 * SetLinkTiming.
 */
#include "link/LinkTiming.h"

#include "core/AppFlags.h"
#include "core/JobStop.h"
#include "link/Serial.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_timingMutex;
LinkTiming g_timing;

int Divided(int milliseconds, int divisor) {
    // The floor of 1 keeps a short time from vanishing in the integer division: 50 / 100 would be
    // 0 and becomes 1.
    return std::max(1, milliseconds / divisor);
}

} // namespace

int LinkTiming::ScaleMs(int pauseMs) const {
    if (pauseMs <= 0) {
        return 0;
    }
    // The product is formed as long long because a long pause times the percentage can exceed int.
    // At 10 percent, 250 ms becomes 25, and 5 ms becomes 1 since the division gives 0. Zero and
    // negative pauses were already returned as 0.
    return std::max(1, static_cast<int>(static_cast<long long>(pauseMs) * scalePercent / 100));
}

LinkTiming LinkTiming::Scaled(int divisor) {
    LinkTiming timing;
    // A divisor of zero or less counts as 1, which leaves the defaults unchanged and prevents a
    // division by zero here and in scalePercent.
    divisor = std::max(1, divisor);
    // The fields are listed by address, so a duration added to LinkTiming keeps its full length
    // under scaling until it is added here too.
    for (int* field : {&timing.shortReadPerByteMs,
                       &timing.shortReadConstantMs,
                       &timing.longReadPerByteMs,
                       &timing.longReadConstantMs,
                       &timing.firstByteWaitMs,
                       &timing.longFirstByteWaitMs,
                       &timing.xonTimeoutMs,
                       &timing.ackTimeoutMs,
                       &timing.queryWithAnswerPauseMs,
                       &timing.answerPauseMs,
                       &timing.queryEquipmentPauseMs,
                       &timing.measurementPauseMs,
                       &timing.receiveStartPauseMs,
                       &timing.receiveAckPauseMs,
                       &timing.receiveStallMs,
                       &timing.receiveTailMs,
                       &timing.flushSecondMs,
                       &timing.stopCheckMs,
                       &timing.interruptedSendSettleMs,
                       &timing.stoppedReceiveQuietMs,
                       &timing.stoppedReceiveBoundMs,
                       &timing.stoppedCleanupMs,
                       &timing.httpConnectTimeoutMs,
                       &timing.httpStallMs,
                       &timing.httpQueryDeadlineMs,
                       &timing.downloadRateWindowMs,
                       &timing.downloadDeadlineMs,
                       &timing.ftpConnectTimeoutMs,
                       &timing.ftpStallMs,
                       &timing.ftpDeadlineMs}) {
        *field = Divided(*field, divisor);
    }
    for (std::chrono::milliseconds* wait :
         {&timing.mail.connect, &timing.mail.reply, &timing.mail.tlsHandshake,
          &timing.mail.sendStall, &timing.mail.dialogue}) {
        *wait = std::chrono::milliseconds(Divided(static_cast<int>(wait->count()), divisor));
    }
    // Whole percent lose precision: divisor 3 gives 33, and any divisor above 100 gives 1, so
    // ScaleMs then shrinks less than the fields do.
    timing.scalePercent = std::max(1, 100 / divisor);
    return timing;
}

LinkTiming CurrentLinkTiming() {
    std::lock_guard lock(g_timingMutex);
    return g_timing;
}

void SetLinkTiming(const LinkTiming& timing) {
    {
        std::lock_guard lock(g_timingMutex);
        g_timing = timing;
    }
    // The serial layer holds its own copies, so changing g_timing without these assignments would
    // leave port reads and handshake waits on the old values.
    SerialReadTimings reads;
    reads.mode0PerByteMs = static_cast<uint32_t>(timing.shortReadPerByteMs);
    reads.mode0ConstantMs = static_cast<uint32_t>(timing.shortReadConstantMs);
    reads.mode1PerByteMs = static_cast<uint32_t>(timing.longReadPerByteMs);
    reads.mode1ConstantMs = static_cast<uint32_t>(timing.longReadConstantMs);
    reads.mode2FirstByteMs = static_cast<uint32_t>(timing.firstByteWaitMs);
    reads.mode5FirstByteMs = static_cast<uint32_t>(timing.longFirstByteWaitMs);
    reads.stopCheckMs = static_cast<uint32_t>(timing.stopCheckMs);
    SetSerialReadTimings(reads);
    g_nXonTimeoutMs = timing.xonTimeoutMs;
    g_nAckTimeoutMs = timing.ackTimeoutMs;
}

bool PauseMs(int64_t milliseconds) {
    // A negative length, such as a deadline already passed, becomes a zero sleep. The result is
    // that of SleepUnlessStopped, passed on unchanged.
    return SleepUnlessStopped(std::chrono::milliseconds(std::max<int64_t>(0, milliseconds)));
}
