/*
 * Holds the current job's stop token in a thread-local variable. Each scope saves the token it
 * finds and puts it back at its end, so nested scopes must end in reverse order, on the thread
 * that made them.
 */
#include "core/JobStop.h"

#include <condition_variable>
#include <mutex>

namespace {

thread_local std::stop_token t_jobStop;

} // namespace

std::stop_token CurrentJobStop() {
    return t_jobStop;
}

bool CurrentJobStopRequested() {
    return t_jobStop.stop_requested();
}

ScopedJobStop::ScopedJobStop(std::stop_token stop) : m_previous(std::move(t_jobStop)) {
    t_jobStop = std::move(stop);
}

ScopedJobStop::~ScopedJobStop() {
    t_jobStop = std::move(m_previous);
}

// m_job must read the outer token before m_scope replaces it. If either token is already stopped,
// its callback runs during construction and the new token starts out stopped.
ScopedExtraStop::ScopedExtraStop(const std::stop_token& extra)
    : m_job(CurrentJobStop(), Request{m_source}), m_extra(extra, Request{m_source}),
      m_scope(m_source.get_token()) {}

bool SleepUnlessStopped(std::chrono::milliseconds duration) {
    if (duration <= std::chrono::milliseconds::zero())
        return !CurrentJobStopRequested();
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    // The predicate is never true, so a spurious wake-up does not end the sleep; only the time or
    // a stop does.
    wakeUp.wait_for(lock, t_jobStop, duration, [] { return false; });
    return !CurrentJobStopRequested();
}
