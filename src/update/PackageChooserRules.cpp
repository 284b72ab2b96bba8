/*
 * Turns the server's list reply into file names fit for saving, and builds archive addresses from
 * the settings and a name.
 */
#include "update/PackageChooserRules.h"

#include "core/FileNames.h"
#include "core/PercentEncoding.h"
#include "core/Settings.h"

#include <cstdlib>

namespace {

// A set of single characters, not one mark: any run of them separates names.
constexpr std::string_view kListDelimiters = "<*>";

} // namespace

std::vector<std::string> SplitFileList(std::string_view reply) {
    std::vector<std::string> names;
    size_t position = 0;
    while (position < reply.size()) {
        const size_t start = reply.find_first_not_of(kListDelimiters, position);
        if (start == std::string_view::npos)
            break;
        // Without a further delimiter find_first_of gives npos, and min turns that into the end of
        // the reply. "<a.zip*>b.zip" gives "a.zip" and "b.zip".
        const size_t end = std::min(reply.find_first_of(kListDelimiters, start), reply.size());
        names.emplace_back(reply.substr(start, end - start));
        position = end;
    }
    return names;
}

FileListNames ListableNames(const std::vector<std::string>& names) {
    FileListNames result;
    for (const std::string& name : names)
        (IsPlainFileName(name) ? result.listed : result.refused).push_back(name);
    return result;
}

std::string ArchiveAddressFor(const ArchiveServer& server, const std::string& name) {
    // Only the name is encoded; root and folder go in as configured, so their slashes and scheme
    // stay intact.
    return server.root + server.folder + PercentEncode(name);
}

ArchiveServer ConfiguredArchiveServer() {
    ArchiveServer server{GetServerSetting("14") + GetServerSetting("8"),
                         GetServerSetting("9") + GetServerSetting("10")};
    // A variable that is set but empty is ignored and the configured root stays.
    if (const char* root = std::getenv("VELMORA3_SERVER"); root && *root)
        server.root = root;
    return server;
}
