/*
 * Runs a job on the calling thread and reduces whatever happens to a JobOutcome. ExecuteJob makes
 * the stop token current, takes the link lease if the job wants one, and hands over to
 * RunCatchingFailure, which calls the run hook and then Run. ExecuteInnerJob nests the same path
 * and carries an inner failure outward as an exception.
 */
#include "link/JobExecution.h"

#include "core/DayLog.h"
#include "core/JobStop.h"
#include "link/LinkSession.h"

#include <exception>
#include <mutex>
#include <stdexcept>

namespace {

class NoProgress : public IJobProgress {
public:
    void Report(const JobProgress&) override {}
};

// The failure of an inner job, already logged, on its way to the job that ran it.
class InnerJobFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::mutex g_hookMutex;
std::function<void(const Job&)> g_runHook;

void CallRunHook(const Job& job) {
    std::function<void(const Job&)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        // The hook is copied under the lock and called outside it, so a hook may itself call
        // SetJobRunHook without deadlock.
        hook = g_runHook;
    }
    if (hook)
        hook(job);
}

// Runs the job, turning what it throws into its failure reason.
JobOutcome RunCatchingFailure(Job& job, JobContext& context) {
    try {
        CallRunHook(job);
        job.Run(context);
        return JobOutcome::Completed;
    } catch (const InnerJobFailure& failure) {
        // This handler must stand before the one for std::exception, its base class; otherwise the
        // outer job would log a failure the inner job has already written.
        job.SetFailureReason(failure.what());
    } catch (const std::exception& error) {
        job.SetFailureReason(error.what());
        WriteLog(job.Description() + " ended with an error : " + error.what());
    } catch (...) {
        job.SetFailureReason("unknown error");
        WriteLog(job.Description() + " ended with an unknown error");
    }
    return JobOutcome::Failed;
}

} // namespace

IJobProgress& SilentProgress() {
    static NoProgress progress;
    return progress;
}

void SetJobRunHook(std::function<void(const Job&)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_runHook = std::move(hook);
}

JobOutcome ExecuteJob(Job& job, std::stop_token stop, IJobProgress& progress) {
    ScopedJobStop current(stop);
    LinkLease lease;
    switch (job.UsesLink()) {
    case LinkUse::None:
        break;
    case LinkUse::WaitForLink:
        lease = LinkSession::Instance().Acquire(job.Description(), stop);
        if (!lease)
            return JobOutcome::Stopped;
        break;
    case LinkUse::RefuseWhenBusy:
        lease = LinkSession::Instance().TryAcquire(job.Description());
        if (!lease)
            return JobOutcome::LinkBusy;
        break;
    }
    JobContext context(stop, progress, Prompts(), lease ? &lease : nullptr);
    return RunCatchingFailure(job, context);
}

JobOutcome ExecuteInnerJob(Job& inner, JobContext& outer) {
    // The inner job leases the link for itself, and a lease is not re-entrant. While the outer job
    // holds the link, an inner WaitForLink waits until the stop and RefuseWhenBusy gives LinkBusy.
    // Those outcomes are returned; a Failed one is thrown.
    const JobOutcome outcome = ExecuteJob(inner, outer.Stop(), outer.Progress());
    if (outcome == JobOutcome::Failed)
        throw InnerJobFailure(inner.FailureReason());
    return outcome;
}
