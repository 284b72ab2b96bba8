/*
 * Unpacks a ZIP archive in two walks over one open minizip handle: the first reads the entry list
 * and judges names, counts and declared sizes, the second extracts the accepted entries in the
 * same order. The files go into a temporary folder beside the target, which is renamed into place
 * once all are written. Failures travel up as UnpackResult values tested as bool, and destructors
 * clean up: the temporary folder removes itself unless Keep was called after the rename. The entry
 * and copy loops look at the job's stop request; the placing does not.
 */
#include "update/Unpacker.h"

#include "core/DayLog.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/ReplaceFile.h"
#include "core/TemporaryNames.h"
#include "link/LinkTiming.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The stop request is looked at once per chunk, so this size also sets how soon a stop is noticed
// inside a large file.
constexpr size_t kChunkBytes = 256 * 1024;
// Hosts of the "version made by" field whose external attributes carry a Unix mode.
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMacOsX = 19;

struct ArchiveCloser {
    void operator()(void* archive) const { unzClose(archive); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

// The name is the archive's own spelling and serves for messages; only the path made from it by
// SafeEntryPath reaches the disk.
struct Entry {
    std::string name;
    std::string path; // relative, "/" separators; a folder ends with "/"
    // The sizes in here are the archive's claim. CheckDeclaredSizes judges them first, and
    // StreamEntry then holds the data to them.
    unz_file_info64 info{};
    // Needs a non-empty path: ListEntries refuses an empty one before it asks anything of the
    // entry or stores it.
    bool IsFolder() const { return path.back() == '/'; }
};

// The file count is 0 even when some files were written, because the temporary folder holding them
// is thrown away.
UnpackResult Failure(UnpackStatus status, std::string entry, std::string reason) {
    return {status, std::move(entry), std::move(reason), 0};
}

// Reads errno at the moment of the call, so nothing that may change errno should run between the
// failed call and this one.
std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool IsSymbolicLink(const unz_file_info64& info) {
    // The high byte of "version made by" is the host system; the low byte, the ZIP version, is
    // dropped by the shift.
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    if (host != kHostUnix && host != kHostMacOsX)
        return false;
    // The Unix mode sits in the upper 16 bits: attributes 0xA1FF0000 give 0xA1FF, octal 120777,
    // which is a symbolic link.
    const auto mode = static_cast<mode_t>(info.external_fa >> 16);
    return S_ISLNK(mode);
}

bool ReadEntryInfo(unzFile archive, Entry& entry) {
    char name[4096];
    if (unzGetCurrentFileInfo64(archive, &entry.info, name, sizeof name, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return false;
    entry.name = name;
    return true;
}

UnpackResult Stopped(std::string entry = {}) {
    return Failure(UnpackStatus::Stopped, std::move(entry), "stopped");
}

// The folder a relative path lies in; empty for the top.
std::string_view ParentOf(std::string_view path) {
    // "a/b/c" gives "a/b" and "a" gives an empty view, which ends the climb in MadeCount::Add.
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The files and folders that entries make, the folders their paths imply included.
class MadeCount {
public:
    // A path as SafeEntryPath gives it.
    void Add(std::string_view path) {
        const bool folderEntry = path.ends_with('/');
        if (!folderEntry)
            ++m_files;
        // A folder entry makes its own folder, a file the one it lies in. Each folder counts once,
        // from the deepest up: above one counted before, all are counted.
        std::string_view folder = folderEntry ? path.substr(0, path.size() - 1) : ParentOf(path);
        // A failed emplace means the folder and its parents are counted already. After "a/b/x"
        // (one file, folders "a/b" and "a", count 3), "a/c/y" adds a file and "a/c", then stops at
        // "a": 5 in all.
        while (!folder.empty() && m_folders.emplace(folder).second)
            folder = ParentOf(folder);
    }
    size_t Count() const { return m_files + m_folders.size(); }

private:
    // A file path that comes twice counts twice here; the second one is refused later, when
    // CopyCurrentEntry finds the file existing.
    size_t m_files = 0;
    std::unordered_set<std::string> m_folders;
};

// Every entry, checked before anything is written.
UnpackResult ListEntries(unzFile archive, std::vector<Entry>& entries) {
    // A negative setting becomes 0 and refuses every entry; cast directly, it would wrap to a huge
    // bound.
    const auto bound = static_cast<size_t>(std::max(0, CurrentLinkTiming().unpackMaxEntries));
    MadeCount made;
    int status = unzGoToFirstFile(archive);
    while (status == UNZ_OK) {
        if (CurrentJobStopRequested())
            return Stopped();
        Entry entry;
        if (!ReadEntryInfo(archive, entry))
            return Failure(UnpackStatus::Corrupt, {}, "an entry cannot be read");
        entry.path = SafeEntryPath(entry.name);
        if (entry.path.empty())
            return Failure(UnpackStatus::UnsafeEntry, entry.name, "unsafe entry name");
        if (IsSymbolicLink(entry.info))
            return Failure(UnpackStatus::UnsafeEntry, entry.name, "symbolic link entry");
        // Bit 0 of the flags marks an encrypted entry. No password is ever supplied, so it is
        // refused before extraction starts.
        if (entry.info.flag & 1)
            return Failure(UnpackStatus::Corrupt, entry.name, "encrypted entry");
        made.Add(entry.path);
        // Exactly the bound is allowed. Testing after each entry ends the walk at the first one
        // beyond it instead of reading a huge list to its end.
        if (made.Count() > bound)
            return Failure(UnpackStatus::TooLarge, entry.name,
                           "the archive makes more than " + std::to_string(bound) +
                               " files and folders");
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(archive);
    }
    // A complete walk ends with this status; any other means the list broke off, and the entries
    // read so far must not be used.
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return Failure(UnpackStatus::Corrupt, {}, "the entry list is damaged");
    return {};
}

// What the entries declare, against the bounds of the timing table.
UnpackResult CheckDeclaredSizes(const std::vector<Entry>& entries) {
    const LinkTiming timing = CurrentLinkTiming();
    const auto limit = static_cast<uint64_t>(timing.unpackLimitBytes);
    const auto ratio = static_cast<uint64_t>(timing.unpackRatioLimit);
    uint64_t total = 0;
    for (const Entry& entry : entries) {
        if (CurrentJobStopRequested())
            return Stopped();
        const uint64_t size = entry.info.uncompressed_size;
        // The total never exceeds the limit, so the subtraction cannot wrap, while total + size
        // could with huge declared sizes. With limit 100 and total 60, a size of 50 is refused
        // because only 40 are left.
        if (size > limit - total)
            return Failure(UnpackStatus::TooLarge, entry.name,
                           "the archive declares more than " + std::to_string(limit) + " bytes");
        total += size;
        // Entries below the floor are exempt from the ratio. Dividing the size avoids an overflow
        // that multiplying the compressed size could cause: with ratio 100, 1000000 bytes from
        // 5000 are refused (10000 > 5000), from 10000 they pass.
        if (size >= static_cast<uint64_t>(timing.unpackRatioFloorBytes) &&
            size / ratio > entry.info.compressed_size)
            return Failure(UnpackStatus::TooLarge, entry.name,
                           "the entry declares " + std::to_string(size) + " bytes from " +
                               std::to_string(entry.info.compressed_size) + " compressed");
    }
    return {};
}

// Best effort: a time that cannot be converted or set leaves the file with the time of its writing
// and does not fail the unpacking.
void ApplyEntryTime(const std::string& path, const tm_unz& stored) {
    std::tm local{};
    local.tm_sec = static_cast<int>(stored.tm_sec);
    local.tm_min = static_cast<int>(stored.tm_min);
    local.tm_hour = static_cast<int>(stored.tm_hour);
    local.tm_mday = static_cast<int>(stored.tm_mday);
    local.tm_mon = static_cast<int>(stored.tm_mon);
    // minizip gives the full year, while tm counts from 1900: 2024 becomes 124. The month starts
    // at 0 in both.
    local.tm_year = static_cast<int>(stored.tm_year) - 1900;
    // ZIP times are local and carry no daylight saving flag; -1 lets mktime work it out for the
    // date.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    if (when == static_cast<std::time_t>(-1))
        return;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// write may take fewer bytes than it is given, so the loop moves on by what was taken until
// nothing is left.
bool WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too; going on without progress could loop for ever.
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// The current entry's bytes into a new file of the temporary folder, never more than it declared.
UnpackResult StreamEntry(unzFile archive, const Entry& entry, int fd, std::vector<char>& buffer) {
    uint64_t written = 0;
    for (;;) {
        if (CurrentJobStopRequested())
            return Stopped(entry.name);
        const int read =
            unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0)
            return Failure(UnpackStatus::Corrupt, entry.name, "damaged or truncated data");
        if (read == 0)
            return {};
        written += static_cast<uint64_t>(read);
        // Tested before the chunk is written, so the file on disk never passes its declared size
        // and the limit checked on the declared sum also holds for the real data.
        if (written > entry.info.uncompressed_size)
            return Failure(UnpackStatus::TooLarge, entry.name,
                           "the entry grows past its declared " +
                               std::to_string(entry.info.uncompressed_size) + " bytes");
        if (!WriteAll(fd, buffer.data(), static_cast<size_t>(read)))
            return Failure(UnpackStatus::CannotWrite, entry.name, ErrnoText(entry.path));
    }
}

UnpackResult CopyCurrentEntry(unzFile archive, const Entry& entry, const std::string& target,
                              std::vector<char>& buffer) {
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return Failure(UnpackStatus::Corrupt, entry.name, "the entry cannot be opened");
    // O_EXCL refuses a path that exists. The folder started empty, so EEXIST means an earlier
    // entry already made this path, as a file or as a folder.
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        unzCloseCurrentFile(archive);
        return errno == EEXIST ? Failure(UnpackStatus::Corrupt, entry.name, "the entry comes twice")
                               : Failure(UnpackStatus::CannotWrite, entry.name, ErrnoText(target));
    }
    UnpackResult streamed = StreamEntry(archive, entry, fd, buffer);
    // Both closes always run, but their errors replace only a success, so the first failure is the
    // one reported. close can still report a write error that write did not.
    if (::close(fd) != 0 && streamed)
        streamed = Failure(UnpackStatus::CannotWrite, entry.name, ErrnoText(target));
    // minizip compares the CRC when the entry is closed, so damaged data may show only here, after
    // all bytes were written.
    if (unzCloseCurrentFile(archive) != UNZ_OK && streamed)
        streamed = Failure(UnpackStatus::Corrupt, entry.name, "CRC error");
    // Set after the last write, which would otherwise change the modification time again.
    if (streamed)
        ApplyEntryTime(target, entry.info.tmu_date);
    return streamed;
}

// create_directories returns false for a folder that already exists, so success is judged by
// whether a folder stands there afterwards.
bool MakeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error);
}

// Removes the folder and everything in it, deepest first. Once the job is asked to stop, the
// removal goes on for stoppedCleanupMs at most; what is left then keeps its temporary name, which
// the next start-up removes.
class FolderRemoval {
public:
    explicit FolderRemoval(const std::string& folder)
        : m_root(folder), m_grace(CurrentLinkTiming().stoppedCleanupMs) {}

    // Works with a stack instead of recursion. Each folder comes up twice: first its files go and
    // its sub-folders are stacked above it, then, once those are popped, it is empty and rmdir can
    // take it. For a root holding "a" the order is root emptied, "a" emptied, "a" removed, root
    // removed.
    void Run() {
        std::vector<Pending> pending{{m_root, false}};
        while (!pending.empty() && !OutOfTime()) {
            if (pending.back().emptied) {
                ::rmdir(pending.back().folder.c_str());
                pending.pop_back();
                continue;
            }
            // Marked, and its path copied, before EmptyFilesOf runs: that call pushes onto the
            // vector, which may move its elements and leave references dangling.
            pending.back().emptied = true;
            const fs::path folder = pending.back().folder;
            EmptyFilesOf(folder, pending);
        }
        if (!pending.empty())
            WriteLog("A stopped unpack leaves its temporary folder to the next start : " +
                     m_root.string());
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        fs::path folder;
        bool emptied; // its files are gone and its sub-folders listed after it
    };

    // The grace time runs from the first look that sees the stop, not from the request itself.
    // Without a stop request the removal has no time limit.
    bool OutOfTime() {
        if (!CurrentJobStopRequested())
            return false;
        const Clock::time_point now = Clock::now();
        if (!m_stopSeen)
            m_stopSeen = now;
        return now - *m_stopSeen > m_grace;
    }

    // Removes the folder's files and queues its sub-folders.
    void EmptyFilesOf(const fs::path& folder, std::vector<Pending>& pending) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (OutOfTime())
                return;
            std::error_code typeError;
            // symlink_status does not follow links, so a link to a folder is unlinked itself and
            // nothing behind it is touched.
            if (it->symlink_status(typeError).type() == fs::file_type::directory)
                pending.push_back({it->path(), false});
            else
                ::unlink(it->path().c_str());
        }
    }

