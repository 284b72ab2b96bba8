#pragma once
// One naming scheme for every temporary file and folder of the program: a reserved prefix, the
// process id, "-" and a counter, in the folder of what it will become. No name the program accepts
// from outside has the prefix (IsPlainFileName refuses it), so a file of the user's is never taken
// for a leftover; and the name stays short whatever the target's length. Whatever a killed run
// left behind is known by its name, and start-up removes it (RemoveLeftTemporaries).
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

inline constexpr std::string_view kTemporaryPrefix = ".velmora3-temporary-";

// A temporary path beside the target (a file or folder path), new with every call in this
// process. A folder outside the data folder is remembered first (RememberTemporaryFolder).
std::string TemporaryPathFor(const std::string& target);

// True for every name that begins with the reserved prefix.
bool HasTemporaryPrefix(std::string_view name);

// The process that made a temporary of this name (the last path component only); nothing when
// the name does not follow the scheme.
std::optional<pid_t> TemporaryOwner(std::string_view name);
