/*
 * Turns the result of stat into a stamp whose times are single nanosecond counts, so that two
 * stamps compare field by field.
 */
#include "core/FileStamp.h"

#include <sys/stat.h>

namespace {

// 2 s and 5 ns give 2,000,000,005; the cast comes first so that the product is computed in 64
// bits.
int64_t Nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

FileStamp StampOf(const struct stat& status) {
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<int64_t>(status.st_size), Nanoseconds(status.st_mtim),
            Nanoseconds(status.st_ctim)};
}

// stat follows symbolic links, so the stamp is that of the link's target.
std::optional<FileStamp> StampOfFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return StampOf(status);
}
