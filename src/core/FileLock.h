#pragma once
// The lock of one file, held across a read-modify-write of it. It keeps out the other threads of
// this process and other processes alike (two copies of the program may run: the one started
// with the session and one started by hand): an flock on a lock file beside the file.
#include <mutex>
#include <string>

class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock& operator=(FileLock&&) = delete;

    // False when the lock file could not be made (a read-only folder): only this process's
    // threads are then kept apart.
    bool HoldsProcessLock() const { return m_fd >= 0; }

private:
    std::unique_lock<std::mutex> m_threadLock;
    int m_fd = -1;
};

// The lock file of a path: the path followed by this.
inline constexpr const char* kLockFileSuffix = ".lock";

FileLock LockFile(const std::string& path);
