/*
 * Runs work on one std::jthread and shares a flag with it that falls once the work has returned.
 */
#include "ui/widgets/WorkerSlot.h"

#include "ui/widgets/GuiThread.h"

#include <QCoreApplication>
#include <QEventLoop>

bool WorkerSlot::Start(std::function<void(std::stop_token)> work) {
    if (IsRunning())
        return false;
    // A finished thread stays joinable until it is joined; as its flag is already down, this wait
    // is short.
    if (m_thread.joinable())
        m_thread.join();
    auto running = std::make_shared<std::atomic<bool>>(true);
    m_running = running;
    m_thread = std::jthread([work = std::move(work), running](std::stop_token stop) {
        work(stop);
        *running = false;
    });
    return true;
}

void WorkerSlot::Stop() {
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    if (IsGuiThread())
        while (IsRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    m_thread.join();
}
