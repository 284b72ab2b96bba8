// The manual update window against the simulated instrument and the local update server.
#include "ui/update/ManualUpdate.h"
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/ReminderStore.h"
#include "support/WatchedFifo.h"
#include "ui/FirmwarePackage.h"
#include "ui/UiWait.h"
#include "ui/UpdateWindowFixture.h"
#include "ui/WindowHarness.h"
#include "ui/update/AutomaticUpdate.h"
#include "ui/widgets/ThemeButton.h"

#include <QLabel>
#include <QLineEdit>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Lets an expectation name a text by its bare number, so that Text(73) reads the same language
// text that the window is expected to show.
std::string Text(int number) {
    return LanguageText(TextId{number});
}

// The whole file is read and the reader closed before the writer opens, because opening an
// ofstream truncates the file. Binary mode keeps the existing line endings as they are, and the
// new line ends in CR LF.
void PrependLine(const fs::path& file, const std::string& line) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::ofstream(file, std::ios::binary) << line << "\r\n" << text;
}

} // namespace

// Drives the manual window through its own buttons. OpenManual has to come first: it opens the
// window and installs the chooser that stands in for the file dialog. Choose then sets that
// chooser's answer and clicks Browse, and PressUpdateAndWait runs the update on whatever was
// chosen.
class ManualUpdateWindow : public UpdateWindowFixture {
protected:
    // A detected VARDEX-II with a reminder file, and the manual window open.
    InstrumentSimulator& OpenManual() {
        InstrumentSimulator& instrument = StartDetected();
        m_window->OnManualUpdate();
        DrainEvents();
        EXPECT_TRUE(Manual()->isVisible());
        // The lambda reads m_nextChoice when it is called, not when it is installed, so a test can
        // change the answer between two clicks on Browse.
        Manual()->SetPackageChooser([this](QWidget*, const std::string& startFolder) {
            m_chooserFolders.push_back(startFolder);
            return m_nextChoice;
        });
        return instrument;
    }

    // A package of `imageLines` records in Firmware/VARDEX-II/<name>, its INI announcing the
    // version line given.
    fs::path WritePackage(const std::string& name, const std::string& versionLine,
                          int imageLines = 8) {
        const fs::path folder = FirmwareFolder() / name;
        WriteImagePackage(m_program, folder, "TV-VARDEX-II", "1A", IntelHexImage(imageLines));
        // Must follow WriteImagePackage, since it rewrites the Package.INI found in the folder.
        // With "id=v2.30a" the file then starts with that line, and its former text follows.
        PrependLine(folder / "Package.INI", versionLine);
        return folder / "Package.INI";
    }

    // The answer is stored before the click because the chooser reads it during the click. It
    // stays set afterwards, so another Browse returns the same path until a test changes it.
    void Choose(const fs::path& path) {
        m_nextChoice = path.string();
        Manual()->BrowseButton()->click();
    }
    // The base class name is spelled out because this overload hides the inherited one; an
    // unqualified call with an argument would not compile.
    void PressUpdateAndWait() { UpdateWindowFixture::PressUpdateAndWait(*Manual()); }

    Manual_Update* Manual() const { return m_window->ManualWindow(); }
    fs::path FirmwareFolder() const { return m_data / "Firmware/VARDEX-II"; }

    // An empty value plays the part of a cancelled file dialog.
    std::optional<std::string> m_nextChoice;
    // Gains one entry per call of the chooser, so comparing the whole list also checks how often
    // it was opened.
    std::vector<std::string> m_chooserFolders;
};