    fs::path m_root;
    std::chrono::milliseconds m_grace;
    std::optional<Clock::time_point> m_stopSeen;
};

// A new, empty folder named after the target, removed again unless it is kept.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& target) {
        // mkdir fails on a name already taken, so a folder left by someone else is never adopted.
        // Only that case tries another name; after any other error, or 100 attempts, the path
        // stays empty, which UnpackArchive tests.
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const std::string path = TemporaryPathFor(target);
            if (::mkdir(path.c_str(), 0777) == 0)
                m_path = path;
            else if (errno != EEXIST)
                break;
        }
    }
    ~TemporaryFolder() {
        if (!m_path.empty())
            FolderRemoval(m_path).Run();
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Forgets the path, so the destructor removes nothing. Call it only after the rename has
    // succeeded, or the temporary folder stays behind.
    void Keep() { m_path.clear(); }

private:
    std::string m_path;
};

// Relies on the entries standing in the archive's own order: the handle moves one file forward per
// list element, and nothing else pairs an element with its data.
UnpackResult ExtractAll(unzFile archive, const std::vector<Entry>& entries,
                        const std::string& folder) {
    std::vector<char> buffer(kChunkBytes);
    UnpackResult result;
    int status = unzGoToFirstFile(archive);
    for (const Entry& entry : entries) {
        if (CurrentJobStopRequested())
            return Stopped(entry.name);
        if (status != UNZ_OK)
            return Failure(UnpackStatus::Corrupt, entry.name, "the entry list is damaged");
        const fs::path target = fs::path(folder) / entry.path;
        // Archives need not list their folders, so a file's parent is made here even when no
        // folder entry named it.
        const fs::path parent = entry.IsFolder() ? target : target.parent_path();
        if (!MakeFolder(parent))
            return Failure(UnpackStatus::CannotWrite, entry.name,
                           parent.string() + ": cannot be made");
        if (!entry.IsFolder()) {
            if (UnpackResult copied = CopyCurrentEntry(archive, entry, target.string(), buffer);
                !copied)
                return copied;
            ++result.files;
        }
        // Looked at only when another entry follows, so the end of the list after the last entry
        // is no error.
        status = unzGoToNextFile(archive);
    }
    return result;
}

