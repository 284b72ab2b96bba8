/*
 * Lists folders and finds files in them without regard to case. FindFileInFolder tries the exact
 * path first and only then walks the list from SortedFolderEntries, so its choice among several
 * spellings does not depend on the order in which the system lists them. Nothing is cached: each
 * call reads the disk again.
 */
#include "core/FolderFiles.h"

#include "core/FileNames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Works byte by byte; the lambda takes unsigned char because toupper is undefined for negative
// values.
std::string UpperAsciiText(const std::string& text) {
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

} // namespace

std::vector<std::string> SortedFolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    // With an error code instead of exceptions, an unreadable folder gives an empty list, and an
    // error on the way keeps the names read so far.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    // Name order without regard to case; names that differ only in case keep their byte order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string upperA = UpperAsciiText(a);
        const std::string upperB = UpperAsciiText(b);
        // "a.txt" and "A.TXT" tie in upper case, so the byte comparison puts "A.TXT" first.
        return upperA != upperB ? upperA < upperB : a < b;
    });
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder leaves the name relative to the current directory; adding a "/" would point
    // it at the root.
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::optional<std::string> FindFileInFolder(const std::string& folder, const std::string& name) {
    // This comes before any path is built, so a name such as "../x" cannot lead out of the folder.
    if (!IsPlainFileName(name))
        return std::nullopt;
    std::error_code error;
    std::string exact = JoinPath(folder, name);
    if (fs::is_regular_file(exact, error))
        return exact;
    const std::string wanted = UpperAsciiText(name);
    // The first match in sorted order wins: "data.xml" finds "DATA.xml" before "Data.xml". A
    // subfolder whose name matches is passed over and the search goes on.
    for (const std::string& entry : SortedFolderEntries(folder)) {
        std::string path = JoinPath(folder, entry);
        if (UpperAsciiText(entry) == wanted && fs::is_regular_file(path, error))
            return path;
    }
    return std::nullopt;
}
