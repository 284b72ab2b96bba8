#include "resources/FtpListing.h"

#include "core/DayLog.h"
#include "core/FileNames.h"
#include "core/Numbers.h"
#include "resources/ResourceStore.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

std::vector<std::string> Fields(const std::string& line, size_t count, std::string& rest) {
    std::vector<std::string> fields;
    size_t position = 0;
    while (fields.size() < count) {
        const size_t start = line.find_first_not_of(' ', position);
        if (start == std::string::npos)
            return fields;
        const size_t end = line.find(' ', start);
        fields.push_back(line.substr(start, end - start));
        position = end == std::string::npos ? line.size() : end;
    }
    const size_t start = line.find_first_not_of(' ', position);
    rest = start == std::string::npos ? std::string() : line.substr(start);
    return fields;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "drwxr-xr-x 2 owner group 4096 Jan 01 12:00 name", links as "name -> target".
bool ParseUnixLine(const std::string& line, FtpEntry& entry) {
    std::string name;
    const std::vector<std::string> fields = Fields(line, 8, name);
    if (fields.size() < 8 || fields[0].size() != 10 || !AllDigits(fields[4]) || name.empty())
        return false;
    const char type = fields[0][0];
    if (type != '-' && type != 'd' && type != 'l')
        return false;
    if (type == 'l')
        name = name.substr(0, name.find(" -> "));
    entry = {name, type == 'd', std::stoull(fields[4])};
    return true;
}

// "01-31-24  09:15AM       <DIR>          name" or "01-31-24  09:15AM   1234 name".
bool ParseDosLine(const std::string& line, FtpEntry& entry) {
    std::string name;
    const std::vector<std::string> fields = Fields(line, 3, name);
    if (fields.size() < 3 || fields[0].size() != 8 || fields[0][2] != '-' || name.empty())
        return false;
    if (fields[2] == "<DIR>") {
        entry = {name, true, 0};
        return true;
    }
    if (!AllDigits(fields[2]))
        return false;
    entry = {name, false, std::stoull(fields[2])};
    return true;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

bool IsHiddenModelFolder(const std::string& name) {
    return name == "Bitmap" || name == "DiSEqC" || name == "Fonts" || name == "Sound";
}

} // namespace

std::vector<FtpEntry> ParseFtpListing(const std::string& listing) {
    std::vector<FtpEntry> entries;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos || line.rfind("total ", 0) == 0)
            continue;
        FtpEntry entry;
        if (!ParseUnixLine(line, entry) && !ParseDosLine(line, entry)) {
            WriteLog("Unreadable line in the server listing : " + line);
            continue;
        }
        if (entry.name == "." || entry.name == "..")
            continue;
        if (!IsPlainFileName(entry.name)) {
            WriteLog("Server entry left out, not a plain file name : " + entry.name);
            continue;
        }
        entries.push_back(entry);
    }
    return entries;
}

bool IsHdVideoFolder(const std::string& serverPath, bool hdModel) {
    if (!hdModel)
        return false;
    const size_t start = serverPath.find_first_not_of('/');
    if (start == std::string::npos)
        return false;
    const std::string first = serverPath.substr(start, serverPath.find('/', start) - start);
    return first.size() >= 5 && EqualsNoCase(first.substr(0, 5), "video");
}

const FtpEntry* FindVideoIndex(const std::vector<FtpEntry>& entries, const std::string& video) {
    for (const FtpEntry& entry : entries)
        if (!entry.isFolder && EqualsNoCase(entry.name, video + "i"))
            return &entry;
    return nullptr;
}

std::vector<FtpEntry> ShownEntries(const std::vector<FtpEntry>& entries, ServerListingRule rule,
                                   bool hdVideoFolder) {
    std::vector<FtpEntry> shown;
    for (const FtpEntry& entry : entries) {
        if (rule == ServerListingRule::ModelRoot) {
            if (!(entry.isFolder && IsHiddenModelFolder(entry.name)))
                shown.push_back(entry);
            continue;
        }
        if (entry.isFolder) {
            shown.push_back(entry);
            continue;
        }
        if (EndsWithNoCase(entry.name, ".bak"))
            continue;
        if (hdVideoFolder &&
            (EndsWithNoCase(entry.name, ".tsi") || FindVideoIndex(entries, entry.name) == nullptr))
            continue;
        shown.push_back(entry);
    }
    return shown;
}
