#pragma once
// A question that guards a job's next stage holds the job at its stage boundary until it is
// answered. The window holds the gate before it asks; the job passes the gate between its stages,
// finishing the stage it is in and then waiting for the answer. An abort ends the stage under way
// at once for the work that listens to AbortToken() (a download, an unpack), and the job at its
// next boundary. Every call may come from any thread.
#include <condition_variable>
#include <mutex>
#include <stop_token>

template <class Stage> class StageGate {
public:
    explicit StageGate(Stage first) : m_stage(first) {}

    // The window: the job waits at its next boundary until Answer. Gives the stage under way.
    Stage Hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
        return m_stage;
    }
    // The window: the answer to the question it asked after Hold.
    void Answer(bool abort) {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
            m_aborted = m_aborted || abort;
        }
        if (abort)
            m_abort.request_stop();
        m_answered.notify_all();
    }

    // The job: enters the next stage once no question is open. False, and the stage not entered,
    // when the answer was to abort or the job was asked to stop meanwhile.
    bool Enter(Stage next, std::stop_token jobStop) {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_answered.wait(lock, jobStop, [this] { return !m_held; });
        --m_waiting;
        if (m_aborted || jobStop.stop_requested())
            return false;
        m_stage = next;
        return true;
    }
    // Whether the job waits at the gate for the answer.
    bool JobWaits() const {
        std::lock_guard lock(m_mutex);
        return m_waiting > 0;
    }
    // The job: whether the user aborted it.
    bool Aborted() const {
        std::lock_guard lock(m_mutex);
        return m_aborted;
    }
    std::stop_token AbortToken() const { return m_abort.get_token(); }

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_answered;
    Stage m_stage;
    bool m_held = false;
    bool m_aborted = false;
    int m_waiting = 0;
    std::stop_source m_abort;
};
