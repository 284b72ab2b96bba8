#pragma once
#include <filesystem>
#include <string>
#include <system_error>

// How many descriptors of this process are open on the device.
inline int DescriptorsOn(const std::string& path) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        count += std::filesystem::read_symlink(entry.path(), error) == path ? 1 : 0;
    }
    return count;
}
