#pragma once
// Pure rules about the update server's replies, addresses and the firmware folders. Reply tests
// are case-sensitive "contains" tests taken in the order given here.
#include "core/EquipmentFamily.h"
#include "core/ReminderStore.h"

#include <string>
#include <string_view>
#include <vector>

// The availability reply (servlet "5") as the reminder checks read it: Available when it contains
// "AVAILABLE" and is not exactly "NOTAVAILABLE"; then "ServerError", "Myerror"; UpToDate for
// "NOTAVAILABLE" anywhere or an empty reply; anything else is Unexpected.
enum class AvailabilityVerdict { Available, ServerError, ServerProblem, UpToDate, Unexpected };
AvailabilityVerdict ReminderCheckVerdict(const std::string& reply);
// As the automatic-update check reads it: "ServerError", "Myerror", then "NOTAVAILABLE" or empty
// (UpToDate), then no "AVAILABLE" (Unexpected), else Available.
AvailabilityVerdict AutomaticCheckVerdict(const std::string& reply);

// The download reply (servlet "1", or "2" after "NewUser"), trimmed and without line breaks.
enum class DownloadReplyVerdict { NoConnection, NewUser, ServerProblem, ServerError, Usable };
// First reply: empty, "NewUser", "Myerror", "ServerError", "Error", else Usable.
DownloadReplyVerdict FirstDownloadReplyVerdict(const std::string& reply);
// The reply after "NewUser": empty or "ServerError" (NoConnection), "Myerror" or "Error"
// (ServerProblem), else Usable.
DownloadReplyVerdict SecondDownloadReplyVerdict(const std::string& reply);

// The program-version reply names a new version when it holds neither "Myerror" nor "java" and
// is neither exactly "ServerError" nor empty; it is an offer only when it is also an http(s)
// address (it is the installer's address).
bool NamesNewProgramVersion(const std::string& reply);
bool IsProgramVersionOffer(const std::string& reply);

// Client.xml "Rem_Date" ("dd-mm-yyyy", read by ParseReminderDate) is due when the stored date is
// today or earlier; an empty or unreadable date is always due.
bool IsProgramOfferDue(const std::string& remDate, const ReminderDate& today);

// Runs of "<" and ">" separate fields; empty fields are skipped; at most maxFields are read.
std::vector<std::string> SplitReplyFields(std::string_view text, size_t maxFields);

// The text of the window "Automatic" when shown: g_strActionWord must begin with "Velmora" (the
// automatic check) or "Manual" (the manual and PRO-file checks); the reply after that prefix,
// without line breaks, is read from after its first capital "E" (of "AVAILABLE") as up to three
// fields: features, version. Anything else gives empty fields.
struct AvailableFirmware {
    std::string features;
    std::string version;
};
AvailableFirmware ParseShownReply(const std::string& actionWord);

// The "NewUser" page: the reply's text after its first blank, trimmed, then "&lang=", the
// language and ".txt". Opened only when IsHttpAddress (HttpClient.h) holds for it.
std::string NewUserPageAddress(const std::string& reply, const std::string& language);

// The archive address of a usable download reply: its first field.
std::string ArchiveAddress(const std::string& reply);
// The text after the last "/" of the address, trimmed.
std::string ArchiveFileName(const std::string& address);
// One plain file name ending in ".zip" (any case) with a plain name before it: no "/" or "\",
// no control character, neither the name nor the name before ".zip" "." or "..". Anything else
// gets text 346 before any download.
bool IsAcceptableArchiveName(const std::string& name);
// The folder the archive is unpacked into and the package folder handed to the update engine:
// the archive path without its ".zip". An archive whose name before ".zip" is no plain name
// ("..zip", "...zip") keeps its own path, which no folder can take, so it is never unpacked
// into the folder it lies in or above it.
std::string UnpackFolder(const std::string& archivePath);

// <userFolder>/Firmware/<family folder>; empty for any other family.
std::string FirmwareFolderFor(const std::string& userFolder, int familyId);
