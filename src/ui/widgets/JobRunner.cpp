#include "ui/widgets/JobRunner.h"

#include "link/JobExecution.h"
#include "link/LinkTiming.h"

#include <QMetaObject>

#include <thread>
#include <utility>

namespace {

// Stop checks granted beyond the ACK time-out before a stopping job counts as stuck.
constexpr int kStopCheckMargin = 20;

} // namespace

// Progress of a job, handed to the GUI thread as it comes.
class ProgressRelay : public IJobProgress {
public:
    ProgressRelay(JobRunner& runner, std::weak_ptr<JobRecord> record)
        : m_runner(runner), m_record(std::move(record)) {}
    void Report(const JobProgress& progress) override;

private:
    JobRunner& m_runner;
    std::weak_ptr<JobRecord> m_record;
};

// One job from its start until it has reported. Its fields are touched on the GUI thread only,
// except `job` and `progress`, which the job's own thread uses until it has posted its end.
struct JobRecord {
    std::unique_ptr<Job> job;
    std::string description;
    QPointer<QObject> context;
    std::function<void(JobOutcome)> onFinished;
    JobRunner::ProgressCall onProgress;
    std::unique_ptr<ProgressRelay> progress;
    std::jthread thread;
    bool reported = false;
};

void ProgressRelay::Report(const JobProgress& progress) {
    QMetaObject::invokeMethod(
        &m_runner,
        [record = m_record, progress] {
            const std::shared_ptr<JobRecord> running = record.lock();
            if (running && !running->reported && running->context && running->onProgress)
                running->onProgress(progress);
        },
        Qt::QueuedConnection);
}

bool JobHandle::IsRunning() const {
    return m_record && !m_record->reported;
}

void JobHandle::RequestStop() const {
    if (IsRunning())
        m_record->thread.request_stop();
}

std::chrono::milliseconds StopWaitBound() {
    const LinkTiming timing = CurrentLinkTiming();
    return std::chrono::milliseconds(timing.ackTimeoutMs + kStopCheckMargin * timing.stopCheckMs);
}

JobRunner& JobRunner::Instance() {
    // Never destroyed: a job still stopping when the process ends must not be joined by a
    // destructor that runs after main has returned.
    static JobRunner* runner = new JobRunner;
    return *runner;
}

JobRunner::JobRunner() {
    m_shutDownBound.setSingleShot(true);
    connect(&m_shutDownBound, &QTimer::timeout, this,
            [this] { FinishShutDown(RunningDescriptions()); });
}

JobHandle JobRunner::Launch(QObject* context, std::unique_ptr<Job> job,
                            std::function<void(JobOutcome)> onFinished, ProgressCall onProgress) {
    if (m_shuttingDown)
        return {};
    auto record = std::make_shared<JobRecord>();
    record->description = job->Description();
    record->job = std::move(job);
    record->context = context;
    record->onFinished = std::move(onFinished);
    record->onProgress = std::move(onProgress);
    record->progress = std::make_unique<ProgressRelay>(*this, record);
    m_jobs.push_back(record);
    // The thread holds no share of the record: the record outlives the thread, which is joined
    // from the record only after it has posted its end.
    record->thread =
        std::jthread([this, running = record.get(),
                      posted = std::weak_ptr<JobRecord>(record)](std::stop_token stop) {
            const JobOutcome outcome = ExecuteJob(*running->job, stop, *running->progress);
            QMetaObject::invokeMethod(
                this, [this, posted, outcome] { OnReported(posted.lock(), outcome); },
                Qt::QueuedConnection);
        });
    return JobHandle(record);
}

void JobRunner::OnReported(const std::shared_ptr<JobRecord>& record, JobOutcome outcome) {
    if (!record)
        return;
    // The job has posted its end: all its thread still does is return.
    record->thread.join();
    std::erase(m_jobs, record);
    record->reported = true;
    if (record->context)
        record->onFinished(outcome);
    record->onFinished = nullptr;
    record->onProgress = nullptr;
    record->job.reset();
    if (m_shuttingDown && m_jobs.empty())
        FinishShutDown({});
}

void JobRunner::ShutDown(QObject* context, std::chrono::milliseconds bound, ShutDownCall onDone) {
    m_shuttingDown = true;
    m_shutDownContext = context;
    m_onShutDown = std::move(onDone);
    for (const std::shared_ptr<JobRecord>& record : m_jobs)
        record->thread.request_stop();
    if (m_jobs.empty()) {
        FinishShutDown({});
        return;
    }
    m_shutDownBound.start(bound);
}

void JobRunner::FinishShutDown(const std::vector<std::string>& stillRunning) {
    m_shutDownBound.stop();
    const ShutDownCall onDone = std::exchange(m_onShutDown, nullptr);
    if (onDone && m_shutDownContext)
        onDone(stillRunning);
}

void JobRunner::Reopen() {
    m_shutDownBound.stop();
    m_onShutDown = nullptr;
    m_shuttingDown = false;
}

std::vector<std::string> JobRunner::RunningDescriptions() const {
    std::vector<std::string> descriptions;
    for (const std::shared_ptr<JobRecord>& record : m_jobs)
        descriptions.push_back(record->description);
    return descriptions;
}
