#pragma once
// Files the user picks are looked at before they are opened: opening a FIFO waits for a writer
// for ever and opening a device may act on it, so only a regular file is read.
#include <cstddef>
#include <string>

// Empty when the path names a regular file (a symbolic link is followed); otherwise why it
// cannot be read as one: the system's text ("No such file or directory", "Is a directory") or
// "Not a regular file". Found without opening the file.
std::string RegularFileProblem(const std::string& path);

// The same as an error number, for callers that report a failed open by errno: 0 for a regular
// file, the system's error, EISDIR for a folder, EINVAL for anything else (FIFO, device).
int RegularFileError(const std::string& path);

struct WholeFile {
    std::string bytes;
    std::string failure; // the system's reason; empty when the whole file was read
};

// A regular file read to its end, whatever size it claims (files of /proc claim none), so a read
// that fails on the way is told and not taken for the end. A file of more than maxBytes is
// refused with the system's "File too large".
WholeFile ReadRegularFile(const std::string& path, size_t maxBytes);
