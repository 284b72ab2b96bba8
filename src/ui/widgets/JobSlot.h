#pragma once
// One kind of job of a window, run by the program's job runner: a job is started only while the
// slot is empty, and the slot is empty again once its job has reported, before the window's
// finished call runs (which may start the next one). A member of the window it belongs to.
#include "ui/widgets/JobRunner.h"

class JobSlot {
public:
    // The owner is the window: the job's calls run only while it lives.
    explicit JobSlot(QObject* owner) : m_owner(owner) {}
    JobSlot(const JobSlot&) = delete;
    JobSlot& operator=(const JobSlot&) = delete;
    // A job that still runs is asked to stop; it reports to nobody, the window being gone.
    ~JobSlot() { RequestStop(); }

    // False, and nothing started, while the slot's job runs or the runner is shutting down.
    template <class JobType>
    bool Start(std::unique_ptr<JobType> job,
               std::type_identity_t<JobRunner::FinishedCall<JobType>> onFinished = {},
               JobRunner::ProgressCall onProgress = {}) {
        if (IsRunning())
            return false;
        m_handle = JobRunner::Instance().Start<JobType>(
            m_owner, std::move(job),
            [this, onFinished = std::move(onFinished)](JobType& finished, JobOutcome outcome) {
                m_handle = {};
                if (onFinished)
                    onFinished(finished, outcome);
            },
            std::move(onProgress));
        return static_cast<bool>(m_handle);
    }

    bool IsRunning() const { return m_handle.IsRunning(); }
    // Asks the job to stop and returns at once.
    void RequestStop() const { m_handle.RequestStop(); }

private:
    QObject* m_owner;
    JobHandle m_handle;
};
