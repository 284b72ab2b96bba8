#pragma once
// The link timing for tests against a simulated instrument: the table scaled down, so that pauses
// and the reads that last their whole time-out stay short, except that every wait for a handshake
// byte the instrument sends (XON, XOFF, ACK) lasts at least about a second. The simulator runs on
// this machine: when the machine is busy it answers late, which a real instrument never does, and
// a second is far beyond that. A test whose instrument leaves such a wait unanswered on purpose
// makes that one wait short itself.
#include "link/LinkTiming.h"

#include <algorithm>

inline LinkTiming TimingForSimulator(int divisor) {
    constexpr int kHandshakeWaitMs = 1000;
    // The shortest XOFF wait is 21 one-byte reads of the short mode.
    constexpr int kXoffReads = 21;
    LinkTiming timing = LinkTiming::Scaled(divisor);
    timing.xonTimeoutMs = std::max(timing.xonTimeoutMs, kHandshakeWaitMs);
    timing.ackTimeoutMs = std::max(timing.ackTimeoutMs, kHandshakeWaitMs);
    // A receive's stall is counted in reads of the ACK time-out, as long as the stall itself.
    timing.receiveStallMs = std::max(timing.receiveStallMs, timing.ackTimeoutMs);
    timing.shortReadConstantMs = std::max(
        timing.shortReadConstantMs, kHandshakeWaitMs / kXoffReads - timing.shortReadPerByteMs);
    return timing;
}
