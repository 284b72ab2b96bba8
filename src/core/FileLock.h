#pragma once
// One lock per file path inside the process, held across a read-modify-write of that file.
#include <mutex>
#include <string>

std::unique_lock<std::mutex> LockFile(const std::string& path);
