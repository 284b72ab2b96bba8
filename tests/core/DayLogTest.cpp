#include "core/DayLog.h"

#include "core/DataFolderFixture.h"
#include "core/EquipmentInfo.h"
#include "core/Settings.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::time_t g_fixedNow = 0;

std::time_t FixedNow() {
    return g_fixedNow;
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class DayLogTest : public DataFolderFixture {
protected:
    void SetUp() override {
        DataFolderFixture::SetUp();
        g_fixedNow = LocalTime(2026, 12, 16, 3, 20, 17);
        SetLogClock(&FixedNow);
        g_bLogEnabled = true;
    }
    void TearDown() override {
        SetLogClock(nullptr);
        g_bLogEnabled = true;
        g_pEquipmentInfo->SetTexts(LanguageTable{});
        DataFolderFixture::TearDown();
    }
    std::string DayLog() const { return ReadText(Data("Log/Day.log")); }
    void WriteClient(const std::string& lastLaunch) {
        WriteText(Data("Client.xml"), ConfigText("Client", {{"LastLaunch", lastLaunch}}));
    }
};

} // namespace

TEST_F(DayLogTest, CurrentTimeTextHasTheAsctimeForm) {
    EXPECT_EQ(CurrentTimeText(), "Wed Dec 16 03:20:17 2026\n");
    g_fixedNow = LocalTime(2026, 3, 5, 14, 7, 9);
    EXPECT_EQ(CurrentTimeText(), "Thu Mar  5 14:07:09 2026\n");
}

TEST_F(DayLogTest, LinesAreSingleByteWithCrLfAndTheTimeAfterTheLastLine) {
    ASSERT_FALSE(fs::exists(Data("Log"))); // the first line creates the folder
    WriteLog("Port /dev/ttyUSB0 opened");
    WriteLog("=====\n\tBanner\nCaf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad");
    const char raw[] = {'*', 'I', 'D', '\0', '\n', '\x11'};
    WriteLogBytes(raw, sizeof raw);
    const std::string expected =
        "Port /dev/ttyUSB0 opened<-->Wed Dec 16 03:20:17 2026\r\n"
        "=====\r\n\tBanner\r\nCaf\xe9 \x80 ?<-->Wed Dec 16 03:20:17 2026\r\n";
    EXPECT_EQ(DayLog(), expected + std::string("*ID\0\r\n\x11", 7));
}

TEST_F(DayLogTest, LoggingOffLeavesOnlyTheTwoSwitchLines) {
    SwitchLoggingOff();
    WriteLog("Detect pressed");
    WriteLogBytes("abc", 3);
    SwitchLoggingOn();
    EXPECT_EQ(DayLog(), "Log File is OFF<-->Wed Dec 16 03:20:17 2026\r\n"
                        "Log File is ON<-->Wed Dec 16 03:20:17 2026\r\n");
}

TEST_F(DayLogTest, AnUnwritableLogShowsTheErrorBoxOnceUntilAWriteSucceeds) {
    LanguageTable texts;
    for (int i = 0; i < 400; ++i) {
        texts.Append("text " + std::to_string(i));
    }
    g_pEquipmentInfo->SetTexts(texts);
    ScriptedPrompts prompts;
    fs::create_directories(Data("Log/Day.log")); // a folder where the file should be

    WriteLog("first");
    WriteLogBytes("second", 6);
    ASSERT_EQ(prompts.Boxes().size(), 1u);
    EXPECT_EQ(prompts.Boxes()[0].text, "text 354");
    EXPECT_EQ(prompts.Boxes()[0].caption, "text 99");
    EXPECT_EQ(prompts.Boxes()[0].kind, BoxKind::Error);

    fs::remove(Data("Log/Day.log"));
    WriteLog("third");
    fs::remove(Data("Log/Day.log"));
    fs::create_directories(Data("Log/Day.log"));
    WriteLog("fourth");
    EXPECT_EQ(prompts.Boxes().size(), 2u);
}

TEST_F(DayLogTest, RotationMovesAnEarlierDaysLogAndStoresToday) {
    WriteClient("15-12-2026");
    WriteText(Data("Log/Day.log"), "yesterday\r\n");
    RotateDayLog();
    EXPECT_EQ(ReadText(Data("Log/15-12-2026.log")), "yesterday\r\n");
    EXPECT_FALSE(fs::exists(Data("Log/Day.log")));
    EXPECT_EQ(GetClientSetting("LastLaunch"), "16-12-2026");

    WriteLog("today");
    RotateDayLog(); // a second start the same day continues the log
    EXPECT_EQ(DayLog(), "today<-->Wed Dec 16 03:20:17 2026\r\n");
}

TEST_F(DayLogTest, RotationAddsTheTimeWhenTheDatedNameIsTaken) {
    struct Case {
        std::string lastLaunch;
        std::string taken;
        std::string target;
    };
    const Case cases[] = {
        {"15-12-2026", "15-12-2026.log", "15-12-2026_03-20-17.log"},
        {"", "", ".log"},
        {"", ".log", "_03-20-17.log"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Data("Log"));
        WriteClient(c.lastLaunch);
        if (!c.taken.empty()) {
            WriteText(Data("Log/" + c.taken), "older");
        }
        WriteText(Data("Log/Day.log"), "previous");
        RotateDayLog();
        EXPECT_EQ(ReadText(Data("Log/" + c.target)), "previous") << "'" << c.lastLaunch << "'";
        if (!c.taken.empty()) {
            EXPECT_EQ(ReadText(Data("Log/" + c.taken)), "older");
        }
    }
}

TEST_F(DayLogTest, ARotationThatCannotRenameKeepsTheLogAndNeverOverwrites) {
    WriteClient("15-12-2026");
    WriteText(Data("Log/15-12-2026.log"), "older");
    WriteText(Data("Log/15-12-2026_03-20-17.log"), "same second");
    WriteText(Data("Log/Day.log"), "previous\r\n");
    RotateDayLog();
    EXPECT_EQ(ReadText(Data("Log/15-12-2026_03-20-17.log")), "same second");
    EXPECT_EQ(DayLog(),
              "previous\r\nAccess denied while renaming the file<-->Wed Dec 16 03:20:17 2026\r\n");
    EXPECT_EQ(GetClientSetting("LastLaunch"), "16-12-2026");
}
