/*
 * Makes pseudo-terminal pairs for the tests and takes them down without freeing their device
 * numbers at once. Both the owning pair class and the free functions open through one helper and
 * close through another, which hangs up the master but hands the slave to a process-wide queue.
 * The wake functions wrap an eventfd counter that a poll loop can watch beside the master.
 */
#include "support/PeerTerminal.h"

#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <mutex>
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

// Enough for every terminal a test program makes while its tests run one by one; the oldest go
// first beyond it, so that a whole test program run at once keeps descriptors to spare.
constexpr size_t kRetiredTerminals = 256;

// Ownership of the descriptor passes to the queue, which is shared by all threads under the mutex.
// The 257th retired slave makes the queue too long, so the first one is closed and 256 remain.
void Retire(int slave) {
    static std::mutex mutex;
    static std::deque<int> retired;
    std::lock_guard lock(mutex);
    retired.push_back(slave);
    if (retired.size() > kRetiredTerminals) {
        ::close(retired.front());
        retired.pop_front();
    }
}

} // namespace

PtyPair::PtyPair(SlaveMode mode) {
    if (OpenPty(m_master, m_slave, m_slavePath) && mode == SlaveMode::Raw)
        MakeRaw(m_slave);
}

PtyPair::~PtyPair() {
    ClosePeerTerminal(m_master, m_slave);
}

// The -1 keeps the destructor from closing the same number again, which by then may belong to
// another descriptor.
void PtyPair::CloseMaster() {
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

bool OpenPeerTerminal(int& master, int& slave, std::string& slavePath) {
    if (!OpenPty(master, slave, slavePath))
        return false;
    MakeRaw(slave);
    // The flags already set are read first, so that O_NONBLOCK is added to them and replaces none.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    return true;
}

void ClosePeerTerminal(int& master, int& slave) {
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        Retire(slave);
    master = slave = -1;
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

// One read takes the whole counter: after three signals it returns 3 and leaves 0. With no signal
// pending it fails at once instead of blocking, as the descriptor is non-blocking.
void DrainWake(int wakeFd) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t drained = ::read(wakeFd, &count, sizeof count);
}
