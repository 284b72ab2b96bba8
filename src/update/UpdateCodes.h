#pragma once
// The update result codes that every part of the update engine returns, and their messages.
#include "core/TextIds.h"

#include <string>

inline constexpr int kUpdateLinkFailure = 0;
inline constexpr int kUpdateImageNotAcknowledged = 2;
inline constexpr int kUpdateBadArgument = 4;
inline constexpr int kUpdateNak = 5;
inline constexpr int kUpdateNoXoff = 6;
inline constexpr int kUpdateNoXon = 7;
inline constexpr int kUpdateOk = 9;
inline constexpr int kUpdateAborted = 10;
// Another instrument answers than the one detected: nothing was sent, the box is shown already.
inline constexpr int kUpdateOtherInstrument = 12;
inline constexpr int kUpdateIniNotFound = 111;
inline constexpr int kUpdateNoScriptInFolder = 112;
inline constexpr int kUpdateScriptMissing = 115;
inline constexpr int kUpdateNoImageName = 116;
inline constexpr int kUpdateModelNotSupported = 243;
inline constexpr int kUpdateNoIniEntry = 280;
inline constexpr int kUpdateImageUnreadable = 283;
inline constexpr int kUpdateScriptUnreadable = 284;
inline constexpr int kUpdateResourceMissing = 285;
inline constexpr int kUpdateResourceFailed = 286;
// A package whose description names the model but gives it no usable section.
inline constexpr int kUpdatePackageIncomplete = 347;
inline constexpr int kUpdateDescriptionUnreadable = 450;
inline constexpr int kUpdateReceiveFailed = 473;
inline constexpr int kUpdateNoPage = -1;

// Link answer words to codes: "" 0, "NAK" 5, "PROTXON" 7, "PROTXFF" 6, "ReceiveError" 473,
// anything else 0.
int MapLinkResult(const std::string& answer);

// True for the answers after which a version query or ASK stops the script.
bool IsFailedAnswer(const std::string& answer);

// The answer from its first digit 1 to 9 to its end (a leading "0" is skipped with the rest).
std::string TrimVersionText(const std::string& answer);

// How a window reports a code: the language text of its error box, or none for success and
// abort. Codes outside the common table show UnknownUpdateError and write "Unknown error found
// while updating".
struct UpdateMessage {
    bool showBox = true;
    TextId languageText = TextId::UnknownUpdateError;
    bool unknownCode = false;
};
UpdateMessage MessageForUpdateCode(int code);