TEST_F(ManualUpdateWindow, AChosenPackageRunsOnTheInstrumentAndTheWindowHandsBackToRedetect) {
    InstrumentSimulator& instrument = OpenManual();
    // The key and the version are in small letters on purpose: "id=v2.30a" has to come out as
    // 2.30A in the question, the closing box and the log, with the v dropped and the letter
    // raised.
    const fs::path ini = WritePackage("Pkg", "id=v2.30a");
    Choose(ini);
    EXPECT_EQ(m_chooserFolders, std::vector<std::string>{FirmwareFolder().string() + "/"});
    EXPECT_EQ(Manual()->FileEdit()->text(), "Package.INI");
    EXPECT_EQ(CountInLog("File selected : " + ini.string()), 1);
    ASSERT_TRUE(Manual()->UpdateButton()->isEnabled());

    // Queued before the button is pressed, because the question comes up while PressUpdateAndWait
    // is still running.
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    PressUpdateAndWait();

    // Comparing the complete list fixes the order as well: first the question, then the success
    // box, and no other box before, between or after them.
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{Text(73) + " 2.30A?", Text(46) + " 2.30A.\n" + Text(47)}));
    EXPECT_EQ(instrument.ImageRecords(), ImageRecordLines(IntelHexImage(8)));
    EXPECT_EQ(CountInLog("Manual Update successfully completed to the version : 2.30A"), 1);
    // A successful update removes the reminder. The failed and interrupted runs further down check
    // the opposite, that it is still there.
    EXPECT_FALSE(fs::exists(ReminderFile()));
    EXPECT_FALSE(Manual()->isVisible());
    EXPECT_TRUE(m_window->isVisible());
    WaitForScan();
    // One scan belongs to the detection at the start of the test, the second to the one that
    // follows the update.
    EXPECT_EQ(CountInLog("Worker thread created to check for available ports"), 2)
        << "no re-detection after the update";
}

TEST_F(ManualUpdateWindow, NoKeepsTheChosenFileAndCancelledBrowseForgetsIt) {
    InstrumentSimulator& instrument = OpenManual();
    Choose(WritePackage("Pkg", "ID=V2.30"));
    m_prompts->QueueAnswer(BoxAnswer::No);
    PressUpdateAndWait();
    EXPECT_EQ(CountInLog("User abort in Manual Update"), 1);
    EXPECT_TRUE(instrument.ImageRecords().empty());
    EXPECT_TRUE(Manual()->isVisible());
    // Answering No ends only this attempt: the file stays chosen and both buttons stay usable, so
    // the user can press Update again without browsing.
    EXPECT_EQ(Manual()->FileEdit()->text(), "Package.INI");
    EXPECT_TRUE(Manual()->UpdateButton()->isEnabled());
    EXPECT_TRUE(Manual()->BrowseButton()->isEnabled());

    // With no path to return, the next Browse acts as cancelled. That drops the earlier choice
    // instead of keeping it, which is why Update goes disabled.
    m_nextChoice.reset();
    Manual()->BrowseButton()->click();
    EXPECT_TRUE(Manual()->FileEdit()->text().isEmpty());
    EXPECT_FALSE(Manual()->UpdateButton()->isEnabled());
    EXPECT_EQ(CountInLog("File not selected"), 1);
}

// One row of the refusal table. The log is not cleared between rows and each logLine must be found
// exactly once, so two rows cannot share a log text.
struct RefusedChoice {
    const char* name;
    const char* file;        // the chosen file in the package folder
    const char* versionLine; // first line of the chosen file
    const char* logLine;
    int boxText; // 0: no box; -1: the box naming both files
};

TEST_F(ManualUpdateWindow, RefusedChoicesSendNothingAndKeepTheWindow) {
    const RefusedChoice cases[] = {
        {"another description runs", "A.INI", "ID=V2.30", "is not the package description", -1},
        {"small-letter extension", "Package.ini", "ID=V2.30", "Unknown extension found : ", 0},
        {"no version line", "Package.INI", "VERSION 2.30", "Equipment version not specified", 350},
    };
    InstrumentSimulator& instrument = OpenManual();
    int folder = 0;
    for (const RefusedChoice& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a folder of its own, Pkg1 to Pkg3, so that files left by one row cannot
        // influence the next.
        const fs::path ini = WritePackage("Pkg" + std::to_string(++folder), c.versionLine);
        const fs::path chosen = ini.parent_path() / c.file;
        // A.INI is a copy, so the real Package.INI still lies beside it and the box can name both.
        // Package.ini is a rename, which leaves only the small-letter name. In the last row both
        // paths are equal and nothing is moved.
        if (chosen.filename() == "A.INI")
            fs::copy_file(ini, chosen);
        else if (chosen != ini)
            fs::rename(ini, chosen);
        // Lines and boxes pile up over the rows, so each row is measured against the counts taken
        // just before its own choice.
        const size_t lines = instrument.ReceivedLines().size();
        const size_t boxes = m_prompts->Boxes().size();
        Choose(chosen);
        PressUpdateAndWait();
        EXPECT_EQ(CountInLog(c.logLine), 1);
        EXPECT_EQ(instrument.ReceivedLines().size(), lines) << "a command reached the instrument";
        const std::vector<std::string> texts = BoxTexts();
        // A row with boxText 0 must add no box, while 350 and -1 must add one. Being fatal, the
        // check also guarantees that back() below has an element to return.
        ASSERT_EQ(texts.size(), boxes + (c.boxText ? 1 : 0));
        if (c.boxText > 0) {
            EXPECT_EQ(texts.back(), Text(c.boxText));
        }
        if (c.boxText < 0) {
            EXPECT_NE(texts.back().find("A.INI"), std::string::npos);
            EXPECT_NE(texts.back().find("Package.INI"), std::string::npos);
        }
        EXPECT_TRUE(Manual()->isVisible());
        EXPECT_TRUE(Manual()->UpdateButton()->isEnabled());
    }
}

