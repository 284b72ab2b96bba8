// The update server's replies as the servlet checks and the package chooser read them. Whatever
// the server says, every name taken from a reply that may become a local path is one plain name
// (the archive inside the firmware folder, the chooser's listed files), every address offered is
// http(s), and a name percent-encoded for a URL decodes back to itself.
#include "FuzzInput.h"
#include "core/AppFlags.h"
#include "core/PercentEncoding.h"
#include "update/PackageChooserRules.h"
#include "update/ServerRules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace {

int HexValue(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
}

// The segment's characters with every %XX turned back into its byte; nothing when a character
// other than the unreserved ones stands outside an escape.
std::optional<std::string> PercentDecoded(const std::string& segment) {
    std::string decoded;
    for (size_t i = 0; i < segment.size(); ++i) {
        const auto c = static_cast<unsigned char>(segment[i]);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            decoded += segment[i];
        } else if (c == '%' && i + 2 < segment.size() &&
                   std::isxdigit(static_cast<unsigned char>(segment[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(segment[i + 2]))) {
            decoded += static_cast<char>(HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return decoded;
}

void CheckChooserList(const std::string& reply) {
    const std::vector<std::string> names = SplitFileList(reply);
    for (const std::string& name : names)
        FuzzCheck(!name.empty() && name.find_first_of("<*>") == std::string::npos,
                  "a listed name holds a separator: " + name);
    const FileListNames sorted = ListableNames(names);
    FuzzCheck(sorted.listed.size() + sorted.refused.size() == names.size(),
              "every name is listed or refused");
    for (const std::string& name : sorted.listed) {
        FuzzCheck(IsOnePlainName(name), "a listed name that is no plain name: " + name);
        FuzzCheck(PercentDecoded(PercentEncode(name)) == name,
                  "an encoded name that does not decode back: " + name);
    }
}

void CheckDownloadReply(const std::string& reply) {
    FirstDownloadReplyVerdict(reply);
    SecondDownloadReplyVerdict(reply);
    const std::string name = ArchiveFileName(ArchiveAddress(reply));
    if (!IsAcceptableArchiveName(name))
        return;
    FuzzCheck(IsOnePlainName(name), "an archive name that is no plain name: " + name);
    const std::filesystem::path folder = "/data/Firmware/VARDEX-II";
    const std::filesystem::path unpacked =
        std::filesystem::path(UnpackFolder((folder / name).string())).lexically_normal();
    FuzzCheck(unpacked.parent_path() == folder, "an archive unpacked outside its folder: " + name);
}

void CheckAvailabilityReply(const std::string& reply) {
    ReminderCheckVerdict(reply);
    AutomaticCheckVerdict(reply);
    for (const std::string& field : SplitReplyFields(reply, 3))
        FuzzCheck(!field.empty() && field.find_first_of("<>") == std::string::npos,
                  "a reply field holds a separator: " + field);
    g_strActionWord.Set("Velmora" + reply);
    ParseShownReply(g_strActionWord.Get());
    FuzzCheck(NewUserPageAddress(reply, "English").ends_with("&lang=English.txt"),
              "the page address loses its language");
}

void CheckProgramReply(const std::string& reply) {
    if (!IsProgramVersionOffer(reply))
        return;
    FuzzCheck(NamesNewProgramVersion(reply), "an offer that names no new version");
    std::string scheme = reply.substr(0, reply.find("://") + 3);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    FuzzCheck(scheme == "http://" || scheme == "https://",
              "an offer that is no http(s) address: " + reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(FuzzText(data, size));
    CheckChooserList(reply);
    CheckDownloadReply(reply);
    CheckAvailabilityReply(reply);
    CheckProgramReply(reply);
    return 0;
}
