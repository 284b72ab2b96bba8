#pragma once
// A job run on a thread of its own, as the desktop program's runner runs it, timed from the
// moment it is asked to stop to the moment it reports.
#include "link/JobExecution.h"

#include <chrono>
#include <future>
#include <thread>

class JobOnThread {
public:
    using Clock = std::chrono::steady_clock;

    explicit JobOnThread(Job& job)
        : m_reported(m_report.get_future()), m_thread([this, &job](std::stop_token stop) {
              m_outcome = ExecuteJob(job, std::move(stop), SilentProgress());
              m_report.set_value(Clock::now());
          }) {}

    // Asks the job to stop; the moment it was asked.
    Clock::time_point RequestStop() {
        const auto asked = Clock::now();
        m_thread.request_stop();
        return asked;
    }

    // Waits for the report: the time from the moment given to the report, or the limit when it
    // did not come within it.
    std::chrono::milliseconds TimeToReport(Clock::time_point from,
                                           std::chrono::milliseconds limit) {
        if (!WaitReported(limit))
            return limit;
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_reported.get() - from);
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
    std::promise<Clock::time_point> m_report;
    std::future<Clock::time_point> m_reported;
    JobOutcome m_outcome = JobOutcome::Stopped;
    std::jthread m_thread; // last: starts once the rest is there
};