// Opening a FIFO would hold the update for ever: picked as the package description, it is
// refused at once as a file that cannot be read, and the window stays ready for another choice.
TEST_F(ManualUpdateWindow, AFifoPickedAsThePackageIsRefusedAtOnce) {
    InstrumentSimulator& instrument = OpenManual();
    const fs::path ini = WritePackage("Pkg", "ID=V2.30");
    // The regular file has to go first, because a FIFO cannot be created at a path that already
    // exists.
    fs::remove(ini);
    const WatchedFifo fifo(ini.string());
    // Without a FIFO in place the checks below would prove nothing, so the test stops here if it
    // could not be made.
    ASSERT_TRUE(fifo.Made());
    const size_t lines = instrument.ReceivedLines().size();
    Choose(ini);
    PressUpdateAndWait();
    EXPECT_FALSE(fifo.WasOpened());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid argument"});
    EXPECT_EQ(CountInLog("Invalid argument : " + ini.string()), 1);
    EXPECT_EQ(instrument.ReceivedLines().size(), lines) << "a command reached the instrument";
    EXPECT_TRUE(Manual()->isVisible());
    EXPECT_TRUE(Manual()->UpdateButton()->isEnabled());
}

TEST_F(ManualUpdateWindow, Code111KeepsTheWindowWithUpdateDisabledAndTheFileForgotten) {
    InstrumentSimulator& instrument = OpenManual();
    Choose(WritePackage("Pkg", "ID=V2.30"));
    // Removed only after the package has been accepted, so the run fails after the Yes and not at
    // the choice. No image record may have been sent by then.
    fs::remove(m_program / "INI.xml");
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    PressUpdateAndWait();
    EXPECT_EQ(BoxTexts().back(), Text(10));
    EXPECT_TRUE(instrument.ImageRecords().empty());
    EXPECT_TRUE(Manual()->isVisible());
    // Unlike a refused choice, this failure clears the file name and disables Update, so the user
    // has to browse again before another attempt.
    EXPECT_FALSE(Manual()->UpdateButton()->isEnabled());
    EXPECT_TRUE(Manual()->FileEdit()->text().isEmpty());
    EXPECT_EQ(Manual()->ExitButton()->text().toStdString(), Text(29));
    EXPECT_TRUE(fs::exists(ReminderFile()));
}

