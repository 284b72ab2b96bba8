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

bool Holds(const std::string& reply, const char* word) {
    return reply.find(word) != std::string::npos;
}

// An error word keeps a reply from being used, a reply without any is used, an empty one is no
// connection, and only the first reply can ask for the new-user page.
void CheckDownloadVerdicts(const std::string& reply) {
    const DownloadReplyVerdict first = FirstDownloadReplyVerdict(reply);
    const DownloadReplyVerdict second = SecondDownloadReplyVerdict(reply);
    const bool errorWord = Holds(reply, "Error") || Holds(reply, "Myerror");
    const bool usable = !reply.empty() && !errorWord && !Holds(reply, "NewUser");
    FuzzCheck((first == DownloadReplyVerdict::Usable) == usable,
              "first download reply used against its words: " + reply);
    FuzzCheck((second == DownloadReplyVerdict::Usable) == (!reply.empty() && !errorWord),
              "second download reply used against its words: " + reply);
    FuzzCheck((first == DownloadReplyVerdict::NewUser) == (Holds(reply, "NewUser")),
              "the new-user page asked for against the reply: " + reply);
    FuzzCheck(second != DownloadReplyVerdict::NewUser, "a second reply asks for the new user");
    FuzzCheck(!reply.empty() || (first == DownloadReplyVerdict::NoConnection &&
                                 second == DownloadReplyVerdict::NoConnection),
              "an empty download reply that is no lost connection");
}

void CheckDownloadReply(const std::string& reply) {
    CheckDownloadVerdicts(reply);
    const std::string name = ArchiveFileName(ArchiveAddress(reply));
    if (!IsAcceptableArchiveName(name))
        return;
    FuzzCheck(IsOnePlainName(name), "an archive name that is no plain name: " + name);
    const std::filesystem::path folder = "/data/Firmware/VARDEX-II";
    const std::filesystem::path unpacked =
        std::filesystem::path(UnpackFolder((folder / name).string())).lexically_normal();
    FuzzCheck(unpacked.parent_path() == folder, "an archive unpacked outside its folder: " + name);
}

// Firmware is offered only by a reply that says "AVAILABLE", and never by one that says it is not.
void CheckAvailabilityReply(const std::string& reply) {
    const bool says = Holds(reply, "AVAILABLE");
    FuzzCheck(ReminderCheckVerdict(reply) != AvailabilityVerdict::Available ||
                  (says && reply != "NOTAVAILABLE"),
              "the reminder check offers firmware against the reply: " + reply);
    FuzzCheck(AutomaticCheckVerdict(reply) != AvailabilityVerdict::Available ||
                  (says && !Holds(reply, "NOTAVAILABLE") && !Holds(reply, "Myerror") &&
                   !Holds(reply, "ServerError")),
              "the automatic check offers firmware against the reply: " + reply);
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
