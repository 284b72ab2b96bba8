#pragma once
// What tells one version of a file on disk from another: a rewrite in place changes the size or
// the times, a replacement through a new file also the file number.
#include <cstdint>
#include <optional>
#include <string>

struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

struct stat;
FileStamp StampOf(const struct stat& status);
// None when the path names no file (or a file that cannot be looked at).
std::optional<FileStamp> StampOfFile(const std::string& path);
