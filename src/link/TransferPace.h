#pragma once
// The pace a transfer from a server must keep: an overall deadline and, for downloads, a minimum
// rate. The rate is measured over windows of the timing table's length; the first opens with the
// first byte, so that before it only the connection's own time-outs apply.
#include "link/LinkTiming.h"

#include <chrono>
#include <cstdint>

class TransferPace {
public:
    enum class Verdict { InPace, TooSlow, PastDeadline };

    // A download: downloadMinimumBytesPerSecond over downloadRateWindowMs, within
    // downloadDeadlineMs.
    static TransferPace Download(const LinkTiming& timing);
    // A transfer that only has to end by the deadline, however slowly its bytes come.
    static TransferPace Deadline(std::chrono::milliseconds deadline);

    // Looked at with the bytes received so far, at least once a rate window.
    Verdict Check(uint64_t bytes);

private:
    using Clock = std::chrono::steady_clock;
    TransferPace(std::chrono::milliseconds deadline, std::chrono::milliseconds window,
                 uint64_t bytesPerWindow);

    Clock::time_point m_deadline;
    Clock::duration m_window;
    uint64_t m_bytesPerWindow;
    Clock::time_point m_windowStart = Clock::now();
    uint64_t m_windowBytes = 0;
};
