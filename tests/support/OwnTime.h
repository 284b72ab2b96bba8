#pragma once
// How long a thread took over something, with and without the time it spent waiting for a
// processor. A busy machine makes a wait end later by the time the woken thread waits to run
// again; it never makes the thread's own time longer. So a wait is held to at least its length by
// the wall time and to at most its length and some slack by the own time, and neither check
// depends on how busy the machine is.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

// A sanitizer runs the same code several times slower: a bound on a thread's own time, set for the
// plain build, is multiplied by this.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlowdown = 4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr int kSanitizerSlowdown = 4;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

// Nanoseconds the thread (the calling one by default) has spent runnable but not running: the
// second field of its schedstat; 0 where the kernel keeps no such count.
inline long long QueuedNs(pid_t thread = 0) {
    std::ifstream schedstat(thread == 0
                                ? std::string("/proc/thread-self/schedstat")
                                : "/proc/self/task/" + std::to_string(thread) + "/schedstat");
    long long running = 0;
    long long queued = 0;
    return schedstat >> running >> queued ? queued : 0;
}

// A moment on a thread's clocks: the wall clock and the time the thread has waited for a processor.
struct ThreadMoment {
    std::chrono::steady_clock::time_point wall;
    long long queuedNs = 0;

    static ThreadMoment Now(pid_t thread = 0) {
        return {std::chrono::steady_clock::now(), QueuedNs(thread)};
    }
};

// The time from `from` to `to` on one thread, less what that thread waited for a processor.
inline std::chrono::milliseconds OwnTimeBetween(const ThreadMoment& from, const ThreadMoment& to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        to.wall - from.wall - std::chrono::nanoseconds(to.queuedNs - from.queuedNs));
}

class OwnTimer {
public:
    using Milliseconds = std::chrono::duration<double, std::milli>;

    OwnTimer() : m_start(ThreadMoment::Now()) {}

    Milliseconds Wall() const { return std::chrono::steady_clock::now() - m_start.wall; }
    // The wall time less the time the calling thread waited to run (the wall time where the
    // kernel keeps no count).
    Milliseconds Own() const {
        const ThreadMoment now = ThreadMoment::Now();
        return now.wall - m_start.wall - std::chrono::nanoseconds(now.queuedNs - m_start.queuedNs);
    }

private:
    ThreadMoment m_start;
};
