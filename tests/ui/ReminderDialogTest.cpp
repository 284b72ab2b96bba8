/*
 * Runs the reminder dialogs against a folder where each reminder is one text file named after the
 * instrument's serial number. The list tests write files, load the dialog under a fixed clock, and
 * then check that the choices moved the dates or removed the files. The tests for a single
 * instrument call ShowForEquipment, which blocks until its dialog is answered, so they schedule
 * the answer before the call. Language texts are numbered, so titles and labels are expected as
 * "T134" and the like.
 */
#include "core/EquipmentInfo.h"
#include "core/ReminderPrompt.h"
#include "core/ReminderStore.h"
#include "ui/UiWait.h"
#include "ui/main/ReminderPromptDialogs.h"
#include "ui/main/VM3ReminderDlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Monday 1 July 2024, noon.
std::time_t FixedMonday() {
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 6 mean July 2024.
    local.tm_year = 124;
    local.tm_mon = 6;
    local.tm_mday = 1;
    local.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving time applies, so the result is
    // local noon in whatever zone the test runs.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class ReminderDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart; the folder is
        // emptied first because tests in one process share the name.
        m_folder = fs::temp_directory_path() / ("reminder-dlg-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        LanguageTable texts;
        for (int i = 0; i < 200; ++i)
            texts.Append("T" + std::to_string(i));
        g_pEquipmentInfo->SetTexts(texts);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Writes SN0.txt, SN1.txt and so on, all dated 1 January 2020 and so due on the test day in
    // July 2024.
    void AddDue(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string sno = "SN" + std::to_string(i);
            std::ofstream(m_folder / (sno + ".txt"), std::ios::binary)
                << FormatReminderText(sno, "2.0", "Meter" + std::to_string(i), {1, 1, 2020});
        }
    }
    std::unique_ptr<CVM3ReminderDlg> LoadList() {
        auto dialog = std::make_unique<CVM3ReminderDlg>(nullptr, m_folder.string());
        // The clock is set before loading and gives the same day as the date passed to
        // LoadDueReminders. New dates are expected relative to that day, so change the two
        // together.
        dialog->SetClock(&FixedMonday);
        dialog->LoadDueReminders({1, 7, 2024});
        return dialog;
    }
    std::string DateOf(const std::string& file) {
        std::ifstream in(m_folder / file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A text that parses to the default date gives an empty string, so a comparison with an
        // expected date fails clearly.
        return ParseReminderText(text.str()).date == ReminderDate{}
                   ? std::string()
                   : FormatReminderDate(ParseReminderText(text.str()).date);
    }

    fs::path m_folder;
};

} // namespace

TEST_F(ReminderDialog, NothingDueShowsNothing) {
    std::ofstream(m_folder / "later.txt", std::ios::binary)
        << FormatReminderText("later", "1", "x", {1, 1, 2099});
    auto dialog = LoadList();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsListPending());
}

TEST_F(ReminderDialog, UpToFiveGetOwnGroupsAndEachChoiceIsSaved) {
    AddDue(5);
    auto dialog = LoadList();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsListPending());
    EXPECT_EQ(dialog->size(), QSize(600, 550));
    EXPECT_EQ(dialog->findChildren<QGroupBox*>().size(), 5);
    EXPECT_EQ(dialog->findChildren<QRadioButton*>().size(), 15);
    EXPECT_EQ(dialog->windowTitle(), "T134");
    EXPECT_EQ(dialog->findChild<QLabel*>("ReminderHeader")->text(), "T126");

    // Items keep their own choice: the item order is the listing order, so map files by item.
    std::vector<std::string> files;
    // A title looks like "T20 Meter0       T21 SN0", so its last word is the serial number and
    // gives the file name. This avoids assuming that the folder is listed in the order the files
    // were written.
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>())
        files.push_back(box->title().section(' ', -1).toStdString() + ".txt");
    ASSERT_EQ(files.size(), 5u);
    // The arguments are the item and then the choice. The fixed day is itself a Monday, so next
    // Monday means 8 July, a full week later.
    dialog->ChoiceButton(1, 1)->click(); // next Monday
    dialog->ChoiceButton(2, 2)->click(); // delete
    QTest::mouseClick(dialog->findChild<QPushButton*>("ReminderOk"), Qt::LeftButton);
    EXPECT_FALSE(dialog->IsListPending());
    // Items 0 and 3 were not touched and keep the first choice, which moves the reminder to the
    // next day, 2 July.
    EXPECT_EQ(DateOf(files[0]), "02-07-2024");
    EXPECT_EQ(DateOf(files[1]), "08-07-2024");
    EXPECT_FALSE(fs::exists(m_folder / files[2]));
    EXPECT_EQ(DateOf(files[3]), "02-07-2024");
}

