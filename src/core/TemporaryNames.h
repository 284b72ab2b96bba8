#pragma once
// One naming scheme for every temporary file and folder of the program: the name of what it will
// become, ".tmp", the process id, "-" and a counter, in the same folder. Whatever a killed run left
// behind is therefore known by its name, and start-up removes it (SetupUserDataFolder).
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

inline constexpr std::string_view kTemporarySuffix = ".tmp";

// A temporary path for the target (a file or folder path), new with every call in this process.
std::string TemporaryPathFor(const std::string& target);

// The process that made a temporary of this name (the last path component only); nothing when
// the name does not follow the scheme.
std::optional<pid_t> TemporaryOwner(std::string_view name);
