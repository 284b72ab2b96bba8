/*
 * Keeps the list of outside folders that may hold temporaries, and clears what ended writers left.
 * TemporaryPathFor hands its folder to RememberTemporaryFolder before it builds a name, so the
 * record is dealt with before the file can exist. RemoveLeftTemporaries walks the data folder,
 * then the recorded ones, passes the entries it meets to RemoveIfLeft, and writes back only the
 * folders where something stays. Both take the record's lock before they read it and hold it until
 * they return.
 */
#include "core/TemporaryPlaces.h"

#include "core/DayLog.h"
#include "core/FileLock.h"
#include "core/Folders.h"
#include "core/ReplaceFile.h"
#include "core/TemporaryNames.h"
#include "core/WholeFileRead.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder need not exist: links are resolved in the part that does, and the rest is only
// normalised. On an error the path comes back as it was given.
std::string Canonical(const std::string& folder) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(folder, error), error);
    return error ? folder : canonical.string();
}

bool IsWithin(const std::string& folder, const std::string& dataFolder) {
    const std::string base = Canonical(dataFolder);
    const std::string path = Canonical(folder);
    // The slash keeps a sibling out: with the base /home/u/data, the path /home/u/data2 begins
    // with the same letters but is not within it.
    return path == base || path.starts_with(base.ends_with('/') ? base : base + "/");
}

std::string RecordPath(const std::string& dataFolder) {
    return dataFolder + "/" + kTemporaryFoldersRecord;
}

// The record's largest legal size: as many folders as it keeps, each a path and its NUL.
constexpr size_t kRecordMaxBytes = kMaxTemporaryFolders * (PATH_MAX + 1);

