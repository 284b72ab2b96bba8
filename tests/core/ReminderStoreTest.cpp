/*
 * Checks reminders from their text form up to the files in a folder. The first tests cover the
 * four-line text, the due rule and the date arithmetic without touching the disk. The
 * ReminderFolder tests then let CReminderStore load, write, postpone and delete real files. Times
 * are passed in as arguments, so no result depends on the day of the run.
 */
#include "core/ReminderStore.h"
#include "core/FileNames.h"
#include "support/LocalTime.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class ReminderFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name give each test its own folder, even when several test
        // programs run at once.
        m_folder = fs::temp_directory_path() /
                   ("reminders-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder is removed but not created, because one test checks that LoadDue creates it;
        // Write creates it for the others.
        fs::remove_all(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    void Write(const std::string& name, const std::string& bytes) {
        fs::create_directories(m_folder);
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream file(m_folder / name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path m_folder;
};

} // namespace

TEST(ReminderText, WritesFourCrLfLinesWithoutFinalLineEnd) {
    // The date is written as day, month and year with leading zeros: {5, 3, 2010} becomes
    // 05-03-2010.
    EXPECT_EQ(FormatReminderText("123", "2.01", "TV Pro", {5, 3, 2010}),
              "Sno=123\r\nVersion=2.01\r\nEqname=TV Pro\r\nDate=05-03-2010");
}

TEST(ReminderText, ReadsKeysInAnyOrderAndValuesAfterTheFirstEquals) {
    // Lines may end in CR LF or in LF alone, a line without an equals sign is skipped, and day and
    // month may lack their leading zero.
    Reminder r = ParseReminderText("Date=5-3-2010\r\nnoise\r\nEqname=A=B\r\nVersion=1.0\nSno=77");
    EXPECT_EQ(r.productNumber, "77");
    EXPECT_EQ(r.version, "1.0");
    EXPECT_EQ(r.equipmentName, "A=B");
    EXPECT_EQ(r.date, (ReminderDate{5, 3, 2010}));
    // A text without a date gives 0, 0, 0, which counts as due in the next test but one.
    EXPECT_EQ(ParseReminderText("Sno=1").date, (ReminderDate{0, 0, 0}));
}

TEST(ReminderText, NamesKeepTheirWindows1252Bytes) {
    // In memory the name is UTF-8, in the file Windows-1252: the two bytes C3 A9 become the single
    // byte E9 and turn back when read.
    const std::string bytes = FormatReminderText("1", "v", "Caf\xC3\xA9", {1, 1, 2020});
    EXPECT_NE(bytes.find("Eqname=Caf\xE9\r\n"), std::string::npos);
    EXPECT_EQ(ParseReminderText(bytes).equipmentName, "Caf\xC3\xA9");
}

TEST(ReminderDue, TodayAndEarlierAreDue) {
    // The year decides first, then the month, then the day: 31-12-2023 is due despite its higher
    // day and month, while 1-7-2024 is not due despite its lower day.
    const ReminderDate today{15, 6, 2024};
    struct Case {
        ReminderDate date;
        bool due;
    } cases[] = {
        {{15, 6, 2024}, true},  {{16, 6, 2024}, false}, {{14, 6, 2024}, true},
        {{31, 12, 2023}, true}, {{1, 7, 2024}, false},  {{30, 5, 2024}, true},
        {{1, 1, 2025}, false},  {{0, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsReminderDue(c.date, today), c.due) << FormatReminderDate(c.date);
}

TEST(ReminderDue, NextMondayTableAndDatesAcrossMonthEnds) {
    // On a Monday the answer is 7, not 0, so a reminder put off until next Monday never stays on
    // the same day.
    const int expected[7] = {1, 7, 6, 5, 4, 3, 2}; // Sunday .. Saturday
    for (int weekday = 0; weekday < 7; ++weekday)
        EXPECT_EQ(DaysToNextMonday(weekday), expected[weekday]) << weekday;
    // 2024-06-30 is a Sunday, 2024-07-01 a Monday.
    EXPECT_EQ(NextDueDate(ReminderChoice::NextMonday, LocalTime(2024, 6, 30)),
              (ReminderDate{1, 7, 2024}));
    EXPECT_EQ(NextDueDate(ReminderChoice::NextMonday, LocalTime(2024, 7, 1)),
              (ReminderDate{8, 7, 2024}));
    EXPECT_EQ(NextDueDate(ReminderChoice::OneDayLater, LocalTime(2024, 12, 31)),
              (ReminderDate{1, 1, 2025}));
}

// A day of 23 or 25 hours: 24-hour steps land a day late in spring and on the same day in autumn.
TEST(ReminderDue, ADaylightSavingChangeNeitherSkipsNorRepeatsADay) {
    // Clocks go forward on the last Sunday of March and back on the last Sunday of October.
    // Saturday 23:30 plus 24 hours would be Monday 00:30 in spring, and Sunday 00:30 plus 24 hours
    // would still be Sunday, 23:30, in autumn.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* name;
        std::time_t now;
        ReminderChoice choice;
        ReminderDate due;
    } cases[] = {
        {"Saturday 23:30 before spring",
         LocalTime(2011, 3, 26, 23, 30),
         ReminderChoice::OneDayLater,
         {27, 3, 2011}},
        {"Saturday 23:30 before spring",
         LocalTime(2011, 3, 26, 23, 30),
         ReminderChoice::NextMonday,
         {28, 3, 2011}},
        {"autumn Sunday 00:30",
         LocalTime(2011, 10, 30, 0, 30),
         ReminderChoice::OneDayLater,
         {31, 10, 2011}},
        {"autumn Sunday 00:30",
         LocalTime(2011, 10, 30, 0, 30),
         ReminderChoice::NextMonday,
         {31, 10, 2011}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as text, so that a failure prints both dates in readable form.
        EXPECT_EQ(FormatReminderDate(NextDueDate(c.choice, c.now)), FormatReminderDate(c.due));
    }
}

TEST(ReminderDue, CalendarDaysAndWeekdays) {
    // 2012 is a leap year and 2011 is not, so the same step from 28 February ends on different
    // days.
    EXPECT_EQ(AddCalendarDays({28, 2, 2012}, 1), (ReminderDate{29, 2, 2012}));
    EXPECT_EQ(AddCalendarDays({28, 2, 2011}, 1), (ReminderDate{1, 3, 2011}));
    EXPECT_EQ(AddCalendarDays({31, 12, 2011}, 2), (ReminderDate{2, 1, 2012}));
    // Sunday is 0, the same numbering that DaysToNextMonday expects.
    EXPECT_EQ(WeekdayOf({6, 3, 2011}), 0);  // Sunday
    EXPECT_EQ(WeekdayOf({12, 3, 2011}), 6); // Saturday
}

TEST(ReminderName, OnlyPlainFileNamesAreAccepted) {
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
    EXPECT_TRUE(IsPlainFileName("0123456789"));
    EXPECT_TRUE(IsPlainFileName("..5"));
}

TEST_F(ReminderFolder, LoadDueCreatesTheFolderAndSkipsSubfoldersAndFutureReminders) {
    CReminderStore store(m_folder.string());
    // The folder does not exist yet: the result is an empty list, not an error.
    EXPECT_TRUE(store.LoadDue({1, 1, 2024}).empty());
    EXPECT_TRUE(fs::is_directory(m_folder));

    Write("A.txt", FormatReminderText("A", "1.1", "Alpha", {1, 1, 2024}));
    Write("B.txt", FormatReminderText("B", "1.2", "Beta", {2, 1, 2024}));
    // Without a date this file reads as 0, 0, 0 and is due, so a damaged reminder is shown instead
    // of being lost.
    Write("junk.txt", "no date at all");
    // The name has the right ending, but a folder must not be read as a reminder.
    fs::create_directories(m_folder / "sub.txt");
    std::vector<Reminder> due = store.LoadDue({1, 1, 2024});
    std::vector<std::string> names;
    for (const Reminder& r : due)
        names.push_back(r.fileName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "junk.txt"}));
}

// The list shows the reminders sorted by file name without regard to case, not in the arbitrary
// order of the folder on disk.
TEST_F(ReminderFolder, DueRemindersComeInFileNameOrder) {
    for (const char* sno : {"M5", "Z9", "A1", "B2", "Y8", "C3"})
        Write(std::string(sno) + ".txt", FormatReminderText(sno, "1", "TV", {1, 1, 2020}));
    std::vector<std::string> names;
    for (const Reminder& r : CReminderStore(m_folder.string()).LoadDue({1, 1, 2024}))
        names.push_back(r.fileName);
    EXPECT_EQ(names, (std::vector<std::string>{"A1.txt", "B2.txt", "C3.txt", "M5.txt", "Y8.txt",
                                               "Z9.txt"}));
}

TEST_F(ReminderFolder, SingleInstrumentWritesItsFirstFileAndRefusesUnsafeNumbers) {
    CReminderStore store(m_folder.string());
    fs::create_directories(m_folder);
    const std::time_t sunday = LocalTime(2024, 6, 30);
    // 30 June 2024 is a Sunday, so next Monday is the following day, 1 July.
    ASSERT_TRUE(store.SaveForEquipment("SN1", "3.0", "TV", ReminderChoice::NextMonday, sunday));
    EXPECT_EQ(Read("SN1.txt"), "Sno=SN1\r\nVersion=3.0\r\nEqname=TV\r\nDate=01-07-2024");

    // The product number becomes the file name, so one that leads out of the folder is refused,
    // and nothing may appear in the parent folder either.
    EXPECT_FALSE(
        store.SaveForEquipment("../escape", "3.0", "TV", ReminderChoice::OneDayLater, sunday));
    EXPECT_FALSE(fs::exists(m_folder.parent_path() / "escape.txt"));

    // Deleting a reminder that does not exist counts as success, since the wanted state is already
    // there.
    EXPECT_TRUE(store.SaveForEquipment("none", "1", "x", ReminderChoice::Delete, sunday));
    EXPECT_TRUE(store.SaveForEquipment("SN1", "1", "x", ReminderChoice::Delete, sunday));
    EXPECT_FALSE(fs::exists(m_folder / "SN1.txt"));
}

TEST_F(ReminderFolder, ListChoiceKeepsWholeLinesAndRewritesOnlyTheDate) {
    CReminderStore store(m_folder.string());
    // The lines stand in another order, Eqname is missing and a fourth key is present. The rewrite
    // restores the fixed order, leaves an empty line for the missing name and drops the extra key.
    Write("K.txt", "Date=01-01-2000\r\nVersion=9.9\r\nSno=K\r\nExtra=drop");
    ASSERT_TRUE(store.ApplyChoice("K.txt", ReminderChoice::OneDayLater, LocalTime(2024, 2, 28)));
    EXPECT_EQ(Read("K.txt"), "Sno=K\r\nVersion=9.9\r\n\r\nDate=29-02-2024");

    ASSERT_TRUE(store.ApplyChoice("K.txt", ReminderChoice::Delete, LocalTime(2024, 2, 28)));
    EXPECT_FALSE(fs::exists(m_folder / "K.txt"));
    // Unlike SaveForEquipment, ApplyChoice needs an existing file: postponing a deleted reminder
    // fails and does not create it anew.
    EXPECT_FALSE(store.ApplyChoice("K.txt", ReminderChoice::OneDayLater, LocalTime(2024, 2, 28)));
    EXPECT_FALSE(fs::exists(m_folder / "K.txt"));
}

// Rewritten on a full disk (a file-size limit fails the write part way), a reminder keeps its
// old content whole and no temporary file stays behind.
TEST_F(ReminderFolder, AFailedRewriteKeepsTheOldFileWhole) {
    CReminderStore store(m_folder.string());
    const std::string old = "Sno=K\r\nVersion=9.9\r\nEqname=TV-VARDEX-II\r\nDate=01-01-2000";
    Write("K.txt", old);
    const std::time_t day = LocalTime(2024, 2, 28);
    {
        // Sixteen bytes are fewer than either new text needs, so both ways of writing fail. The
        // block ends the limit before the results are read.
        const ScopedFileSizeLimit limit(16);
        EXPECT_FALSE(store.ApplyChoice("K.txt", ReminderChoice::OneDayLater, day));
        EXPECT_FALSE(
            store.SaveForEquipment("K", "9.9", "TV-VARDEX-II", ReminderChoice::NextMonday, day));
    }
    EXPECT_EQ(Read("K.txt"), old);
    // A single entry means that K.txt is alone in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}
