#pragma once
// The terminal's back-pressure: the pieces the listener has completed and the output has not
// shown yet, and the pace at which the output takes them. The output takes one step at a time,
// no sooner than a period after the last, and no more than it holds before it must empty. What
// waits meanwhile is bounded: past the bound the oldest pieces go, and the next step begins with
// one line that says how many received bytes went. The left-out lines an output shows always add
// up to every byte the session has left out: once it empties, its next fill begins with one line
// for all of them. Each connection is a session of its own: nothing of an ended session is shown.
// The listener adds, the page takes; any thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TerminalBacklog {
public:
    using Clock = std::chrono::steady_clock;
    // The shortest time between two steps, before the timing table's scaling.
    static constexpr int kStepPeriodMs = 100;
    // The most that waits, in received bytes.
    static constexpr size_t kDefaultBound = 1024 * 1024;

    explicit TerminalBacklog(Clock::duration period, size_t bound = kDefaultBound);

    // A connection starts; returns its session number.
    unsigned BeginSession();
    // The connection stops: what waits is forgotten, and later pieces of the session are ignored.
    void EndSession();
    // Completed pieces of a session (as TerminalPieceSplitter gives them), in order. True when
    // nothing waited before: the page is to be told.
    bool Add(unsigned session, const std::vector<std::string>& pieces);

    struct Step {
        bool emptyFirst = false;        // the output empties before the texts are appended
        std::vector<std::string> texts; // display texts, in order
        // When the next step is due; none while nothing waits (Add tells the page).
        std::optional<Clock::duration> nextIn;
    };
    // The output's step at `now`; nothing but the wait when the last step was less than a period
    // ago.
    Step TakeStep(Clock::time_point now);

private:
    bool NothingWaits() const { return m_lengths.empty() && m_dropped == 0; }
    void Forget();
    // The oldest waiting piece, valid until the next change of m_bytes.
    std::string_view TakeOldest();
    // The lengths in output characters of what the next step may show.
    std::vector<size_t> StepLengths(const std::string& leftOut) const;

    mutable std::mutex m_mutex;
    const Clock::duration m_period;
    const size_t m_bound;
    unsigned m_session = 0;
    bool m_open = false;
    // The waiting pieces back to back from m_front on, and their lengths.
    std::string m_bytes;
    size_t m_front = 0;
    std::deque<uint32_t> m_lengths;
    size_t m_waiting = 0;       // received bytes the waiting pieces stand for
    uint64_t m_dropped = 0;     // received bytes dropped since the last step
    uint64_t m_leftOutTold = 0; // dropped bytes that a left-out line has told of
    size_t m_shownChars = 0;
    Clock::time_point m_nextStepAt;
};
