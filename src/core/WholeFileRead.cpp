/*
 * Reads a regular file into memory under a byte limit and tells the user of refusals.
 * ReadWholeFile checks the path, opens it, checks the descriptor and hands it to ReadOpenFile,
 * which normally loops until read returns zero. Fail sets error and failure together, and callers
 * have to test failure before using bytes.
 */
#include "core/WholeFileRead.h"

#include "core/DayLog.h"
#include "core/RegularFile.h"
#include "core/UserPrompts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr size_t kPieceBytes = 1 << 20;

std::string SystemErrorText(int error) {
    return std::error_code(error, std::system_category()).message();
}

void Fail(WholeFileRead& read, int error) {
    read.error = error;
    read.failure = SystemErrorText(error);
}

// Reads to the end, not to the size the file claims: files of /proc claim none, and a read that
// fails on the way must be told and not taken for the end.
void ReadOpenFile(int fd, size_t claimed, size_t maxBytes, WholeFileRead& read,
                  const std::function<bool(size_t, size_t)>& onPiece) {
    size_t done = 0;
    // One byte more than claimed, so the end shows without growing the buffer.
    read.bytes.resize(std::min(claimed, maxBytes) + 1);
    for (;;) {
        // Grows only once full: a file claiming 0 bytes starts with 1 byte of buffer, and after
        // that byte the next size is 1 + 1048576 + 1 = 1048578, if maxBytes allows.
        if (done == read.bytes.size())
            read.bytes.resize(std::min(maxBytes, done + kPieceBytes) + 1);
        const ssize_t got =
            ::read(fd, read.bytes.data() + done, std::min(kPieceBytes, read.bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(read, errno);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
        // The buffer can reach maxBytes + 1, so with a limit of 100 it is the 101st byte that
        // proves the file too large.
        if (done > maxBytes) {
            Fail(read, EFBIG);
            break;
        }
        // A stop leaves failure empty, so stopped is the one sign that bytes may be incomplete.
        if (onPiece && !onPiece(done, std::max(claimed, done))) {
            read.stopped = true;
            break;
        }
    }
    read.bytes.resize(std::min(done, maxBytes));
}

} // namespace

WholeFileRead ReadWholeFile(const std::string& path, size_t maxBytes,
                            const std::function<bool(size_t done, size_t total)>& onPiece) {
    WholeFileRead read;
    read.failure = RegularFileProblem(path);
    if (!read.failure.empty()) {
        read.error = RegularFileError(path);
        return read;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Fail(read, errno);
        return read;
    }
    struct stat status {};
    // Checked on the descriptor as well, since the path may have come to name something else after
    // the first look.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        Fail(read, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    else if (static_cast<unsigned long long>(status.st_size) > maxBytes)
        Fail(read, EFBIG);
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        Fail(read, errno);
    else {
        read.stamp = StampOf(status);
        ReadOpenFile(fd, static_cast<size_t>(status.st_size), maxBytes, read, onPiece);
    }
    ::close(fd);
    return read;
}

void TellUnreadFile(const std::string& path, const std::string& failure) {
    const std::string text = "Unable to read " + path + " : " + failure;
    // Logged before the box, which waits for an answer and is not shown at all on a job that is
    // stopping.
    WriteLog(text);
    Prompts().ShowMessage(text, "Error", BoxKind::Error, BoxButtons::Ok);
}