// A name beside the target that nothing holds: one left by an earlier run may carry the same.
std::string FreeTemporaryPath(const std::string& target) {
    struct stat existing {};
    std::string path = TemporaryPathFor(target);
    // lstat does not follow links, so a dangling link also counts as holding the name.
    while (::lstat(path.c_str(), &existing) == 0)
        path = TemporaryPathFor(target);
    return path;
}

// The unpacked folder takes the target's place; an old folder of that name is moved aside first
// and removed once the new one stands. Between the two renames the old folder is the only copy:
// it carries, under its aside name, the name of its place, so that start-up can put it back after
// a crash (RemoveLeftTemporaries).
UnpackResult PutInPlace(TemporaryFolder& unpacked, const std::string& folder) {
    struct stat existing {};
    if (::lstat(folder.c_str(), &existing) != 0) {
        if (::rename(unpacked.Path().c_str(), folder.c_str()) != 0)
            return Failure(UnpackStatus::CannotWrite, {}, ErrnoText(folder));
        unpacked.Keep();
        return {};
    }
    // A file or a symbolic link at the target, even a link to a folder, is refused and left alone.
    if (!S_ISDIR(existing.st_mode))
        return Failure(UnpackStatus::CannotWrite, {}, folder + ": not a folder");
    const fs::path aside = FreeTemporaryPath(folder);
    // The mark lies inside the old folder and moves with it. For "/u/pkg" with aside name "T",
    // "/u/pkg/T" holds "pkg" and becomes "/u/T/T". It must be written before the first rename, or
    // a crash just after it would leave a folder that does not tell its place.
    const std::string mark = (fs::path(folder) / aside.filename()).string();
    if (const ReplaceResult marked =
            ReplaceFileContents(mark, fs::path(folder).filename().string());
        !marked)
        return Failure(UnpackStatus::CannotWrite, {}, marked.reason);
    if (::rename(folder.c_str(), aside.c_str()) != 0) {
        // The result is built before unlink, which may overwrite the errno of the failed rename.
        const UnpackResult failed = Failure(UnpackStatus::CannotWrite, {}, ErrnoText(folder));
        ::unlink(mark.c_str());
        return failed;
    }
    if (::rename(unpacked.Path().c_str(), folder.c_str()) != 0) {
        const UnpackResult failed = Failure(UnpackStatus::CannotWrite, {}, ErrnoText(folder));
        // The old folder goes back, and only then is the mark dropped. If that rename fails too,
        // the mark must stay, as start-up needs it to restore the folder.
        if (::rename(aside.c_str(), folder.c_str()) == 0)
            ::unlink(mark.c_str());
        return failed;
    }
    unpacked.Keep();
    std::error_code ignored;
    // The new folder already stands, so an old one that cannot be removed completely does not turn
    // the update into a failure.
    fs::remove_all(aside, ignored);
    return {};
}

} // namespace

