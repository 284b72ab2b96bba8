#include "link/JobExecution.h"

#include "core/JobStop.h"
#include "link/LinkSession.h"

namespace {

class NoProgress : public IJobProgress {
public:
    void Report(const JobProgress&) override {}
};

} // namespace

IJobProgress& SilentProgress() {
    static NoProgress progress;
    return progress;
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
    job.Run(context);
    return JobOutcome::Completed;
}
