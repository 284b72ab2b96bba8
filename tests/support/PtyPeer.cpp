#include "support/PtyPeer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kPaceSliceMs = 2;

} // namespace

PtyPeer::PtyPeer() {
    char name[128] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = name;
    // A slave descriptor of its own keeps the master from hanging up while no host has the port
    // open; raw, so that nothing is echoed before the host sets the line up.
    termios raw{};
    if (tcgetattr(m_slave, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(m_slave, TCSANOW, &raw);
    }
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_thread = std::thread([this] { Run(); });
}

PtyPeer::~PtyPeer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_master, m_slave, m_wakeFd})
        if (fd >= 0)
            ::close(fd);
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
        m_paceStart = Clock::now();
        m_pacedSent = 0;
    }
    Wake();
}

bool PtyPeer::WaitUntilSent(int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_queue.empty(); });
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
    if (m_wakeFd < 0)
        return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void PtyPeer::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopRequested) {
        const bool wantsOut = !m_queue.empty() && AllowedNow() > 0;
        pollfd entries[2] = {{m_master, static_cast<short>(POLLIN | (wantsOut ? POLLOUT : 0)), 0},
                             {m_wakeFd, POLLIN, 0}};
        const int timeoutMs = PollTimeoutMs();
        lock.unlock();
        ::poll(entries, 2, timeoutMs);
        if (entries[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t got = ::read(m_wakeFd, &count, sizeof count);
        }
        lock.lock();
        if (entries[0].revents & POLLIN)
            TakeInput();
        SendDue();
        m_changed.notify_all();
    }
}

// Paced bytes that are due but cannot go yet are retried after a short slice.
int PtyPeer::PollTimeoutMs() const {
    if (m_queue.empty())
        return -1;
    return m_byteRate > 0 && AllowedNow() == 0 ? kPaceSliceMs : 100;
}

size_t PtyPeer::AllowedNow() const {
    if (m_byteRate <= 0)
        return m_queue.size();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_paceStart).count();
    const auto due = static_cast<size_t>(elapsed * m_byteRate / 1000000);
    return std::min(m_queue.size(), due > m_pacedSent ? due - m_pacedSent : 0);
}

void PtyPeer::SendDue() {
    const size_t allowed = AllowedNow();
    if (allowed == 0)
        return;
    const ssize_t written = ::write(m_master, m_queue.data(), allowed);
    if (written <= 0)
        return;
    m_queue.erase(0, static_cast<size_t>(written));
    m_pacedSent += static_cast<size_t>(written);
}

void PtyPeer::TakeInput() {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(m_master, buffer, sizeof buffer)) > 0)
        m_received.append(buffer, static_cast<size_t>(got));
}
