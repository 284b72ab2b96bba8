#include "core/TemporaryNames.h"

#include "core/TemporaryPlaces.h"
#include "core/WholeFileRead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <limits>
#include <unistd.h>
#include <vector>

namespace {

// A /proc/<pid>/stat line: its fields after the command name never pass this.
constexpr size_t kProcStatMaxBytes = 4096;
// The start time is field 22 of the line, the 20th after the command name.
constexpr size_t kStartTimeAfterName = 19;
constexpr int kStartedBase = 36;

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base, size_t maxDigits) {
    Number value{};
    if (text.empty() || text.size() > maxDigits || text.front() == '-')
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string ToBase36(unsigned long long value) {
    char text[16];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, kStartedBase);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// The start time the process's stat line gives; nothing when it cannot be read.
std::optional<unsigned long long> StartTimeOf(const std::string& statPath) {
    const WholeFileRead stat = ReadWholeFile(statPath, kProcStatMaxBytes);
    const size_t nameEnd = stat.bytes.rfind(')');
    if (!stat.failure.empty() || nameEnd == std::string::npos)
        return std::nullopt;
    std::vector<std::string_view> fields;
    std::string_view rest = std::string_view(stat.bytes).substr(nameEnd + 1);
    while (!rest.empty()) {
        const size_t start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const size_t end = std::min(rest.find_first_of(" \n"), rest.size());
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    if (fields.size() <= kStartTimeAfterName)
        return std::nullopt;
    return ParseNumber<unsigned long long>(fields[kStartTimeAfterName], 10, 20);
}

// /proc shows the processes of another pid namespace when it was mounted for that one; its
// entries then say nothing about the ids this process sees.
bool ProcShowsOurProcesses() {
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self", error).string();
    return !error && self == std::to_string(::getpid());
}

} // namespace

// No lock: a child forked while another thread held one would wait for ever. The start time is
// stored before the id it belongs to, so an id seen is never paired with an older start time.
TemporaryWriter CurrentTemporaryWriter() {
    static std::atomic<pid_t> knownPid{0};
    static std::atomic<unsigned long long> knownStart{0};
    const pid_t pid = ::getpid();
    if (knownPid.load() != pid) {
        knownStart = StartTimeOf("/proc/self/stat").value_or(0);
        knownPid = pid;
    }
    return {pid, knownStart.load()};
}

std::string TemporaryPathFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    RememberTemporaryFolder(folder.empty() ? "." : folder.string());
    const TemporaryWriter writer = CurrentTemporaryWriter();
    const std::string name = std::string(kTemporaryPrefix) + std::to_string(writer.pid) + "-" +
                             ToBase36(writer.started) + "-" + std::to_string(++counter);
    return (folder / name).string();
}

bool HasTemporaryPrefix(std::string_view name) {
    return name.starts_with(kTemporaryPrefix);
}

std::optional<TemporaryWriter> TemporaryOwner(std::string_view name) {
    if (!HasTemporaryPrefix(name))
        return std::nullopt;
    std::string_view rest = name.substr(kTemporaryPrefix.size());
    const size_t firstDash = rest.find('-');
    const size_t lastDash = rest.rfind('-');
    if (firstDash == std::string_view::npos || firstDash == lastDash)
        return std::nullopt;
    const auto pid = ParseNumber<long long>(rest.substr(0, firstDash), 10, 10);
    const auto started = ParseNumber<unsigned long long>(
        rest.substr(firstDash + 1, lastDash - firstDash - 1), kStartedBase, 13);
    const auto count = ParseNumber<unsigned long long>(rest.substr(lastDash + 1), 10, 10);
    if (!pid || !started || !count || *pid <= 0 || *pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return TemporaryWriter{static_cast<pid_t>(*pid), *started};
}

bool TemporaryWriterRuns(const TemporaryWriter& writer) {
    const TemporaryWriter self = CurrentTemporaryWriter();
    if (writer.pid == self.pid)
        return writer == self;
    if (::kill(writer.pid, 0) != 0 && errno == ESRCH)
        return false;
    if (!ProcShowsOurProcesses())
        return true;
    const std::optional<unsigned long long> started =
        StartTimeOf("/proc/" + std::to_string(writer.pid) + "/stat");
    return !started || *started == writer.started;
}
