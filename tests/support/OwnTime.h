#pragma once
// How long the calling thread took over something, with and without the time it spent waiting
// for a processor. A busy machine makes a wait end later by the time the woken thread waits to run
// again; it never makes the thread's own time longer. So a wait is held to at least its length by
// the wall time and to at most its length and some slack by the own time, and neither check
// depends on how busy the machine is.
#include <chrono>
#include <fstream>

class OwnTimer {
public:
    using Milliseconds = std::chrono::duration<double, std::milli>;

    OwnTimer() : m_wallStart(std::chrono::steady_clock::now()), m_queuedStart(QueuedNs()) {}

    Milliseconds Wall() const { return std::chrono::steady_clock::now() - m_wallStart; }
    // The wall time less the time the thread waited to run (the kernel's scheduler statistics;
    // the wall time where the kernel keeps none).
    Milliseconds Own() const {
        const Milliseconds wall = Wall();
        return wall - std::chrono::nanoseconds(QueuedNs() - m_queuedStart);
    }

private:
    // The second field of the thread's schedstat: nanoseconds spent runnable but not running.
    static long long QueuedNs() {
        std::ifstream schedstat("/proc/thread-self/schedstat");
        long long running = 0;
        long long queued = 0;
        return schedstat >> running >> queued ? queued : 0;
    }

    std::chrono::steady_clock::time_point m_wallStart;
    long long m_queuedStart;
};
