/*
 * Tests the day log: the form of its lines, the on/off switch, the error box for a log that cannot
 * be written, the rotation to a dated file and the line budget of a thread. The fixture gives each
 * test a fresh data folder, switches logging on and fixes the log's clock to one moment, so
 * expected lines and file names can be spelt out exactly. The clock, the switch and the language
 * texts belong to the whole process, so TearDown resets them.
 */
#include "core/DayLog.h"

#include "core/DataFolderFixture.h"
#include "core/EquipmentInfo.h"
#include "core/Settings.h"
#include "support/LocalTime.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// FixedNow takes no argument and reads its answer from here, so a test can move the clock while it
// runs.
std::time_t g_fixedNow = 0;

std::time_t FixedNow() {
    return g_fixedNow;
}

class DayLogTest : public DataFolderFixture {
protected:
    void SetUp() override {
        DataFolderFixture::SetUp();
        // This moment shows up below as "Wed Dec 16 03:20:17 2026" in lines, as 16-12-2026 in the
        // stored date and as _03-20-17 in file names.
        g_fixedNow = LocalTime(2026, 12, 16, 3, 20, 17);
        SetLogClock(&FixedNow);
        g_bLogEnabled = true;
    }
    void TearDown() override {
        SetLogClock(nullptr);
        g_bLogEnabled = true;
        // An empty table stands for no language loaded, so texts set by one test do not reach the
        // next.
        g_pEquipmentInfo->SetTexts(LanguageTable{});
        DataFolderFixture::TearDown();
    }
    std::string DayLog() const { return ReadText(Data("Log/Day.log")); }
    void WriteClient(const std::string& lastLaunch) {
        WriteText(Data("Client.xml"), ConfigText("Client", {{"LastLaunch", lastLaunch}}));
    }
    // Backdates the file because rotation can take the log's day from its last change. The content
    // "previous" lets a test recognise the log under its new name.
    void WriteDayLogChangedAt(std::time_t changed) {
        WriteText(Data("Log/Day.log"), "previous");
        // The first entry is the access time, the second the modification time.
        const timespec times[2] = {{changed, 0}, {changed, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Data("Log/Day.log").c_str(), times, 0), 0);
    }
    std::vector<std::string> LogFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Data("Log"))) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted to compare
        // reliably.
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(DayLogTest, CurrentTimeTextHasTheAsctimeForm) {
    EXPECT_EQ(CurrentTimeText(), "Wed Dec 16 03:20:17 2026\n");
    g_fixedNow = LocalTime(2026, 3, 5, 14, 7, 9);
    // A day below ten is padded with a blank, not a zero.
    EXPECT_EQ(CurrentTimeText(), "Thu Mar  5 14:07:09 2026\n");
}

TEST_F(DayLogTest, LinesAreSingleByteWithCrLfAndTheTimeAfterTheLastLine) {
    ASSERT_FALSE(fs::exists(Data("Log"))); // the first line creates the folder
    WriteLog("Port /dev/ttyUSB0 opened");
    // Covers three conversions: the two UTF-8 bytes of the accented e become E9, the three of the
    // euro sign become 80, as in Windows-1252, and the Chinese character, which has no single-byte
    // form there, becomes a question mark.
    WriteLog("=====\n\tBanner\nCaf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad");
    const char raw[] = {'*', 'I', 'D', '\0', '\n', '\x11'};
    WriteLogBytes(raw, sizeof raw);
    const std::string expected =
        "Port /dev/ttyUSB0 opened<-->Wed Dec 16 03:20:17 2026\r\n"
        "=====\r\n\tBanner\r\nCaf\xe9 \x80 ?<-->Wed Dec 16 03:20:17 2026\r\n";
    // Raw bytes get no time, but their LF still becomes CR LF, so six bytes turn into seven. The
    // length is given because the NUL would otherwise end the string.
    EXPECT_EQ(DayLog(), expected + std::string("*ID\0\r\n\x11", 7));
}