std::string SafeEntryPath(std::string_view entryName) {
    if (entryName.empty() || entryName.front() == '/' || entryName.front() == '\\')
        return {};
    if (entryName.size() >= 2 && std::isalpha(static_cast<unsigned char>(entryName[0])) &&
        entryName[1] == ':')
        return {};
    if (HasControlCharacter(entryName))
        return {};
    std::string path;
    size_t start = 0;
    while (start <= entryName.size()) {
        // Without a further separator the end is the name's length, and the next start lies past
        // it and ends the loop. "a\.\b//c" gives the parts "a", ".", "b", "", "c" and the path
        // "a/b/c".
        const size_t end = std::min(entryName.find_first_of("/\\", start), entryName.size());
        const std::string_view part = entryName.substr(start, end - start);
        // Only a whole component ".." is refused; "a..b" passes this comparison.
        if (part == ".." || HasTemporaryPrefix(part))
            return {};
        if (!part.empty() && part != ".")
            path += (path.empty() ? "" : "/") + std::string(part);
        start = end + 1;
    }
    // Names made only of "." and separators, such as "./", leave nothing to create and are
    // refused.
    if (path.empty())
        return {};
    // Dropping empty components also dropped the final separator, so it is put back as "/", on
    // which Entry::IsFolder depends.
    const char last = entryName.back();
    return last == '/' || last == '\\' ? path + "/" : path;
}

