#pragma once
// The stop request of the job that runs on the current thread. Every wait of the logic (serial
// reads, pauses, script waits) looks at it, so a stop reaches the wait that is under way without
// each caller handing a token down. Outside a job nothing is ever stopped.
#include <chrono>
#include <stop_token>

// The stop token of the job on this thread; an empty token (never stopped) outside jobs.
std::stop_token CurrentJobStop();
bool CurrentJobStopRequested();

// Makes a job's stop token the current one for this thread while it lives.
class ScopedJobStop {
public:
    explicit ScopedJobStop(std::stop_token stop);
    ~ScopedJobStop();
    ScopedJobStop(const ScopedJobStop&) = delete;
    ScopedJobStop& operator=(const ScopedJobStop&) = delete;

private:
    std::stop_token m_previous;
};

// Adds a second stop request to the current one of this thread while it lives: every wait that
// looks at CurrentJobStop() then also ends on the extra one.
class ScopedExtraStop {
public:
    explicit ScopedExtraStop(const std::stop_token& extra);
    ScopedExtraStop(const ScopedExtraStop&) = delete;
    ScopedExtraStop& operator=(const ScopedExtraStop&) = delete;

private:
    struct Request {
        std::stop_source& source;
        void operator()() const noexcept { source.request_stop(); }
    };
    std::stop_source m_source;
    std::stop_callback<Request> m_job;
    std::stop_callback<Request> m_extra;
    ScopedJobStop m_scope;
};

// Sleeps for the duration, or less when the current job is asked to stop (it wakes at once).
// False when the sleep was cut short by a stop request.
bool SleepUnlessStopped(std::chrono::milliseconds duration);
