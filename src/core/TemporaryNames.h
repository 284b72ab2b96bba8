#pragma once
// One naming scheme for every temporary file and folder of the program: a reserved prefix, the
// writer (its process id and the time it started), "-" and a counter, in the folder of what it
// will become. No name the program accepts from outside has the prefix (IsPlainFileName refuses
// it), so a file of the user's is never taken for a leftover; and the name stays short whatever
// the target's length. Whatever a killed run left behind is known by its name, and start-up
// removes it (RemoveLeftTemporaries).
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

inline constexpr std::string_view kTemporaryPrefix = ".velmora3-temporary-";

// The process that writes a temporary. The process id alone does not tell: in a container every
// run may get the same one, so the start time (clock ticks since boot) comes with it.
struct TemporaryWriter {
    pid_t pid = 0;
    unsigned long long started = 0;
    bool operator==(const TemporaryWriter&) const = default;
};

// A temporary path beside the target (a file or folder path), new with every call in this
// process. A folder outside the data folder is remembered first (RememberTemporaryFolder).
// Whoever makes it creates it exclusively and asks again when the name is taken.
std::string TemporaryPathFor(const std::string& target);

// True for every name that begins with the reserved prefix.
bool HasTemporaryPrefix(std::string_view name);

// The writer of a temporary of this name (the last path component only); nothing when the name
// does not follow the scheme.
std::optional<TemporaryWriter> TemporaryOwner(std::string_view name);

// This process.
TemporaryWriter CurrentTemporaryWriter();

// False once the writer has ended, also when another process now has its id; true while it may
// still run.
bool TemporaryWriterRuns(const TemporaryWriter& writer);
