// What each update window does with each result code of a run.
#include "update/UpdateResults.h"
#include "update/UpdateCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// Short names that keep the table rows readable. kReturn and kBack both leave the window, but only
// kBack also detects the instrument again.
constexpr ResultFollow kStay = ResultFollow::Stay;
constexpr ResultFollow kStayRedetect = ResultFollow::StayAndRedetect;
constexpr ResultFollow kReturn = ResultFollow::Return;
constexpr ResultFollow kBack = ResultFollow::ReturnAndRedetect;

// What one window should do with one code. Fields are filled by position in the table, so their
// order here must not change without changing the rows.
struct Expected {
    ResultBox box;
    // This is not the result code itself: code 283 expects text 182, and code 4 expects 12, or 184
    // in the boot window.
    int text; // language text of the error box; 0 when none is shown
    // Compared in full after "V" has been put in as the subject; empty when the code logs nothing.
    std::string logLine;
    ResultFollow follow;
    // Last and defaulted, so rows can leave it out. Only a successful automatic or manual update
    // sets it.
    bool dropReminder = false;
};

// The four windows in the order in which the rows list them. Swapping two members would still
// compile, as they share a type, but would test the wrong window.
struct ResultCase {
    int code;
    Expected automatic, manual, profile, boot;
};

// The common case of an error box without a log line. For example, Box(182, kStay) expects text
// 182 and a window that stays open.
Expected Box(int text, ResultFollow follow) {
    return {ResultBox::CodeMessage, text, "", follow};
}

// The reaction to a code with no meaning of its own: text 347, a log line and a return with a new
// detection. Only the log line varies, because the manual window words it differently.
Expected Unknown(const char* line) {
    return {ResultBox::CodeMessage, 347, line, kBack};
}

// Shared by the automatic, profile and boot columns; the manual one says "when" instead of
// "while". The boot window also uses it for 286, which the other windows report with text 185.
const char* const kWhile = "Unknown error found while updating";

// The subject is "V" (version, or the script's name in the PRO-file window).
const ResultCase kCases[] = {
    {kUpdateOk,
     {ResultBox::Success, 0, "Automatic Update successfully completed to the version : V", kBack,
      true},
     {ResultBox::Success, 0, "Manual Update successfully completed to the version : V", kBack,
      true},
     {ResultBox::Success, 0, "V patch file successfully executed ", kBack},
     {ResultBox::Success, 0, "BOOT mode update successfully completed", kBack}},
    {kUpdateAborted,
     {ResultBox::None, 0,
      "Automatic Update process aborted due to user interruption for the version : V", kBack},
     {ResultBox::None, 0,
      "Manual Update process aborted due to user interruption for the version :V", kBack},
     {ResultBox::None, 0,
      "PRO file Update process aborted due to user interruption for the V patch file", kBack},
     {ResultBox::None, 0, "BOOT mode update process aborted due to user interruption", kBack}},
    {4, Box(12, kBack), Box(12, kBack), Box(12, kBack), Box(184, kBack)},
    {5, Box(3, kBack), Box(3, kBack), Box(3, kBack), Box(3, kBack)},
    {6, Box(2, kBack), Box(2, kBack), Box(2, kBack), Box(2, kBack)},
    {7, Box(1, kBack), Box(1, kBack), Box(1, kBack), Box(1, kBack)},
    {111, Box(10, kStay), Box(10, kStay), Box(10, kBack), Box(10, kReturn)},
    {112, Box(11, kStay), Box(11, kStay), Box(11, kStay), Box(11, kReturn)},
    {115, Box(14, kStay), Box(14, kStay), Box(14, kBack), Box(14, kReturn)},
    {116, Box(15, kStay), Box(15, kStay), Box(15, kBack), Box(15, kReturn)},
    {243, Box(142, kStay), Box(142, kStay), Box(142, kBack), Box(142, kReturn)},
    {280, Box(179, kStay), Box(179, kStay), Box(179, kBack), Box(179, kReturn)},
    {283, Box(182, kStay), Box(182, kStay), Box(182, kBack), Box(182, kReturn)},
    {450, Box(349, kStay), Box(349, kStay), Box(349, kBack), Box(349, kReturn)},
    {284, Box(183, kStay), Box(183, kBack), Box(183, kBack), Box(183, kReturn)},
    {285, Box(184, kStayRedetect), Box(184, kBack), Box(184, kBack), Box(184, kReturn)},
    {286,
     Box(185, kStayRedetect),
     Box(185, kBack),
     Box(185, kBack),
     {ResultBox::CodeMessage, 347, kWhile, kBack}},
    {473,
     {ResultBox::CodeMessageLate, 63, "", kBack},
     {ResultBox::CodeMessageLate, 63, "", kBack},
     {ResultBox::CodeMessageLate, 63, "", kBack},
     {ResultBox::CodeMessageLate, 63, "", kBack}},
    {0, Unknown(kWhile), Unknown("Unknown error found when updating"), Unknown(kWhile),
     Unknown(kWhile)},
    {347, Unknown(kWhile), Unknown("Unknown error found when updating"), Unknown(kWhile),
     Unknown(kWhile)},
};

// Looks up the action for a page and code and compares it field by field. EXPECT is used
// throughout, so one wrong field does not hide the others.
void ExpectAction(UpdatePage page, int code, const Expected& expected) {
    const ResultAction& action = ResultActionFor(page, code);
    EXPECT_EQ(action.box, expected.box);
    const bool errorBox =
        action.box == ResultBox::CodeMessage || action.box == ResultBox::CodeMessageLate;
    // The text is asked for only when the action shows an error box. Success and None count as 0,
    // which matches the 0 in their rows.
    EXPECT_EQ(errorBox ? static_cast<int>(ResultText(action, code)) : 0, expected.text);
    EXPECT_EQ(ResultLogLine(action, "V"), expected.logLine);
    EXPECT_EQ(action.follow, expected.follow);
    EXPECT_EQ(action.dropReminder, expected.dropReminder);
}

} // namespace

TEST(UpdateResults, EachWindowActsOnEachCodeAsItsColumnSays) {
    for (const ResultCase& c : kCases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        {
            // Each window has its own block so that its trace ends there; otherwise a failure in
            // the boot column would also carry the names of the three before it.
            SCOPED_TRACE("automatic");
            ExpectAction(UpdatePage::Automatic, c.code, c.automatic);
        }
        {
            SCOPED_TRACE("manual");
            ExpectAction(UpdatePage::Manual, c.code, c.manual);
        }
        {
            SCOPED_TRACE("profile");
            ExpectAction(UpdatePage::Profile, c.code, c.profile);
        }
        {
            SCOPED_TRACE("boot");
            ExpectAction(UpdatePage::Bootmode, c.code, c.boot);
        }
    }
}

TEST(UpdateResults, NoCodeIsNamedByTwoRowsAndTheCatchAllIsLast) {
    const std::vector<ResultRow>& rows = UpdateResultRows();
    // Has to be an ASSERT, since rows.back() on an empty vector is undefined.
    ASSERT_FALSE(rows.empty());
    // An empty code list marks the catch-all row, which names no code and so adds nothing to the
    // duplicate check below.
    EXPECT_TRUE(rows.back().codes.empty());
    std::vector<int> seen;
    for (const ResultRow& row : rows)
        for (int code : row.codes) {
            // The code is looked up before it is added, so a repeat is found both within one row
            // and across rows, and the message prints the code concerned.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), code), 0) << code;
            seen.push_back(code);
        }
}
