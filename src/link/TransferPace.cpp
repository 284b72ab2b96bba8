/*
 * Judges a transfer each time its caller reports the total of bytes received: first against a
 * deadline counted from construction, then against the bytes the current window needs.
 */
#include "link/TransferPace.h"

TransferPace::TransferPace(std::chrono::milliseconds deadline, std::chrono::milliseconds window,
                           uint64_t bytesPerWindow)
    : m_deadline(Clock::now() + deadline), m_window(window), m_bytesPerWindow(bytesPerWindow) {}

TransferPace TransferPace::Download(const LinkTiming& timing) {
    return {std::chrono::milliseconds(timing.downloadDeadlineMs),
            std::chrono::milliseconds(timing.downloadRateWindowMs),
            static_cast<uint64_t>(timing.downloadMinimumBytesPerSecond) *
                static_cast<uint64_t>(timing.downloadRateWindowMs) / 1000};
}

TransferPace TransferPace::Deadline(std::chrono::milliseconds deadline) {
    // A minimum of 0 bytes cannot be missed, so only the deadline can end this transfer.
    return {deadline, deadline, 0};
}

TransferPace::Verdict TransferPace::Check(uint64_t bytes) {
    const Clock::time_point now = Clock::now();
    if (now > m_deadline)
        return Verdict::PastDeadline;
    // Until a byte has come the window restarts at each call, so the wait for the first one never
    // counts as too slow.
    if (bytes == 0)
        m_windowStart = now;
    if (now - m_windowStart < m_window)
        return Verdict::InPace;
    if (bytes - m_windowBytes < m_bytesPerWindow)
        return Verdict::TooSlow;
    m_windowStart = now;
    m_windowBytes = bytes;
    return Verdict::InPace;
}