TEST_F(DayLogTest, LoggingOffLeavesOnlyTheTwoSwitchLines) {
    SwitchLoggingOff();
    WriteLog("Detect pressed");
    // Raw bytes are written by a call of their own, so the switch is checked for them as well as
    // for lines.
    WriteLogBytes("abc", 3);
    SwitchLoggingOn();
    EXPECT_EQ(DayLog(), "Log File is OFF<-->Wed Dec 16 03:20:17 2026\r\n"
                        "Log File is ON<-->Wed Dec 16 03:20:17 2026\r\n");
}

TEST_F(DayLogTest, AnUnwritableLogShowsTheErrorBoxOnceUntilAWriteSucceeds) {
    LanguageTable texts;
    // The box uses texts 354 and 99, so the table has to reach beyond index 354.
    for (int i = 0; i < 400; ++i) {
        texts.Append("text " + std::to_string(i));
    }
    g_pEquipmentInfo->SetTexts(texts);
    ScriptedPrompts prompts;
    // Opening a folder for writing fails even for root, so the test does not depend on
    // permissions.
    fs::create_directories(Data("Log/Day.log")); // a folder where the file should be

    WriteLog("first");
    WriteLogBytes("second", 6);
    // Two failed writes in a row, one of a line and one of raw bytes, share a single box.
    ASSERT_EQ(prompts.Boxes().size(), 1u);
    EXPECT_EQ(prompts.Boxes()[0].text, "text 354\n" + Data("Log/Day.log") + " : Is a directory");
    EXPECT_EQ(prompts.Boxes()[0].caption, "text 99");
    EXPECT_EQ(prompts.Boxes()[0].kind, BoxKind::Error);

    fs::remove(Data("Log/Day.log"));
    // This write succeeds and so arms the box again; the folder put back afterwards makes "fourth"
    // show the second one.
    WriteLog("third");
    fs::remove(Data("Log/Day.log"));
    fs::create_directories(Data("Log/Day.log"));
    WriteLog("fourth");
    EXPECT_EQ(prompts.Boxes().size(), 2u);
}

// The box names what failed and why, after the language's text.
TEST_F(DayLogTest, TheLogBoxNamesThePathAndTheReason) {
    g_pEquipmentInfo->SetTexts(NumberedTexts(400));
    ScriptedPrompts prompts;
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string failure;
    };
    // Without the data folder, creating Log already fails, so the box names that folder; in the
    // other two cases it names the file.
    const Case cases[] = {
        {"Day.log is a folder", [this] { fs::create_directories(Data("Log/Day.log")); },
         Data("Log/Day.log") + " : Is a directory"},
        {"Log is a file", [this] { WriteText(Data("Log"), "x"); },
         Data("Log/Day.log") + " : Not a directory"},
        {"no data folder", [] { fs::remove_all(g_strUserFolder); },
         Data("Log") + " : No such file or directory"},
    };
    for (const Case& c : cases) {
        // The last case deletes the data folder itself, so it is created again before each round.
        fs::create_directories(g_strUserFolder);
        fs::remove_all(Data("Log"));
        WriteLog("a line that is written"); // the box shows again once a line was written
        fs::remove_all(Data("Log"));
        c.spoil();
        // Boxes add up over the cases, so each round compares with the count it started from.
        const size_t shown = prompts.Boxes().size();
        WriteLog("lost");
        ASSERT_EQ(prompts.Boxes().size(), shown + 1) << c.name;
        EXPECT_EQ(prompts.Boxes().back().text, "T354\n" + c.failure) << c.name;
        EXPECT_EQ(prompts.Boxes().back().caption, "T99") << c.name;
        fs::remove_all(Data("Log"));
    }
}