TEST_F(ReminderDialog, SixOrMoreGetANumberedListWithOneChoiceForAll) {
    AddDue(23);
    auto dialog = LoadList();
    EXPECT_EQ(dialog->size(), QSize(600, 300));
    EXPECT_EQ(dialog->findChildren<QGroupBox*>().size(), 1);
    EXPECT_EQ(dialog->findChildren<QRadioButton*>().size(), 3);
    int lines = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        lines += label->text().contains(") T20 Meter");
    EXPECT_EQ(lines, 23); // more than the twenty slots of the old list
    // 45 for each of the 23 lines plus 90 makes 1125, far more than the window's height of 300.
    EXPECT_EQ(dialog->ContentHeight(), 45 * 23 + 90);
    // In the list form, the buttons of item 0 decide for all the instruments, so this one click
    // deletes all 23 files.
    dialog->ChoiceButton(0, 2)->click();
    dialog->close(); // the title-bar button saves like OK
    EXPECT_TRUE(fs::is_empty(m_folder));
}

// The names come from the instruments: markup in them is shown as it is.
TEST_F(ReminderDialog, InstrumentNamesInTheListAreShownAsTheyAre) {
    // Six is the smallest number that gives the list form; five would still get groups of their
    // own.
    for (int i = 0; i < 6; ++i) {
        const std::string sno = "SN" + std::to_string(i);
        std::ofstream(m_folder / (sno + ".txt"), std::ios::binary)
            << FormatReminderText(sno, "2.0", "<b>Meter</b>" + std::to_string(i), {1, 1, 2020});
    }
    auto dialog = LoadList();
    int lines = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // text() returns the raw string in any format, so finding the tags is not enough. Qt's
        // default format would detect the markup and draw the name in bold.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        lines += label->text().contains("<b>Meter</b>");
    }
    EXPECT_EQ(lines, 6);
    dialog->close();
}

// The product numbers stand in one column right of the longest name, whatever the font.
TEST_F(ReminderDialog, NumberedLinesLineUpTheProductNumberColumn) {
    for (int i = 0; i < 6; ++i) {
        const std::string sno = "SN" + std::to_string(i);
        // Only one row has the long name, so the product column has to be placed by the longest
        // name and not row by row.
        const std::string name = i == 3 ? "A LONGER INSTRUMENT NAME" : "A";
        std::ofstream(m_folder / (sno + ".txt"), std::ios::binary)
            << FormatReminderText(sno, "2.0", name, {1, 1, 2020});
    }
    auto dialog = LoadList();
    std::vector<QLabel*> names, products;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().contains(") T20 "))
            names.push_back(label);
        else if (label->text().startsWith("T21 SN"))
            products.push_back(label);
    }
    ASSERT_EQ(names.size(), 6u);
    ASSERT_EQ(products.size(), 6u);
    // The index counts from 0 and the shown number from 1, so 11 gives "12)".
    EXPECT_EQ(ReminderListName(11, "ABC"), "12) T20 ABC");
    for (QLabel* product : products) {
        EXPECT_EQ(product->x(), products.front()->x());
        for (QLabel* name : names)
            EXPECT_GT(product->x(),
                      name->x() + name->fontMetrics().horizontalAdvance(name->text()));
    }
    dialog->close();
}

TEST_F(ReminderDialog, EscapeLeavesTheListOpen) {
    AddDue(1);
    auto dialog = LoadList();
    EXPECT_EQ(dialog->size(), QSize(600, 190));
    // A QDialog normally closes on Escape; this one has to stay open with its choices still to be
    // saved.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsListPending());
}

TEST_F(ReminderDialog, SingleInstrumentAskedFromAWorkerWritesItsFirstFile) {
    QWidget owner;
    CReminderPromptDialogs prompts(&owner, m_folder.string());
    // Creating the object is enough to register it as the prompt that the worker reaches through
    // ReminderPrompt().
    ASSERT_EQ(ReminderPrompt(), &prompts);
    QTimer answer;
    // The dialog appears at a moment this thread cannot predict, so a repeating timer looks for it
    // every 20 ms and accepts it once it is visible.
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CVM3ReminderDlg*>(window);
                dialog && dialog->isVisible()) {
                EXPECT_EQ(dialog->size(), QSize(600, 190));
                EXPECT_EQ(dialog->findChildren<QGroupBox*>().front()->title(),
                          "T20 TV-X       T21 P77");
                dialog->accept();
            }
    });
    answer.start();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ReminderPrompt()->ShowForEquipment("TV-X", "P77", "9.1");
        done = true;
    });
    // The wait keeps this thread's events running, which the dialog and the timer need. Joining
    // the worker straight away would block both threads for good.
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(fs::exists(m_folder / "P77.txt"));
}

TEST_F(ReminderDialog, SingleDeleteOfAMissingFileAndAnUnsafeNumberWriteNothing) {
    CVM3ReminderDlg dialog(nullptr, m_folder.string());
    // Queued before the blocking call, so it runs in the dialog's own event loop. P1.txt does not
    // exist, so the delete choice has nothing to remove and must not create a file.
    QTimer::singleShot(0, [&] {
        dialog.ChoiceButton(0, 2)->click();
        dialog.accept();
    });
    dialog.ShowForEquipment("TV", "P1", "1");
    CVM3ReminderDlg unsafe(nullptr, m_folder.string());
    QTimer::singleShot(0, [&] { unsafe.accept(); });
    // With this number the file name would lead out of the folder, so the parent folder is checked
    // as well.
    unsafe.ShowForEquipment("TV", "../P2", "1");
    EXPECT_TRUE(fs::is_empty(m_folder));
    EXPECT_FALSE(fs::exists(m_folder.parent_path() / "P2.txt"));
}