UnpackResult UnpackArchive(const std::string& archivePath, const std::string& folder) {
    Archive archive(unzOpen64(archivePath.c_str()));
    if (!archive)
        return Failure(UnpackStatus::NotAnArchive, {},
                       archivePath + ": not a readable ZIP archive");
    std::vector<Entry> entries;
    if (UnpackResult listed = ListEntries(archive.get(), entries); !listed)
        return listed;
    if (UnpackResult declared = CheckDeclaredSizes(entries); !declared)
        return declared;
    const std::string target = fs::path(folder).lexically_normal().string();
    // The final "/" must go: with it, parent_path of "/u/pkg/" would be "/u/pkg" itself instead of
    // "/u", and that folder would be made where the unpacked one is to go.
    const std::string place = target.ends_with('/') ? target.substr(0, target.size() - 1) : target;
    if (const fs::path parent = fs::path(place).parent_path();
        !parent.empty() && !MakeFolder(parent))
        return Failure(UnpackStatus::CannotWrite, {}, place + ": its folder cannot be made");
    // Lying beside the target keeps both in the same parent folder, where a rename can swap them
    // without copying. From here on each early return removes this folder through its destructor.
    TemporaryFolder unpacked(place);
    if (unpacked.Path().empty())
        return Failure(UnpackStatus::CannotWrite, {}, ErrnoText(place));
    UnpackResult result = ExtractAll(archive.get(), entries, unpacked.Path());
    if (!result)
        return result;
    if (UnpackResult placed = PutInPlace(unpacked, place); !placed)
        return placed;
    // Returns the result of ExtractAll, which carries the number of files; the one from PutInPlace
    // has none.
    return result;
}

std::string UnpackFailureText(const UnpackResult& result) {
    return result.entry.empty() ? result.reason : result.entry + " : " + result.reason;
}
