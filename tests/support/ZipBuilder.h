#pragma once
// Builds ZIP archives for tests with minizip's zip API: files, folders, symbolic links, entry
// times, and entries whose stored CRC or size is wrong.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipEntrySpec {
    std::string name; // as stored, separators and all
    std::string content;
    // Local time stored with the entry.
    int year = 2021, month = 3, day = 14, hour = 15, minute = 9, second = 26;
    bool folder = false;  // a folder entry (give the name its final "/")
    bool symlink = false; // a Unix symbolic link; content is the link's target
    bool stored = false;  // no compression
    bool badCrc = false;  // stored with a CRC that does not match the content
    // Stored (without compression) declaring this size instead of the content's.
    std::optional<uint64_t> declaredSize{};
};

ZipEntrySpec ZipFile(std::string name, std::string content = {});
ZipEntrySpec ZipFolder(std::string name);
ZipEntrySpec ZipLink(std::string name, std::string target);

// Writes the archive; false when minizip refused something.
bool WriteZip(const std::string& path, const std::vector<ZipEntrySpec>& entries);
