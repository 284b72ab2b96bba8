/*
 * Writes new content to a temporary file and renames it over the target. The PendingFile
 * constructor checks the target and opens the temporary file, Write adds to it, and Commit or
 * Discard finishes it. An m_fd of -1 means that nothing is open: Write and Commit then report
 * failure, and the destructor has nothing left to remove. ReplaceFileContents runs the whole
 * sequence for content that is already in memory.
 */
#include "core/ReplaceFile.h"

#include "core/TemporaryNames.h"
#include "core/WriteSteps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A symbolic link is written through, not replaced by a plain file.
std::string ResolvedTarget(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

int CreateExclusive(const std::string& name) {
    // O_EXCL makes the call fail when the name exists, even as a symbolic link, so no other file
    // is overwritten.
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// A new file beside the target, created with the usual permissions (umask applied).
int CreateSibling(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryPathFor(target);
        int fd = CreateExclusive(name);
        // Only a name already taken is worth another try; other errors go back to the caller with
        // errno set.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

PendingFile::PendingFile(std::string target, Durability durability)
    : m_target(ResolvedTarget(target)), m_durability(durability) {
    struct stat existing {};
    m_hadTarget = ::stat(m_target.c_str(), &existing) == 0;
    // Only a plain file is replaced; a device or a folder must never be renamed over.
    if (m_hadTarget && !S_ISREG(existing.st_mode)) {
        m_failure = {ReplaceStatus::CannotOpen, m_target + ": not a plain file"};
        return;
    }
    if (m_hadTarget && ::access(m_target.c_str(), W_OK) != 0) {
        Fail(ReplaceStatus::CannotOpen, m_target);
        return;
    }
    // Stays 0 for a new target; Commit applies the mode only when there was a file to replace.
    m_targetMode = existing.st_mode & 07777;
    m_fd = CreateSibling(m_target, m_temporary);
    if (m_fd < 0)
        Fail(ReplaceStatus::CannotOpen, m_temporary);
}

PendingFile::~PendingFile() {
    Discard();
}

void PendingFile::Fail(ReplaceStatus status, const std::string& what) {
    // Saved first, because building the message may change errno.
    const int error = errno;
    m_failure = {status, ErrnoText(what), error};
}

bool PendingFile::Write(std::string_view bytes) {
    if (m_fd < 0)
        return false;
    while (!bytes.empty()) {
        // write may take only part of the bytes; the loop goes on with the rest.
        ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Recorded before Discard, whose close and unlink may change errno.
            Fail(ReplaceStatus::CannotWrite, m_temporary);
            Discard();
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

ReplaceResult PendingFile::Commit() {
    // An earlier failure is reported again; without one, the file was already committed or
    // discarded.
    if (m_fd < 0)
        return m_failure.status == ReplaceStatus::Replaced
                   ? ReplaceResult{ReplaceStatus::CannotWrite, "nothing to commit"}
                   : m_failure;
    // The mode is set before the rename, so the target never appears with other permissions.
    bool written = !m_hadTarget || ::fchmod(m_fd, m_targetMode) == 0;
    // Flushed before the rename, or a power cut could leave the target's name on incomplete
    // content.
    written = written && (m_durability == Durability::Cached || ::fsync(m_fd) == 0);
    if (!written)
        Fail(ReplaceStatus::CannotWrite, m_temporary);
    const int fd = m_fd;
    // Cleared before close, so the destructor cannot close the same descriptor again.
    m_fd = -1;
    // close can be the first to report a failed write. An earlier failure keeps its own reason.
    if (::close(fd) != 0 && written) {
        written = false;
        Fail(ReplaceStatus::CannotWrite, m_temporary);
    }
    // Both names are in one folder, so rename swaps the file in a single step.
    if (written && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        written = false;
        Fail(ReplaceStatus::CannotWrite, m_target);
    }
    if (!written) {
        ::unlink(m_temporary.c_str());
        return m_failure;
    }
    return {};
}

void PendingFile::Discard() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temporary.c_str());
}

ReplaceResult ReplaceFileContents(const std::string& target, std::string_view bytes) {
    // On an early exit the destructor removes whatever temporary file is still open.
    PendingFile file(target);
    if (!file.IsOpen())
        return file.Failure();
    if (!file.Write(bytes))
        return file.Failure();
    // A report writer whose job was stopped meanwhile keeps the old file.
    CheckWriteStop();
    return file.Commit();
}
