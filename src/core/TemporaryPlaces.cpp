#include "core/TemporaryPlaces.h"

#include "core/DayLog.h"
#include "core/FileLock.h"
#include "core/Folders.h"
#include "core/ReplaceFile.h"
#include "core/TemporaryNames.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Canonical(const std::string& folder) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(folder, error), error);
    return error ? folder : canonical.string();
}

bool IsWithin(const std::string& folder, const std::string& dataFolder) {
    const std::string base = Canonical(dataFolder);
    const std::string path = Canonical(folder);
    return path == base || path.starts_with(base.ends_with('/') ? base : base + "/");
}

std::string RecordPath(const std::string& dataFolder) {
    return dataFolder + "/" + kTemporaryFoldersRecord;
}

std::vector<std::string> ReadRecord(const std::string& record) {
    std::ifstream file(record, std::ios::binary);
    std::vector<std::string> folders;
    std::string folder;
    while (std::getline(file, folder, '\0'))
        if (!folder.empty())
            folders.push_back(folder);
    return folders;
}

ReplaceResult WriteRecord(const std::string& record, const std::vector<std::string>& folders) {
    if (folders.empty()) {
        std::error_code error;
        fs::remove(record, error);
        return error ? ReplaceResult{ReplaceStatus::CannotWrite, record + ": " + error.message()}
                     : ReplaceResult{};
    }
    std::string bytes;
    for (const std::string& folder : folders)
        bytes += folder + '\0';
    return ReplaceFileContents(record, bytes);
}

bool ProcessRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

enum class Leftover { NotOurs, Removed, Stays };

// Removes the entry when it is a temporary of a writer that has ended.
Leftover RemoveIfLeft(const fs::directory_entry& entry) {
    const std::optional<pid_t> owner = TemporaryOwner(entry.path().filename().string());
    std::error_code error;
    if (!owner || entry.is_symlink(error))
        return Leftover::NotOurs;
    if (ProcessRuns(*owner))
        return Leftover::Stays;
    const bool folder = entry.is_directory(error);
    std::error_code removal;
    if (fs::remove_all(entry.path(), removal) == static_cast<std::uintmax_t>(-1) || removal) {
        WriteLog("Unable to remove a temporary left by an interrupted write : " +
                 entry.path().string() + " : " + removal.message());
        return Leftover::Stays;
    }
    WriteLog(std::string("Removed a temporary ") + (folder ? "folder" : "file") +
             " left by an interrupted write : " + entry.path().string());
    return Leftover::Removed;
}

void RemoveInDataFolder(const std::string& dataFolder) {
    std::error_code error;
    fs::recursive_directory_iterator walk(dataFolder, fs::directory_options::skip_permission_denied,
                                          error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::directory_entry entry = *walk;
        if (RemoveIfLeft(entry) == Leftover::Removed)
            walk.disable_recursion_pending();
    }
}

// True when a temporary of the program stays in the folder (its writer still runs).
bool RemoveInFolder(const std::string& folder) {
    bool inUse = false;
    std::error_code error;
    for (fs::directory_iterator list(folder, error), end; !error && list != end;
         list.increment(error))
        inUse = RemoveIfLeft(*list) == Leftover::Stays || inUse;
    return inUse;
}

} // namespace

void RememberTemporaryFolder(const std::string& folder) {
    const std::string dataFolder = g_strUserFolder;
    if (dataFolder.empty() || IsWithin(folder, dataFolder))
        return;
    const std::string record = RecordPath(dataFolder);
    const FileLock lock = LockFile(record);
    std::vector<std::string> folders = ReadRecord(record);
    const std::string canonical = Canonical(folder);
    if (std::ranges::find(folders, canonical) != folders.end())
        return;
    folders.push_back(canonical);
    if (const ReplaceResult written = WriteRecord(record, folders); !written)
        WriteLog("Unable to remember the folder " + canonical +
                 " of a temporary file : " + written.reason);
}

void RemoveLeftTemporaries(const std::string& dataFolder) {
    RemoveInDataFolder(dataFolder);
    const std::string record = RecordPath(dataFolder);
    std::error_code error;
    if (!fs::exists(record, error))
        return;
    const FileLock lock = LockFile(record);
    std::vector<std::string> stillUsed;
    for (const std::string& folder : ReadRecord(record))
        if (RemoveInFolder(folder))
            stillUsed.push_back(folder);
    if (const ReplaceResult written = WriteRecord(record, stillUsed); !written)
        WriteLog("Unable to update " + record + " : " + written.reason);
}
