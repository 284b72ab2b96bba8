#pragma once
// The descriptors this process holds open on a device, read from /proc/self/fd, whether or not the
// device is still there: a port the program closed holds one fewer.
#include <filesystem>
#include <string>
#include <system_error>

inline int DescriptorsOn(const std::string& devicePath) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && (target == devicePath || target == devicePath + " (deleted)"))
            ++count;
    }
    return count;
}