TEST_F(ManualUpdateWindow, ExitDuringARunStopsItWithCode10AndHandsBack) {
    InstrumentSimulator& instrument = OpenManual();
    // With 20000 records the transfer is long enough for Exit to land in the middle; the usual 8
    // could be finished before the click.
    Choose(WritePackage("Pkg", "ID=V2.30", 20000));
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    // Clicked directly because PressUpdateAndWait would return only after the run, leaving nothing
    // to interrupt.
    Manual()->UpdateButton()->click();
    // Twenty records at the instrument show that the transfer is really under way. Meanwhile Exit
    // carries text 40 instead of its resting text 29.
    ASSERT_TRUE(WaitUntil([&] { return instrument.ImageRecords().size() >= 20; }));
    EXPECT_EQ(Manual()->ExitButton()->text().toStdString(), Text(40));
    EXPECT_FALSE(Manual()->BrowseButton()->isEnabled());

    m_prompts->QueueAnswer(BoxAnswer::Yes);
    Manual()->ExitButton()->click();
    ASSERT_TRUE(WaitUntil([this] { return !Manual()->IsUpdating(); }));
    DrainEvents();

    EXPECT_EQ(BoxTexts().back(), Text(125) + "\n" + Text(180));
    // Where the run stops depends on timing, so only an upper limit is checked: fewer records than
    // the image holds.
    EXPECT_LT(instrument.ImageRecords().size(), 20000u);
    // The two literals join into one line. It has no space after the colon, unlike the success
    // line, which reads "version : 2.30A".
    EXPECT_EQ(CountInLog("Manual Update process aborted due to user interruption for the "
                         "version :2.30"),
              1);
    EXPECT_TRUE(fs::exists(ReminderFile()));
    EXPECT_FALSE(Manual()->isVisible());
    EXPECT_TRUE(m_window->isVisible());
}

// Up to date blinks text 30; else box 65 (or the automatic window for an offer).
TEST_F(ManualUpdateWindow, TheServerCheckBlinksText30ShowsBox65OrOpensTheAutomaticWindow) {
    StartServer();
    OpenManual();
    for (const CheckReplyCase& c : CheckReplyCases("Selected equipment is up-to date")) {
        SCOPED_TRACE(c.reply);
        m_server->Http().Serve(DemoUpdateServer::ServletPath("FirmwareAvailability"),
                               HttpTestReply::Text(c.reply));
        const size_t boxes = m_prompts->Boxes().size();
        // Counted anew for each reply, since the same log line may already be there from an
        // earlier one.
        const int lines = CountInLog(c.logLine);
        // These flags latch with |=, because a blinking text is on show only part of the time and
        // a single look at the end could miss it.
        bool blinked30 = false, blinked198 = false, exitEnabled = false;
        Manual()->NavButton(UpdateNav::Automatic)->click();
        ASSERT_TRUE(Manual()->IsChecking());
        ASSERT_TRUE(WaitUntil([&] {
            const std::string shown = Manual()->StatusLine()->text().toStdString();
            blinked30 |= shown == Text(30);
            blinked198 |= shown == Text(198);
            // The texts are sampled before this test, so the last pass still counts. Exit is
            // sampled after it, because the button is enabled again once the check is over.
            if (!Manual()->IsChecking())
                return true;
            exitEnabled |= Manual()->ExitButton()->isEnabled();
            return false;
        }));
        DrainEvents();
        EXPECT_EQ(blinked30, c.upToDate);
        EXPECT_FALSE(blinked198);
        EXPECT_FALSE(exitEnabled);
        EXPECT_EQ(CountInLog(c.logLine), lines + 1);
        // An up-to-date reply shows itself only in the status line; the other replies add exactly
        // one box.
        EXPECT_EQ(m_prompts->Boxes().size(), boxes + (c.upToDate ? 0 : 1));
        EXPECT_TRUE(Manual()->isVisible());
        EXPECT_TRUE(Manual()->ExitButton()->isEnabled());
        EXPECT_TRUE(Manual()->BrowseButton()->isEnabled());
        EXPECT_TRUE(Manual()->StatusLine()->text().isEmpty());
    }

    // The reply has three fields parted by "<>". The last one, 3.11, must reach the automatic
    // window as the available version, and the log keeps the reply whole.
    m_server->Http().Serve(DemoUpdateServer::ServletPath("FirmwareAvailability"),
                           HttpTestReply::Text("AVAILABLE<>Better firmware<>3.11"));
    Manual()->NavButton(UpdateNav::Automatic)->click();
    ASSERT_TRUE(WaitUntil([this] { return m_window->AutomaticWindow()->isVisible(); }));
    EXPECT_FALSE(Manual()->isVisible());
    EXPECT_EQ(m_window->AutomaticWindow()->AvailableVersion().toStdString(), "3.11");
    EXPECT_EQ(CountInLog(" Automatic Update start : AVAILABLE<>Better firmware<>3.11"), 1);
}
