#include "support/PeerTerminal.h"

#include <cstdint>
#include <fcntl.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool OpenPty(int& master, int& slave, std::string& slavePath) {
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        master = slave = -1;
        return false;
    }
    slavePath = name;
    return true;
}

void MakeRaw(int fd) {
    termios raw{};
    if (tcgetattr(fd, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
    }
}

} // namespace

PtyPair::PtyPair(SlaveMode mode) {
    if (OpenPty(m_master, m_slave, m_slavePath) && mode == SlaveMode::Raw)
        MakeRaw(m_slave);
}

PtyPair::~PtyPair() {
    CloseMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyPair::CloseMaster() {
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

bool OpenPeerTerminal(int& master, int& slave, std::string& slavePath) {
    if (!OpenPty(master, slave, slavePath))
        return false;
    MakeRaw(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    return true;
}

int OpenWakeEvent() {
    return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void SignalWake(int wakeFd) {
    if (wakeFd < 0)
        return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
}

void DrainWake(int wakeFd) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t drained = ::read(wakeFd, &count, sizeof count);
}