// Start-up writes its first lines before any language is loaded: the box is still readable.
TEST_F(DayLogTest, BeforeALanguageIsLoadedTheLogBoxIsInEnglish) {
    ScriptedPrompts prompts;
    std::string english = "<?xml version=\"1.0\"?>\n<English>\n";
    // The file has to hold more than 354 texts; the short file below has only one and falls back
    // to the built-in English, as a missing or broken file does.
    for (int i = 0; i < 400; ++i) {
        english += "\t<Text>English " + std::to_string(i) + "</Text>\n";
    }
    english += "</English>\n";
    struct Case {
        const char* name;
        std::string file; // Language/English.xml of the program folder; none when empty
        std::string text;
        std::string caption;
    };
    const Case cases[] = {
        {"shipped file", english, "English 354", "English 99"},
        {"no file", "", "The log file cannot be opened.", "Error"},
        {"broken file", "<English><Text>", "The log file cannot be opened.", "Error"},
        {"short file", ConfigText("English", {{"Text", "only one"}}),
         "The log file cannot be opened.", "Error"},
    };
    for (const Case& c : cases) {
        // Takes away any loaded language, so that the text has to come from the program folder or
        // be built in.
        g_pEquipmentInfo->SetTexts(LanguageTable{});
        fs::remove_all(Program("Language"));
        if (!c.file.empty()) {
            WriteText(Program("Language/English.xml"), c.file);
        }
        fs::remove_all(Data("Log"));
        // Without a successful write here, the box shown in the previous round would suppress this
        // one.
        WriteLog("a line that is written");
        fs::remove(Data("Log/Day.log"));
        fs::create_directories(Data("Log/Day.log"));
        const size_t shown = prompts.Boxes().size();
        WriteLog("lost");
        ASSERT_EQ(prompts.Boxes().size(), shown + 1) << c.name;
        EXPECT_EQ(prompts.Boxes().back().text,
                  c.text + "\n" + Data("Log/Day.log") + " : Is a directory")
            << c.name;
        EXPECT_EQ(prompts.Boxes().back().caption, c.caption) << c.name;
    }
    // A loaded language wins over the shipped English.
    g_pEquipmentInfo->SetTexts(NumberedTexts(400));
    EXPECT_EQ(LanguageText(TextId::LogFileCannotBeOpened), "T354");
}

TEST_F(DayLogTest, RotationMovesAnEarlierDaysLogAndStoresToday) {
    // One day before the fixed clock, so the log counts as an earlier day's.
    WriteClient("15-12-2026");
    WriteText(Data("Log/Day.log"), "yesterday\r\n");
    RotateDayLog();
    EXPECT_EQ(ReadText(Data("Log/15-12-2026.log")), "yesterday\r\n");
    EXPECT_FALSE(fs::exists(Data("Log/Day.log")));
    EXPECT_EQ(GetClientSetting("LastLaunch"), "16-12-2026");

    WriteLog("today");
    // The first rotation stored today's date, so this one leaves Day.log in place.
    RotateDayLog(); // a second start the same day continues the log
    EXPECT_EQ(DayLog(), "today<-->Wed Dec 16 03:20:17 2026\r\n");
}

TEST_F(DayLogTest, RotationAddsTheTimeWhenTheDatedNameIsTaken) {
    struct Case {
        std::string lastLaunch;
        std::string taken;
        std::string target;
    };
    // Without a stored date (the first start stores none) the log's last change dates it: here
    // the 14th.
    const Case cases[] = {
        {"15-12-2026", "15-12-2026.log", "15-12-2026_03-20-17.log"},
        {"", "", "14-12-2026.log"},
        {"", "14-12-2026.log", "14-12-2026_03-20-17.log"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Data("Log"));
        WriteClient(c.lastLaunch);
        if (!c.taken.empty()) {
            WriteText(Data("Log/" + c.taken), "older");
        }
        WriteDayLogChangedAt(LocalTime(2026, 12, 14, 22, 0, 0));
        RotateDayLog();
        EXPECT_EQ(ReadText(Data("Log/" + c.target)), "previous") << "'" << c.lastLaunch << "'";
        if (!c.taken.empty()) {
            // The file that already had the dated name must keep its content.
            EXPECT_EQ(ReadText(Data("Log/" + c.taken)), "older");
        }
        EXPECT_EQ(GetClientSetting("LastLaunch"), "16-12-2026");
    }
}

