#pragma once
// The one job runner of the program. Each job (core/Job.h) runs on its own thread through
// ExecuteJob; its progress and its end reach the starter as queued calls on the GUI thread, so
// the GUI thread never waits, spins or pumps events for a job. A stop is only requested: the job
// reports once it has stopped, and only then is its thread joined. At exit the runner takes no
// more jobs, asks every job to stop and reports when all of them have reported.
#include "core/Job.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

struct JobRecord;

// A started job, as its starter holds it; empty when the runner refused the job. GUI thread.
class JobHandle {
public:
    JobHandle() = default;
    explicit operator bool() const { return m_record != nullptr; }
    // True until the job has reported (its finished call has run).
    bool IsRunning() const;
    // Asks the job to stop and returns at once; the job reports when it has stopped.
    void RequestStop() const;

private:
    friend class JobRunner;
    explicit JobHandle(std::shared_ptr<JobRecord> record) : m_record(std::move(record)) {}

    std::shared_ptr<JobRecord> m_record;
};

// How long the exit waits for jobs asked to stop: the longest wait of the link (its ACK
// time-out) and a margin of stop checks, from the timing table in force.
std::chrono::milliseconds StopWaitBound();

class JobRunner : public QObject {
    Q_OBJECT
public:
    template <class JobType> using FinishedCall = std::function<void(JobType&, JobOutcome)>;
    using ProgressCall = std::function<void(const JobProgress&)>;
    // The descriptions of the jobs that had not reported when the wait ended; empty when all had.
    using ShutDownCall = std::function<void(const std::vector<std::string>& stillRunning)>;

    // The runner of the process. First used on the GUI thread (the main window makes it).
    static JobRunner& Instance();

    // GUI thread. Runs the job on a thread of its own. onProgress, then onFinished with the job
    // (whose members hold its result) run on the GUI thread, queued, and only while `context`
    // lives. An empty handle, and nothing started, once the runner is shutting down.
    template <class JobType>
    JobHandle Start(QObject* context, std::unique_ptr<JobType> job,
                    std::type_identity_t<FinishedCall<JobType>> onFinished,
                    ProgressCall onProgress = {}) {
        JobType& typed = *job;
        return Launch(
            context, std::move(job),
            [&typed, onFinished = std::move(onFinished)](JobOutcome outcome) {
                if (onFinished)
                    onFinished(typed, outcome);
            },
            std::move(onProgress));
    }

    // Jobs that have not reported yet.
    int RunningCount() const { return static_cast<int>(m_jobs.size()); }
    bool IsShuttingDown() const { return m_shuttingDown; }

    // The exit. From now on no job is started and every running job is asked to stop. onDone
    // runs once on the GUI thread while `context` lives: when every job has reported (at once
    // when none runs), or when `bound` has passed first, with the jobs still running.
    void ShutDown(QObject* context, std::chrono::milliseconds bound, ShutDownCall onDone);
    // Takes jobs again after a shut-down: a process that builds a second main window (the
    // tests do) starts it with a runner that works.
    void Reopen();

private:
    JobRunner();
    JobHandle Launch(QObject* context, std::unique_ptr<Job> job,
                     std::function<void(JobOutcome)> onFinished, ProgressCall onProgress);
    void OnReported(const std::shared_ptr<JobRecord>& record, JobOutcome outcome);
    void FinishShutDown(const std::vector<std::string>& stillRunning);
    std::vector<std::string> RunningDescriptions() const;

    std::vector<std::shared_ptr<JobRecord>> m_jobs;
    bool m_shuttingDown = false;
    QPointer<QObject> m_shutDownContext;
    ShutDownCall m_onShutDown;
    QTimer m_shutDownBound;
};
