#pragma once
// The contract of a long job: a description, a Run that works under a stop request and reports
// progress, and a typed result kept in the job object itself (the derived class holds it), which
// the window reads once the job has reported. The job never touches a window.
#include "core/UserPrompts.h"

#include <cstddef>
#include <stop_token>
#include <string>

class LinkLease;

struct JobProgress {
    int done = 0;
    int total = 0;
    std::string text;   // progress text beside the bar
    std::string status; // status line
};

// Where `done` of `total` stands on a bar that runs from `first` to `last`; `last` for nothing
// to do.
inline int ProgressStep(size_t done, size_t total, int first, int last) {
    return total == 0 ? last
                      : first + static_cast<int>(static_cast<double>(done) /
                                                 static_cast<double>(total) * (last - first));
}

class IJobProgress {
public:
    virtual ~IJobProgress() = default;
    virtual void Report(const JobProgress& progress) = 0;
};

// Whether a job needs the instrument link for its whole run.
enum class LinkUse {
    None,           // no serial link
    WaitForLink,    // waits (honouring its stop) until no other job holds the link
    RefuseWhenBusy, // ends at once, unrun, when another job holds the link
};

class JobContext {
public:
    JobContext(std::stop_token stop, IJobProgress& progress, IUserPrompts& prompts,
               LinkLease* lease)
        : m_stop(std::move(stop)), m_progress(progress), m_prompts(prompts), m_lease(lease) {}

    const std::stop_token& Stop() const { return m_stop; }
    bool StopRequested() const { return m_stop.stop_requested(); }
    IJobProgress& Progress() { return m_progress; }
    // Boxes and questions for this job. Once a stop is requested nothing is shown any more:
    // the text goes to the day log and a question is answered No (or Cancel).
    IUserPrompts& Prompts() { return m_prompts; }
    // The link lease, held for the whole run of a job that asked for the link; else nullptr.
    LinkLease* Lease() const { return m_lease; }

private:
    std::stop_token m_stop;
    IJobProgress& m_progress;
    IUserPrompts& m_prompts;
    LinkLease* m_lease;
};

class Job {
public:
    virtual ~Job() = default;
    // Names the job in log lines and in the link's holder.
    virtual std::string Description() const = 0;
    virtual LinkUse UsesLink() const { return LinkUse::None; }
    virtual void Run(JobContext& context) = 0;

    // Why Run ended with an error (it threw); empty when it returned.
    const std::string& FailureReason() const { return m_failureReason; }
    void SetFailureReason(std::string reason) { m_failureReason = std::move(reason); }

private:
    std::string m_failureReason;
};

// How a job ended, as its runner reports it.
enum class JobOutcome {
    Completed, // Run returned (whether or not it was asked to stop on the way)
    LinkBusy,  // RefuseWhenBusy and another job held the link: Run was not called
    Stopped,   // asked to stop while it waited for the link: Run was not called
    Failed,    // Run ended with an error: the job's FailureReason says which
};
