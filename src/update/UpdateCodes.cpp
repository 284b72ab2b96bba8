/*
 * Translates the link's answer words into update codes and those codes into what a window shows,
 * and cuts version texts out of answers. The functions share no changing state, so they can be
 * called in any order.
 */
#include "update/UpdateCodes.h"

#include <map>

int MapLinkResult(const std::string& answer) {
    if (answer == "NAK")
        return kUpdateNak;
    if (answer == "PROTXON")
        return kUpdateNoXon;
    if (answer == "PROTXFF")
        return kUpdateNoXoff;
    if (answer == "ReceiveError")
        return kUpdateReceiveFailed;
    // An empty answer and every unlisted word end here, so a new answer word needs its own test
    // above.
    return kUpdateLinkFailure;
}

bool IsFailedAnswer(const std::string& answer) {
    return answer.empty() || answer == "NAK" || answer == "PROTXFF" || answer == "PROTXON";
}

std::string TrimVersionText(const std::string& answer) {
    // "V01.20" gives "1.20"; an answer without a digit from 1 to 9, such as "000", gives an empty
    // text.
    size_t start = answer.find_first_of("123456789");
    return start == std::string::npos ? std::string() : answer.substr(start);
}

UpdateMessage MessageForUpdateCode(int code) {
    static const std::map<int, TextId> kTexts = {
        {kUpdateBadArgument, TextId::NoArgumentOrUnusableAnswer},
        {kUpdateNak, TextId::CommandRefusedNak},
        {kUpdateNoXoff, TextId::XoffNotReceived},
        {kUpdateNoXon, TextId::XonNotReceived},
        {kUpdateIniNotFound, TextId::IniFileNotFound},
        {kUpdateNoScriptInFolder, TextId::ProFileNotInPackage},
        {kUpdateScriptMissing, TextId::ProFileNamedInIniNotFound},
        {kUpdateNoImageName, TextId::NoImageFileForSendLine},
        {kUpdateModelNotSupported, TextId::ModelNotSupported},
        {kUpdateNoIniEntry, TextId::NotListedInIniFile},
        {kUpdateImageUnreadable, TextId::ImageFileCannotBeOpened},
        {kUpdateScriptUnreadable, TextId::ProFileCannotBeOpened},
        {kUpdateResourceMissing, TextId::ResourceFileToSendMissing},
        {kUpdateResourceFailed, TextId::SendingResourceFileFailed},
        {kUpdateDescriptionUnreadable, TextId::PackageIniFileCannotBeOpened},
        {kUpdateReceiveFailed, TextId::ReceivingFilesFailed}};
    // Tested before the table, which lists neither code: they would otherwise be shown as unknown
    // errors.
    if (code == kUpdateOk || code == kUpdateAborted)
        return {.showBox = false};
    auto found = kTexts.find(code);
    // Only the flag is set; the defaults of UpdateMessage supply the box and its
    // UnknownUpdateError text. kUpdateLinkFailure, for one, takes this way.
    if (found == kTexts.end())
        return {.unknownCode = true};
    return {.languageText = found->second};
}
