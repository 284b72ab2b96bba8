#pragma once
// Files the user picks are looked at before they are opened: opening a FIFO waits for a writer
// for ever and opening a device may act on it, so only a regular file is read.
#include <string>

// Empty when the path names a regular file (a symbolic link is followed); otherwise why it
// cannot be read as one: the system's text ("No such file or directory", "Is a directory") or
// "Not a regular file". Found without opening the file.
std::string RegularFileProblem(const std::string& path);

// The same as an error number, for callers that report a failed open by errno: 0 for a regular
// file, the system's error, EISDIR for a folder, EINVAL for anything else (FIFO, device).
int RegularFileError(const std::string& path);
