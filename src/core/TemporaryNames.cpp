#include "core/TemporaryNames.h"

#include "core/TemporaryPlaces.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() && text.size() <= 10 &&
           std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string TemporaryPathFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    RememberTemporaryFolder(folder.empty() ? "." : folder.string());
    const std::string name = std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                             std::to_string(++counter);
    return (folder / name).string();
}

bool HasTemporaryPrefix(std::string_view name) {
    return name.starts_with(kTemporaryPrefix);
}

std::optional<pid_t> TemporaryOwner(std::string_view name) {
    if (!HasTemporaryPrefix(name))
        return std::nullopt;
    const std::string_view rest = name.substr(kTemporaryPrefix.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) ||
        !AllDigits(rest.substr(dash + 1)))
        return std::nullopt;
    const long long pid = std::stoll(std::string(rest.substr(0, dash)));
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return static_cast<pid_t>(pid);
}
