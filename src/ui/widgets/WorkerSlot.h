#pragma once
// One worker thread of a window: started only while its slot is empty, emptied when the work
// returns; stopping asks the work to stop and waits for it.
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

class WorkerSlot {
public:
    WorkerSlot() = default;
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;
    ~WorkerSlot() { Stop(); }

    // False, and nothing started, while a worker still runs.
    bool Start(std::function<void(std::stop_token)> work);
    bool IsRunning() const { return m_running && *m_running; }
    // Requests a stop and waits for the worker to return. While it waits on the GUI thread the
    // event loop keeps running, so a worker that waits for the GUI can finish.
    void Stop();

private:
    std::jthread m_thread;
    std::shared_ptr<std::atomic<bool>> m_running;
};