// A stored value that is no day never becomes a file name: the log's last change dates it, and a
// log last changed today goes on.
TEST_F(DayLogTest, RotationDatesTheLogByItsLastChangeWhenNoDateIsStored) {
    const std::time_t onThe14th = LocalTime(2026, 12, 14, 22, 0, 0);
    const std::time_t today = LocalTime(2026, 12, 16, 1, 0, 0);
    struct Case {
        std::string lastLaunch;
        std::time_t changed;
        std::string target; // empty: Day.log stays
    };
    // The rejected values include days and months out of range, a two-digit year, a leading minus,
    // other separators and a path that would lead out of the Log folder. 29-2-2024 is a real leap
    // day, so it is accepted and wins even over a log changed today.
    const Case cases[] = {
        {"", onThe14th, "14-12-2026.log"},
        {"garbage", onThe14th, "14-12-2026.log"},
        {"../../escape", onThe14th, "14-12-2026.log"},
        {"31-2-2026", onThe14th, "14-12-2026.log"},
        {"0-12-2026", onThe14th, "14-12-2026.log"},
        {"15-13-2026", onThe14th, "14-12-2026.log"},
        {"15-12-26", onThe14th, "14-12-2026.log"},
        {"-15-12-2026", onThe14th, "14-12-2026.log"},
        {"15.12.2026", onThe14th, "14-12-2026.log"},
        {"", today, ""},
        {"29-2-2024", today, "29-2-2024.log"}, // a stored date keeps its name
        {"15-12-2026", today, "15-12-2026.log"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Data("Log"));
        WriteClient(c.lastLaunch);
        WriteDayLogChangedAt(c.changed);
        RotateDayLog();
        const std::vector<std::string> files = LogFiles();
        // Comparing the whole listing also proves that no second file was left behind or created.
        EXPECT_EQ(files, std::vector<std::string>{c.target.empty() ? "Day.log" : c.target})
            << "'" << c.lastLaunch << "'";
        EXPECT_EQ(GetClientSetting("LastLaunch"), "16-12-2026") << "'" << c.lastLaunch << "'";
    }
}

// Both the dated name and the one with the time are taken, and no third name is tried. The log
// stays, gets a line about the refusal and goes on, yet today's date is still stored.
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

// A budget counts every line of its thread, shares its count with budgets opened inside it, and
// leaves other threads alone; past the limit one line says so and nothing more is written.
TEST_F(DayLogTest, ALogBudgetEndsItsThreadsLinesWithOneLineSayingSo) {
    {
        // "one", "two" and "three" use up the limit, "four" brings the line "suppressed" in its
        // place, and "five" leaves nothing.
        ScopedLogBudget budget(3, "suppressed");
        WriteLog("one");
        {
            // The larger inner limit does not widen the outer one: "two" still counts towards the
            // three.
            ScopedLogBudget inner(100, "inner suppressed");
            WriteLog("two");
        }
        WriteLog("three");
        // Joining at once fixes the place of this line between "three" and "suppressed".
        std::thread([] { WriteLog("other thread"); }).join();
        WriteLog("four");
        WriteLog("five");
    }
    // The budget ended with its block, so lines are written again.
    WriteLog("after");
    std::vector<std::string> messages;
    std::istringstream lines(DayLog());
    for (std::string line; std::getline(lines, line);)
        messages.push_back(line.substr(0, line.find("<-->")));
    EXPECT_EQ(messages, (std::vector<std::string>{"one", "two", "three", "other thread",
                                                  "suppressed", "after"}));
}