// Each folder once, in the order first written. A record that cannot be read is told and taken
// as empty: the data folder is still searched whole.
std::vector<std::string> ReadRecord(const std::string& record) {
    std::error_code error;
    // A missing record is the normal case and is not told. symlink_status does not follow a link,
    // so a dangling one still goes on to the read.
    if (!fs::exists(fs::symlink_status(record, error)))
        return {};
    const WholeFileRead file = ReadWholeFile(record, kRecordMaxBytes);
    if (!file.failure.empty()) {
        TellUnreadFile(record, file.failure);
        return {};
    }
    std::vector<std::string> folders;
    // These views point into file.bytes, which must stay unchanged while the loop runs; the result
    // gets copies.
    std::set<std::string_view> seen;
    std::string_view rest = file.bytes;
    while (!rest.empty()) {
        // A last path without its NUL still counts: find gives npos, which is cut to what is left.
        // So "/a", NUL, "/b", NUL, "/a" yields /a and /b.
        const size_t end = std::min(rest.find('\0'), rest.size());
        const std::string_view folder = rest.substr(0, end);
        if (!folder.empty() && seen.insert(folder).second)
            folders.emplace_back(folder);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return folders;
}

ReplaceResult WriteRecord(const std::string& record, const std::vector<std::string>& folders) {
    // An empty list is stored as no record at all. Removing a file that is already gone sets no
    // error.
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

// Removed also covers a folder put back in its place; Stays covers a running writer as well as a
// failed removal.
enum class Leftover { NotOurs, Removed, Stays };

// An unpack moves the old folder aside and writes in it, under the aside's own name, the name of
// the folder it leaves (PutInPlace). Found with its place empty, it is the only copy: it goes back.
bool PutBackIfOnlyCopy(const fs::path& aside) {
    const std::string mark = (aside / aside.filename()).string();
    struct stat status {};
    if (::lstat(mark.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const WholeFileRead name = ReadWholeFile(mark, NAME_MAX);
    // The name must be one plain path component, or the target could land outside the folder that
    // holds the aside.
    if (!name.failure.empty() || name.bytes.empty() || name.bytes.find('/') != std::string::npos ||
        name.bytes == "." || name.bytes == ".." || name.bytes.find('\0') != std::string::npos)
        return false;
    const fs::path target = aside.parent_path() / name.bytes;
    // lstat also sees a dangling link, so the place counts as empty only when nothing at all has
    // that name.
    if (::lstat(target.c_str(), &status) == 0 || errno != ENOENT)
        return false;
    // The mark is unlinked only after the rename. Were it removed first, a run killed in between
    // would leave an aside that nothing shows to be the only copy.
    if (::rename(aside.c_str(), target.c_str()) != 0) {
        WriteLog("Unable to put back " + target.string() + " from " + aside.string() + " : " +
                 std::strerror(errno));
        // True even though the rename failed: on false the caller would go on to delete the only
        // copy.
        return true;
    }
    ::unlink((target / aside.filename()).c_str());
    WriteLog("Put back a folder moved aside by an interrupted unpack : " + target.string());
    return true;
}

// Removes the entry when it is a temporary of a writer that has ended.
Leftover RemoveIfLeft(const fs::directory_entry& entry) {
    const std::optional<TemporaryWriter> owner = TemporaryOwner(entry.path().filename().string());
    std::error_code error;
    // Links are sorted out first because is_directory below follows them.
    if (!owner || entry.is_symlink(error))
        return Leftover::NotOurs;
    if (TemporaryWriterRuns(*owner))
        return Leftover::Stays;
    // Asked before the removal, since the log line needs the answer when the entry is gone.
    const bool folder = entry.is_directory(error);
    if (folder && PutBackIfOnlyCopy(entry.path()))
        return Leftover::Removed;
    std::error_code removal;
    if (fs::remove_all(entry.path(), removal) == static_cast<std::uintmax_t>(-1) || removal) {
        WriteLog("Unable to remove a temporary left by an interrupted write : " +
                 entry.path().string() + " : " + removal.message());
        // Counts as staying, so a remembered folder keeps its line in the record and the next
        // start tries again.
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
        // The entry is no longer under this path, so the walk must not try to descend into it.
        if (RemoveIfLeft(entry) == Leftover::Removed)
            walk.disable_recursion_pending();
    }
}

// True when a temporary of the program stays in the folder (its writer still runs).
bool RemoveInFolder(const std::string& folder) {
    bool inUse = false;
    std::error_code error;
    // Only the folder's direct entries are looked at. RemoveIfLeft stands left of the "or", so it
    // still runs for the entries after the first that stays.
    for (fs::directory_iterator list(folder, error), end; !error && list != end;
         list.increment(error))
        inUse = RemoveIfLeft(*list) == Leftover::Stays || inUse;
    return inUse;
}

} // namespace

void RememberTemporaryFolder(const std::string& folder) {
    const std::string dataFolder = g_strUserFolder;
    // Tested before the lock, so a temporary inside the data folder costs neither a lock nor a
    // read of the record.
    if (dataFolder.empty() || IsWithin(folder, dataFolder))
        return;
    const std::string record = RecordPath(dataFolder);
    // Held across read, change and write; otherwise two processes could each write a list that
    // lacks the other's folder.
    const FileLock lock = LockFile(record);
    std::vector<std::string> folders = ReadRecord(record);
    // The absolute form is what gets stored: TemporaryPathFor passes "." for a bare file name,
    // which would mean another place to a later run.
    const std::string canonical = Canonical(folder);
    if (std::ranges::find(folders, canonical) != folders.end())
        return;
    if (folders.size() >= kMaxTemporaryFolders) {
        WriteLog("Unable to remember the folder " + canonical + " of a temporary file : " +
                 std::to_string(kMaxTemporaryFolders) + " folders are remembered already");
        return;
    }
    folders.push_back(canonical);
    if (const ReplaceResult written = WriteRecord(record, folders); !written)
        WriteLog("Unable to remember the folder " + canonical +
                 " of a temporary file : " + written.reason);
}

void RemoveLeftTemporaries(const std::string& dataFolder) {
    RemoveInDataFolder(dataFolder);
    const std::string record = RecordPath(dataFolder);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(record, error)))
        return;
    const FileLock lock = LockFile(record);
    std::vector<std::string> stillUsed;
    for (const std::string& folder : ReadRecord(record))
        if (RemoveInFolder(folder))
            stillUsed.push_back(folder);
    // With /a cleared and /b still in use, only /b is written back. When nothing stays, or the
    // record could not be read, the list is empty and the record is deleted.
    if (const ReplaceResult written = WriteRecord(record, stillUsed); !written)
        WriteLog("Unable to update " + record + " : " + written.reason);
}
