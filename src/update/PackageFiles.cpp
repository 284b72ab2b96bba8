#include "update/PackageFiles.h"

#include "core/FileNames.h"
#include "core/FolderFiles.h"
#include "core/RegularFile.h"
#include "core/TextCodec.h"
#include "core/WholeFileRead.h"
#include "update/ScriptText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

// Opening a FIFO would wait for a writer for ever: only a regular file is read. errno says why
// another is not, as a failed open would.
bool IsRegularFileToRead(const std::string& path) {
    errno = RegularFileError(path);
    return errno == 0;
}

} // namespace

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
    const WholeFileRead file = ReadWholeFile(path, kPackageTextMaxBytes);
    if (!file.failure.empty()) {
        errno = file.error;
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string_view rest = file.bytes;
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return lines;
}

std::optional<std::vector<std::string>> ReadPackageTextLines(const std::string& path) {
    auto lines = ReadTextLines(path);
    if (lines)
        for (std::string& line : *lines)
            line = Cp1252ToUtf8(line);
    return lines;
}

// Counted in blocks: a file without line ends is never held whole.
std::optional<int> CountTextLines(const std::string& path) {
    if (!IsRegularFileToRead(path))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    int count = 0;
    bool openLine = false;
    char block[65536];
    while (file.read(block, sizeof block) || file.gcount() > 0) {
        const std::string_view bytes(block, static_cast<size_t>(file.gcount()));
        count += static_cast<int>(std::ranges::count(bytes, '\n'));
        openLine = bytes.back() != '\n';
    }
    return count + (openLine ? 1 : 0);
}

std::string SystemErrorText() {
    int error = errno ? errno : ENOENT;
    return std::strerror(error);
}
