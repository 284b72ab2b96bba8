#pragma once
// A job run on a thread of its own, as the desktop program's runner runs it, timed from the
// moment it is asked to stop to the moment it reports: in the job thread's own time, which a busy
// machine does not lengthen (support/OwnTime.h).
#include "link/JobExecution.h"
#include "support/OwnTime.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

class JobOnThread {
public:
    explicit JobOnThread(Job& job)
        : m_reported(m_report.get_future()), m_thread([this, &job](std::stop_token stop) {
              m_tid = ::gettid();
              m_started.set_value();
              m_outcome = ExecuteJob(job, std::move(stop), SilentProgress());
              m_report.set_value(ThreadMoment::Now());
          }) {
        m_started.get_future().wait();
    }

    // Asks the job to stop; the moment it was asked, on the job thread's clocks.
    ThreadMoment RequestStop() {
        const ThreadMoment asked = ThreadMoment::Now(m_tid);
        m_thread.request_stop();
        return asked;
    }

    // Waits for the report: the job thread's own time from the moment given to the report, or the
    // limit when it did not come within it.
    std::chrono::milliseconds TimeToReport(const ThreadMoment& from,
                                           std::chrono::milliseconds limit) {
        if (!WaitReported(limit))
            return limit;
        return OwnTimeBetween(from, m_reported.get());
    }

    std::chrono::milliseconds StopAndTime(std::chrono::milliseconds limit) {
        return TimeToReport(RequestStop(), limit);
    }

    // Waits for the report without asking the job to stop; false when it did not come in time.
    bool WaitReported(std::chrono::milliseconds limit) {
        return m_reported.wait_for(limit) == std::future_status::ready;
    }

    // How the run ended; waits for the thread.
    JobOutcome Outcome() {
        if (m_thread.joinable())
            m_thread.join();
        return m_outcome;
    }

private:
    std::promise<void> m_started;
    std::promise<ThreadMoment> m_report;
    std::shared_future<ThreadMoment> m_reported;
    pid_t m_tid = 0;
    JobOutcome m_outcome = JobOutcome::Stopped;
    std::jthread m_thread; // last: starts once the rest is there
};
