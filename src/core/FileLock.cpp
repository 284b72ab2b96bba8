#include "core/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

std::mutex& ThreadMutexOf(const std::string& path) {
    static std::mutex tableMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard tableLock(tableMutex);
    std::unique_ptr<std::mutex>& entry = locks[path];
    if (!entry)
        entry = std::make_unique<std::mutex>();
    return *entry;
}

// The lock file stays once made: removing it would let a process that opened it before the
// removal hold a lock nobody else sees.
int LockProcesses(const std::string& path) {
    const std::string lockPath = path + kLockFileSuffix;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

FileLock::FileLock(const std::string& path)
    : m_threadLock(ThreadMutexOf(path)), m_fd(LockProcesses(path)) {}

FileLock::FileLock(FileLock&& other) noexcept
    : m_threadLock(std::move(other.m_threadLock)), m_fd(std::exchange(other.m_fd, -1)) {}

FileLock::~FileLock() {
    // Closing the descriptor releases the flock.
    if (m_fd >= 0)
        ::close(m_fd);
}

FileLock LockFile(const std::string& path) {
    return FileLock(path);
}
