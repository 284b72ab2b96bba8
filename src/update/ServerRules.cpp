/*
 * Decides what the server's replies mean, without contacting the server itself. The verdict
 * functions look for marker words, and the other functions cut addresses, names, features and
 * versions out of the text. The words overlap: "NOTAVAILABLE" contains "AVAILABLE", and
 * "ServerError" contains "Error", so the order of the tests is part of each rule. The archive
 * helpers lead from a reply to an address, from there to a file name, and from an archive path to
 * its unpack folder.
 */
#include "update/ServerRules.h"

#include "core/FileNames.h"
#include "core/Numbers.h"
#include "update/HttpClient.h"

#include <algorithm>
#include <cctype>

namespace {

bool Contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

bool EndsWithZip(std::string_view name) {
    constexpr std::string_view kZip = ".zip";
    // A bare ".zip" has no stem and is refused. The test also keeps the subtraction below from
    // wrapping on shorter names.
    if (name.size() <= kZip.size())
        return false;
    const std::string_view tail = name.substr(name.size() - kZip.size());
    return std::equal(tail.begin(), tail.end(), kZip.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

std::string WithoutLineBreaks(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// Availability is tested before the error words, so a reply holding both "AVAILABLE" and "Myerror"
// is Available here, while AutomaticCheckVerdict calls it ServerProblem. An empty reply counts as
// up to date in both.
AvailabilityVerdict ReminderCheckVerdict(const std::string& reply) {
    if (Contains(reply, "AVAILABLE") && reply != "NOTAVAILABLE")
        return AvailabilityVerdict::Available;
    if (Contains(reply, "ServerError"))
        return AvailabilityVerdict::ServerError;
    if (Contains(reply, "Myerror"))
        return AvailabilityVerdict::ServerProblem;
    if (Contains(reply, "NOTAVAILABLE") || reply.empty())
        return AvailabilityVerdict::UpToDate;
    return AvailabilityVerdict::Unexpected;
}

AvailabilityVerdict AutomaticCheckVerdict(const std::string& reply) {
    if (Contains(reply, "ServerError"))
        return AvailabilityVerdict::ServerError;
    if (Contains(reply, "Myerror"))
        return AvailabilityVerdict::ServerProblem;
    if (Contains(reply, "NOTAVAILABLE") || reply.empty())
        return AvailabilityVerdict::UpToDate;
    // "NOTAVAILABLE" has been dealt with above, so a match here is a real offer; with the two
    // tests swapped, an up-to-date reply would pass for one.
    if (!Contains(reply, "AVAILABLE"))
        return AvailabilityVerdict::Unexpected;
    return AvailabilityVerdict::Available;
}

DownloadReplyVerdict FirstDownloadReplyVerdict(const std::string& reply) {
    // Here an empty reply means no connection, unlike in the availability checks, where it means
    // up to date.
    if (reply.empty())
        return DownloadReplyVerdict::NoConnection;
    if (Contains(reply, "NewUser"))
        return DownloadReplyVerdict::NewUser;
    if (Contains(reply, "Myerror"))
        return DownloadReplyVerdict::ServerProblem;
    // Has to come before the plain "Error" test, which would also match and report ServerProblem.
    if (Contains(reply, "ServerError"))
        return DownloadReplyVerdict::ServerError;
    if (Contains(reply, "Error"))
        return DownloadReplyVerdict::ServerProblem;
    return DownloadReplyVerdict::Usable;
}

DownloadReplyVerdict SecondDownloadReplyVerdict(const std::string& reply) {
    // For the second reply "ServerError" shares the NoConnection verdict with an empty text, and
    // "NewUser" has no verdict of its own.
    if (reply.empty() || Contains(reply, "ServerError"))
        return DownloadReplyVerdict::NoConnection;
    if (Contains(reply, "Myerror") || Contains(reply, "Error"))
        return DownloadReplyVerdict::ServerProblem;
    return DownloadReplyVerdict::Usable;
}

// Works by exclusion: text without an error mark passes whatever it says. IsProgramVersionOffer
// therefore adds the address test.
bool NamesNewProgramVersion(const std::string& reply) {
    return !Contains(reply, "Myerror") && !Contains(reply, "java") && reply != "ServerError" &&
           !reply.empty();
}

bool IsProgramVersionOffer(const std::string& reply) {
    return NamesNewProgramVersion(reply) && IsHttpAddress(reply);
}

bool IsProgramOfferDue(const std::string& remDate, const ReminderDate& today) {
    return IsReminderDue(ParseReminderDate(remDate), today);
}

std::vector<std::string> SplitReplyFields(std::string_view text, size_t maxFields) {
    std::vector<std::string> fields;
    size_t position = 0;
    while (fields.size() < maxFields && position < text.size()) {
        // A run of brackets acts as one separator, so "<a><><b>" gives "a" and "b"; an empty field
        // vanishes and later ones move up.
        const size_t start = text.find_first_not_of("<>", position);
        if (start == std::string_view::npos)
            break;
        // Text after the last bracket has no closing one; npos is then cut to the text's size,
        // which also ends the loop.
        const size_t end = std::min(text.find_first_of("<>", start), text.size());
        fields.emplace_back(text.substr(start, end - start));
        position = end;
    }
    return fields;
}

AvailableFirmware ParseShownReply(const std::string& actionWord) {
    std::string reply;
    // The cut lengths 7 and 6 are those of the two prefixes. With another action word reply stays
    // empty, and so does the result.
    if (StartsWith(actionWord, "Velmora"))
        reply = actionWord.substr(7);
    else if (StartsWith(actionWord, "Manual"))
        reply = actionWord.substr(6);
    reply = WithoutLineBreaks(std::move(reply));
    // The first 'E' of a reply starting with "AVAILABLE" is that word's last letter.
    // "VelmoraAVAILABLE<new filter><1.24>" therefore gives features "new filter" and version
    // "1.24".
    const size_t e = reply.find('E');
    if (e == std::string::npos)
        return {};
    const std::vector<std::string> fields =
        SplitReplyFields(std::string_view(reply).substr(e + 1), 3);
    AvailableFirmware firmware;
    if (!fields.empty())
        firmware.features = fields[0];
    if (fields.size() > 1)
        firmware.version = fields[1];
    return firmware;
}

std::string NewUserPageAddress(const std::string& reply, const std::string& language) {
    // The page is what follows the first blank: "NewUser PAGE" with language "English" gives
    // "PAGE&lang=English.txt". Without a blank only the language part is returned.
    const size_t blank = reply.find(' ');
    const std::string page = blank == std::string::npos
                                 ? std::string()
                                 : std::string(TrimWhitespace(reply.substr(blank + 1)));
    return page + "&lang=" + language + ".txt";
}

std::string ArchiveAddress(const std::string& reply) {
    const std::vector<std::string> fields = SplitReplyFields(reply, 5);
    return fields.empty() ? std::string() : fields.front();
}

std::string ArchiveFileName(const std::string& address) {
    const size_t slash = address.rfind('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(address)
                                      : std::string_view(address).substr(slash + 1);
    return std::string(TrimWhitespace(name));
}

// The archive's name without ".zip", which names its unpack folder.
std::string_view ArchiveStem(std::string_view name) {
    // Cuts four characters without looking at them, so callers must have passed the name through
    // EndsWithZip first.
    return name.substr(0, name.size() - 4);
}

bool IsAcceptableArchiveName(const std::string& name) {
    // The order matters, as the stem may be taken only after the ending is confirmed. The stem is
    // tested separately because it becomes a folder name: "...zip" would leave "..".
    return IsPlainFileName(name) && EndsWithZip(name) && IsPlainFileName(ArchiveStem(name));
}

std::string UnpackFolder(const std::string& archivePath) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
    // name.
    const std::string_view name = std::string_view(archivePath).substr(archivePath.rfind('/') + 1);
    // The path comes back unchanged when no folder name can be made from it, so a result equal to
    // the input means there is no unpack folder.
    if (!EndsWithZip(name) || !IsPlainFileName(ArchiveStem(name)))
        return archivePath;
    return archivePath.substr(0, archivePath.size() - 4);
}

std::string FirmwareFolderFor(const std::string& userFolder, int familyId) {
    const std::string family = FamilyFolderName(familyId);
    // A family without a folder name gives an empty text instead of the bare "/Firmware/" folder
    // shared by the families.
    return family.empty() ? std::string() : userFolder + "/Firmware/" + family;
}
