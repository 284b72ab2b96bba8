/*
 * Turns the result code of an update run into what the update window that ran it does next. A code
 * picks a row of one constant table, the window picks a column of that row, and the action found
 * there says which box to show, what to log and whether to hand back. Two helpers then work out
 * the error box's text and the day-log line from that action. Actions are handed out as references
 * into the table, so callers neither build nor free them.
 */
#include "update/UpdateResults.h"

#include "update/UpdateCodes.h"

#include <algorithm>

namespace {

constexpr ResultFollow kStay = ResultFollow::Stay;
constexpr ResultFollow kReturn = ResultFollow::ReturnAndRedetect;

// Sets no log text and no subject, so ResultLogLine gives an empty string for such an action.
ResultAction Message(ResultFollow follow) {
    return {.box = ResultBox::CodeMessage, .follow = follow};
}

// Leaves text unset, so ResultText still asks MessageForUpdateCode with the unlisted code itself;
// only the log line is fixed here.
ResultAction Unknown(const char* logLine) {
    return {.box = ResultBox::CodeMessage, .logLine = logLine, .follow = kReturn};
}

// RowFor takes the first row that names a code and falls back to the last one, so the row with
// empty codes must stay at the end, and a code named twice would only ever use its first row.
// Entries without field names fill ResultAction in its declared order: box, logLine, withVersion,
// follow, dropReminder, logTail, text. Fields left out keep the struct's defaults: an action that
// sets only box still returns and re-detects, and one that sets only text still shows the error
// box.
const std::vector<ResultRow> kRows = {
    {.codes = {kUpdateOk},
     .automatic = {ResultBox::Success, "Automatic Update successfully completed to the version : ",
                   true, kReturn, true},
     .manual = {ResultBox::Success, "Manual Update successfully completed to the version : ", true,
                kReturn, true},
     .profile = {ResultBox::Success, "", true, kReturn, false,
                 " patch file successfully executed "},
     .boot = {ResultBox::Success, "BOOT mode update successfully completed", false, kReturn}},
    {.codes = {kUpdateAborted},
     .automatic = {ResultBox::None,
                   "Automatic Update process aborted due to user interruption for the version : ",
                   true, kReturn},
     .manual = {ResultBox::None,
                "Manual Update process aborted due to user interruption for the version :", true,
                kReturn},
     .profile = {ResultBox::None,
                 "PRO file Update process aborted due to user interruption for the ", true, kReturn,
                 false, " patch file"},
     .boot = {ResultBox::None, "BOOT mode update process aborted due to user interruption", false,
              kReturn}},
    {.codes = {kUpdateOtherInstrument},
     .automatic = {.box = ResultBox::None},
     .manual = {.box = ResultBox::None},
     .profile = {.box = ResultBox::None},
     .boot = {.box = ResultBox::None}},
    {.codes = {kUpdateBadArgument},
     .automatic = Message(kReturn),
     .manual = Message(kReturn),
     .profile = Message(kReturn),
     .boot = {.text = TextId::ResourceFileToSendMissing}},
    {.codes = {kUpdateNak, kUpdateNoXoff, kUpdateNoXon},
     .automatic = Message(kReturn),
     .manual = Message(kReturn),
     .profile = Message(kReturn),
     .boot = Message(kReturn)},
    {.codes = {kUpdateIniNotFound, kUpdateScriptMissing, kUpdateNoImageName,
               kUpdateModelNotSupported, kUpdateNoIniEntry, kUpdateImageUnreadable,
               kUpdateDescriptionUnreadable},
     .automatic = Message(kStay),
     .manual = Message(kStay),
     .profile = Message(kReturn),
     .boot = Message(ResultFollow::Return)},
    {.codes = {kUpdateNoScriptInFolder},
     .automatic = Message(kStay),
     .manual = Message(kStay),
     .profile = Message(kStay),
     .boot = Message(ResultFollow::Return)},
    {.codes = {kUpdateScriptUnreadable},
     .automatic = Message(kStay),
     .manual = Message(kReturn),
     .profile = Message(kReturn),
     .boot = Message(ResultFollow::Return)},
    {.codes = {kUpdateResourceMissing},
     .automatic = Message(ResultFollow::StayAndRedetect),
     .manual = Message(kReturn),
     .profile = Message(kReturn),
     .boot = Message(ResultFollow::Return)},
    {.codes = {kUpdateResourceFailed},
     .automatic = Message(ResultFollow::StayAndRedetect),
     .manual = Message(kReturn),
     .profile = Message(kReturn),
     .boot = {ResultBox::CodeMessage, "Unknown error found while updating", false, kReturn, false,
              "", TextId::UnknownUpdateError}},
    {.codes = {kUpdateReceiveFailed},
     .automatic = {.box = ResultBox::CodeMessageLate},
     .manual = {.box = ResultBox::CodeMessageLate},
     .profile = {.box = ResultBox::CodeMessageLate},
     .boot = {.box = ResultBox::CodeMessageLate}},
    {.codes = {},
     .automatic = Unknown("Unknown error found while updating"),
     .manual = Unknown("Unknown error found when updating"),
     .profile = Unknown("Unknown error found while updating"),
     .boot = Unknown("Unknown error found while updating")},
};

const ResultRow& RowFor(int code) {
    for (const ResultRow& row : kRows)
        if (std::ranges::find(row.codes, code) != row.codes.end())
            return row;
    // The catch-all's empty code list can never match in the loop, so an unlisted code arrives
    // here.
    return kRows.back();
}

} // namespace

const std::vector<ResultRow>& UpdateResultRows() {
    return kRows;
}

const ResultAction& ResultActionFor(UpdatePage page, int code) {
    const ResultRow& row = RowFor(code);
    switch (page) {
    case UpdatePage::Automatic:
        return row.automatic;
    case UpdatePage::Manual:
        return row.manual;
    case UpdatePage::Profile:
        return row.profile;
    case UpdatePage::Bootmode:
        return row.boot;
    }
    // Reached only by a page value that no case names; without it the function would end without a
    // reference to return.
    return row.automatic;
}

// A text named by the action wins over the code's own, though the code's message is looked up in
// both cases, because value_or evaluates its argument first.
TextId ResultText(const ResultAction& action, int code) {
    return action.text.value_or(MessageForUpdateCode(code).languageText);
}

std::string ResultLogLine(const ResultAction& action, const std::string& subject) {
    if (action.logLine.empty() && action.logTail.empty() && !action.withVersion)
        return {};
    // With the subject "abc", the Profile success action has an empty logLine and gives "abc patch
    // file successfully executed ".
    return action.logLine + (action.withVersion ? subject : std::string()) + action.logTail;
}
