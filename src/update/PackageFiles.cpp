#include "update/PackageFiles.h"

#include "core/FileNames.h"
#include "core/TextCodec.h"
#include "update/ScriptText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::vector<std::string> SortedFolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    // The order of a Windows listing: without regard to case; names that differ only in case
    // keep their byte order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string upperA = ToUpperText(a);
        const std::string upperB = ToUpperText(b);
        return upperA != upperB ? upperA < upperB : a < b;
    });
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::optional<std::string> FindFileInFolder(const std::string& folder, const std::string& name) {
    if (!IsPlainFileName(name))
        return std::nullopt;
    std::error_code error;
    std::string exact = JoinPath(folder, name);
    if (fs::is_regular_file(exact, error))
        return exact;
    std::string wanted = ToUpperText(name);
    for (const std::string& entry : SortedFolderEntries(folder)) {
        std::string path = JoinPath(folder, entry);
        if (ToUpperText(entry) == wanted && fs::is_regular_file(path, error))
            return path;
    }
    return std::nullopt;
}

namespace {

template <typename LineHandler> bool ForEachLine(const std::string& path, LineHandler handle) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        errno = EISDIR;
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        handle(line);
    }
    return true;
}

} // namespace

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
    std::vector<std::string> lines;
    if (!ForEachLine(path, [&](const std::string& line) { lines.push_back(line); }))
        return std::nullopt;
    return lines;
}

std::optional<std::vector<std::string>> ReadPackageTextLines(const std::string& path) {
    auto lines = ReadTextLines(path);
    if (lines)
        for (std::string& line : *lines)
            line = Cp1252ToUtf8(line);
    return lines;
}

std::optional<int> CountTextLines(const std::string& path) {
    int count = 0;
    if (!ForEachLine(path, [&](const std::string&) { ++count; }))
        return std::nullopt;
    return count;
}

std::string SystemErrorText() {
    int error = errno ? errno : ENOENT;
    return std::strerror(error);
}
