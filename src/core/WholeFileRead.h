#pragma once
// The one reader of whole files, a piece at a time: a look at the path first (a FIFO would hold
// the open for ever, a device may act on it), one non-blocking open of a regular file only, the
// caller's bound (the largest legal file of its kind), then the reads to the end (whatever size
// the file claims). A file cut short meanwhile is read as far as it goes; one that grows past the
// bound is refused with "File too large".
#include "core/FileStamp.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

struct WholeFileRead {
    std::string bytes;
    std::string failure; // the system's reason ("Not a regular file" included); empty when read
    int error = 0;       // its error number (EINVAL for a file that is not a regular one)
    bool stopped = false;
    std::optional<FileStamp> stamp; // the file as it was opened
};

// `onPiece(done, total)` runs after each piece read; false stops the read.
WholeFileRead ReadWholeFile(const std::string& path, size_t maxBytes,
                            const std::function<bool(size_t done, size_t total)>& onPiece = {});

// A refused read the user must learn of: a box and a day-log line name the file and the reason.
void TellUnreadFile(const std::string& path, const std::string& failure);
