#include "update/Unpacker.h"

#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/ReplaceFile.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr size_t kChunkBytes = 256 * 1024;
// Hosts of the "version made by" field whose external attributes carry a Unix mode.
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMacOsX = 19;

struct ArchiveCloser {
    void operator()(void* archive) const { unzClose(archive); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

struct Entry {
    std::string name;
    std::string path; // relative, "/" separators; a folder ends with "/"
    unz_file_info64 info{};
    bool IsFolder() const { return path.back() == '/'; }
};

UnpackResult Failure(UnpackStatus status, std::string entry, std::string reason) {
    return {status, std::move(entry), std::move(reason), 0};
}

bool IsSymbolicLink(const unz_file_info64& info) {
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    if (host != kHostUnix && host != kHostMacOsX)
        return false;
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

// Every entry, checked before anything is written.
UnpackResult ListEntries(unzFile archive, std::vector<Entry>& entries) {
    int status = unzGoToFirstFile(archive);
    while (status == UNZ_OK) {
        Entry entry;
        if (!ReadEntryInfo(archive, entry))
            return Failure(UnpackStatus::Corrupt, {}, "an entry cannot be read");
        entry.path = SafeEntryPath(entry.name);
        if (entry.path.empty())
            return Failure(UnpackStatus::UnsafeEntry, entry.name, "unsafe entry name");
        if (IsSymbolicLink(entry.info))
            return Failure(UnpackStatus::UnsafeEntry, entry.name, "symbolic link entry");
        if (entry.info.flag & 1)
            return Failure(UnpackStatus::Corrupt, entry.name, "encrypted entry");
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(archive);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return Failure(UnpackStatus::Corrupt, {}, "the entry list is damaged");
    return {};
}

void ApplyEntryTime(const std::string& path, const tm_unz& stored) {
    std::tm local{};
    local.tm_sec = static_cast<int>(stored.tm_sec);
    local.tm_min = static_cast<int>(stored.tm_min);
    local.tm_hour = static_cast<int>(stored.tm_hour);
    local.tm_mday = static_cast<int>(stored.tm_mday);
    local.tm_mon = static_cast<int>(stored.tm_mon);
    local.tm_year = static_cast<int>(stored.tm_year) - 1900;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    if (when == static_cast<std::time_t>(-1))
        return;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

UnpackResult CopyCurrentEntry(unzFile archive, const Entry& entry, const std::string& target,
                              std::vector<char>& buffer) {
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return Failure(UnpackStatus::Corrupt, entry.name, "the entry cannot be opened");
    PendingFile file(target, {}, Durability::Cached);
    if (!file.IsOpen()) {
        unzCloseCurrentFile(archive);
        return Failure(UnpackStatus::CannotWrite, entry.name, file.Failure().reason);
    }
    for (;;) {
        if (CurrentJobStopRequested()) {
            unzCloseCurrentFile(archive);
            return Failure(UnpackStatus::Stopped, entry.name, "stopped");
        }
        const int read =
            unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) {
            unzCloseCurrentFile(archive);
            return Failure(UnpackStatus::Corrupt, entry.name, "damaged or truncated data");
        }
        if (read == 0)
            break;
        if (!file.Write({buffer.data(), static_cast<size_t>(read)})) {
            unzCloseCurrentFile(archive);
            return Failure(UnpackStatus::CannotWrite, entry.name, file.Failure().reason);
        }
    }
    if (unzCloseCurrentFile(archive) != UNZ_OK)
        return Failure(UnpackStatus::Corrupt, entry.name, "CRC error");
    if (const ReplaceResult committed = file.Commit(); !committed)
        return Failure(UnpackStatus::CannotWrite, entry.name, committed.reason);
    ApplyEntryTime(target, entry.info.tmu_date);
    return {};
}

bool MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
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
        const size_t end = std::min(entryName.find_first_of("/\\", start), entryName.size());
        const std::string_view part = entryName.substr(start, end - start);
        if (part == "..")
            return {};
        if (!part.empty() && part != ".")
            path += (path.empty() ? "" : "/") + std::string(part);
        start = end + 1;
    }
    if (path.empty())
        return {};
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
    if (!MakeFolder(folder))
        return Failure(UnpackStatus::CannotWrite, {}, folder + ": the folder cannot be made");

    std::vector<char> buffer(kChunkBytes);
    UnpackResult result;
    int status = unzGoToFirstFile(archive.get());
    for (const Entry& entry : entries) {
        if (status != UNZ_OK)
            return Failure(UnpackStatus::Corrupt, entry.name, "the entry list is damaged");
        const std::filesystem::path target = std::filesystem::path(folder) / entry.path;
        const std::filesystem::path parent = entry.IsFolder() ? target : target.parent_path();
        if (!MakeFolder(parent))
            return Failure(UnpackStatus::CannotWrite, entry.name,
                           parent.string() + ": cannot be made");
        if (!entry.IsFolder()) {
            if (UnpackResult copied =
                    CopyCurrentEntry(archive.get(), entry, target.string(), buffer);
                !copied)
                return copied;
            ++result.files;
        }
        status = unzGoToNextFile(archive.get());
    }
    return result;
}
