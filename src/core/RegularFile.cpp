#include "core/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string SystemErrorText(int error) {
    return std::error_code(error, std::system_category()).message();
}

// Reads the open file to its end into `read`; false, with the reason, when it cannot.
bool ReadToEnd(int fd, size_t maxBytes, WholeFile& read) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            read.failure = SystemErrorText(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (static_cast<size_t>(got) > maxBytes - read.bytes.size()) {
            read.failure = SystemErrorText(EFBIG);
            return false;
        }
        read.bytes.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace

int RegularFileError(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    return S_ISREG(status.st_mode) ? 0 : EINVAL;
}

// stat itself never fails with EINVAL, so that error stands for a file of another kind.
std::string RegularFileProblem(const std::string& path) {
    const int error = RegularFileError(path);
    if (error == 0)
        return {};
    if (error == EINVAL)
        return "Not a regular file";
    return SystemErrorText(error);
}

// The path is looked at before the open (a FIFO would hold it for ever), and the open file again
// (the path may have changed in between).
WholeFile ReadRegularFile(const std::string& path, size_t maxBytes) {
    WholeFile read{{}, RegularFileProblem(path)};
    if (!read.failure.empty()) {
        return read;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        read.failure = SystemErrorText(errno);
        return read;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        read.failure = SystemErrorText(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    } else if (!ReadToEnd(fd, maxBytes, read)) {
        read.bytes.clear();
    }
    ::close(fd);
    return read;
}
