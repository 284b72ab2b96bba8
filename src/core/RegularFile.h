#pragma once
// Files the user picks are looked at before they are opened: opening a FIFO waits for a writer
// for ever and opening a device may act on it, so only a regular file is read.
#include <string>

// Empty when the path names a regular file (a symbolic link is followed); otherwise why it
// cannot be read as one: the system's text ("No such file or directory", "Is a directory") or
// "Not a regular file". Found without opening the file.
std::string RegularFileProblem(const std::string& path);
