/*
 * Serves the master end of a pseudo-terminal from one worker thread that polls the terminal and a
 * wake descriptor. Test calls change the queue, the rate or the stop flag under the mutex and then
 * wake the thread, which does the paced writing, collects what the host wrote and notifies waiters
 * after each round. WriteAsHost goes around the thread and writes straight to the slave.
 */
#include "support/PtyPeer.h"

#include "support/PeerTerminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kPaceSliceMs = 2;

} // namespace

PtyPeer::PtyPeer() {
    if (!OpenPeerTerminal(m_master, m_slave, m_slavePath))
        return;
    m_wakeFd = OpenWakeEvent();
    m_thread = std::thread([this] { Run(); });
}

PtyPeer::~PtyPeer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    // The thread may be in a poll without time limit, which the flag alone would not end.
    Wake();
    // No thread was started when the terminal could not be opened. Otherwise it has to end before
    // the descriptors it polls are closed.
    if (m_thread.joinable())
        m_thread.join();
    ClosePeerTerminal(m_master, m_slave);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void PtyPeer::Send(std::string bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_queue += bytes;
    }
    Wake();
}

void PtyPeer::SetByteRate(int bytesPerSecond) {
    {
        std::lock_guard lock(m_mutex);
        m_byteRate = std::max(0, bytesPerSecond);
        // Pacing starts afresh, so bytes sent under an earlier rate neither use up nor add to the
        // new allowance.
        m_paceStart = Clock::now();
        m_lastPacedWrite = m_paceStart;
        m_pacedSent = 0;
        m_pacedPauses.clear();
    }
    Wake();
}

size_t PtyPeer::PacedPausesOfAtLeast(std::chrono::milliseconds pause) const {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(
        std::count_if(m_pacedPauses.begin(), m_pacedPauses.end(),
                      [pause](Clock::duration gap) { return gap >= pause; }));
}

// Sent means written to the master; the host may not have read the bytes yet.
bool PtyPeer::WaitUntilSent(int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return Queued() == 0; });
}

bool PtyPeer::WriteAsHost(const std::string& bytes) const {
    return ::write(m_slave, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::string PtyPeer::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void PtyPeer::ClearReceived() {
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

bool PtyPeer::WaitForReceived(size_t count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_received.size() >= count; });
}

termios PtyPeer::HostSettings() const {
    termios settings{};
    if (m_master >= 0)
        tcgetattr(m_master, &settings);
    return settings;
}

void PtyPeer::Wake() const {
    SignalWake(m_wakeFd);
}

void PtyPeer::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopRequested) {
        // POLLOUT is asked for only when a byte may go now. A writable terminal would otherwise
        // end each poll at once and the loop would spin until the next byte is due.
        const bool wantsOut = Queued() > 0 && AllowedNow() > 0;
        pollfd entries[2] = {{m_master, static_cast<short>(POLLIN | (wantsOut ? POLLOUT : 0)), 0},
                             {m_wakeFd, POLLIN, 0}};
        const int timeoutMs = PollTimeoutMs();
        // The mutex is free during the poll, so tests can queue bytes or read the record
        // meanwhile.
        lock.unlock();
        ::poll(entries, 2, timeoutMs);
        if (entries[1].revents & POLLIN)
            DrainWake(m_wakeFd);
        lock.lock();
        if (entries[0].revents & POLLIN)
            TakeInput();
        // Tried after a time-out as well, since paced bytes can fall due without any event.
        SendDue();
        m_changed.notify_all();
    }
}

// Paced bytes that are due but cannot go yet are retried after a short slice.
int PtyPeer::PollTimeoutMs() const {
    // With nothing to send, only input or a wake can bring work, so the poll has no time limit.
    if (Queued() == 0)
        return -1;
    return m_byteRate > 0 && AllowedNow() == 0 ? kPaceSliceMs : 100;
}

size_t PtyPeer::AllowedNow() const {
    if (m_byteRate <= 0)
        return Queued();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_paceStart).count();
    // Counted from the start of pacing, so rounding does not add up: at 960 bytes a second, 50 ms
    // make 48 bytes due, and with 40 sent 8 may go.
    const auto due = static_cast<size_t>(elapsed * m_byteRate / 1000000);
    return std::min(Queued(), due > m_pacedSent ? due - m_pacedSent : 0);
}

void PtyPeer::SendDue() {
    const size_t allowed = AllowedNow();
    if (allowed == 0)
        return;
    const ssize_t written = ::write(m_master, m_queue.data() + m_queueFront, allowed);
    // The bytes stay queued and a later round tries them again.
    if (written <= 0)
        return;
    m_queueFront += static_cast<size_t>(written);
    // What has gone leaves the queue once it is the larger part: a large send stays linear.
    if (m_queueFront > m_queue.size() / 2) {
        m_queue.erase(0, m_queueFront);
        m_queueFront = 0;
    }
    m_pacedSent += static_cast<size_t>(written);
    if (m_byteRate > 0) {
        const Clock::time_point now = Clock::now();
        // The first gap after SetByteRate is measured from that call, later ones from the previous
        // paced write.
        m_pacedPauses.push_back(now - m_lastPacedWrite);
        m_lastPacedWrite = now;
    }
}

void PtyPeer::TakeInput() {
    char buffer[4096];
    ssize_t got = 0;
    // Ends when read returns nothing or an error, so the master has to be non-blocking: a waiting
    // read would hold the mutex.
    while ((got = ::read(m_master, buffer, sizeof buffer)) > 0)
        m_received.append(buffer, static_cast<size_t>(got));
}
