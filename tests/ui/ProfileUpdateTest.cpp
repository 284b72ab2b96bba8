// The PRO-file update window against simulated instruments on pseudo-terminals.
#include "ui/update/ProfileUpdate.h"
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/ReminderStore.h"
#include "link/LinkTiming.h"
#include "ui/FirmwarePackage.h"
#include "ui/UiWait.h"
#include "ui/UpdateWindowFixture.h"
#include "ui/WindowHarness.h"
#include "ui/update/ManualUpdate.h"
#include "ui/widgets/ThemeButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The tests name program texts by bare number, so an expected box text is looked up in the
// language table instead of being spelled out here.
std::string Text(int number) {
    return LanguageText(TextId{number});
}

} // namespace

// Drives the PRO-file window from the main window against simulated instruments. A test brings up
// the main window first, then writes a script, opens the window and picks the script, and presses
// Update last; each step relies on the one before it.
class ProfileUpdateWindow : public UpdateWindowFixture {
protected:
    // The script "run.pro" in Firmware/VARDEX-II sends an image of `imageLines` records (or
    // names one that is not there).
    fs::path WriteScript(int imageLines = 8, bool withImage = true) {
        // This is also the folder in which the file prompt is expected to start, as the first test
        // checks.
        const fs::path folder = m_data / "Firmware/VARDEX-II";
        fs::create_directories(folder);
        // The script asks for IMAGE.HEX while the file below is written as image.hex, so on a
        // case-sensitive file system a run sends its image only if the name is matched without
        // regard to case.
        std::ofstream(folder / "run.pro", std::ios::binary) << "SENDHEX IMAGE.HEX *UF\r\n";
        if (withImage)
            std::ofstream(folder / "image.hex", std::ios::binary) << IntelHexImage(imageLines);
        return folder / "run.pro";
    }

    // A failed ASSERT in here leaves this helper only; the calling test records the failure and
    // goes on with its next step.
    void OpenProfileAndChoose(const fs::path& script) {
        m_window->OnRunProFile();
        DrainEvents();
        ASSERT_TRUE(Profile()->isVisible());
        // The prompt is answered during the click, so the choice has to be queued before it.
        m_prompts->QueueChoice({script.string()});
        Profile()->BrowseButton()->click();
        ASSERT_EQ(Profile()->FileEdit()->text().toStdString(), script.filename().string());
    }
    // This name hides the fixture's own overload that takes a window, hence the qualified call.
    void PressUpdateAndWait() { UpdateWindowFixture::PressUpdateAndWait(*Profile()); }

    ProfileUpdate* Profile() const { return m_window->ProfileWindow(); }
};

TEST_F(ProfileUpdateWindow, AScriptRunsAtTheChosenPortAndHandsBack) {
    InstrumentSimulator& instrument = StartDetected();
    const fs::path script = WriteScript();
    OpenProfileAndChoose(script);
    const std::vector<AskedChoice> choices = m_prompts->Choices();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].choice.caption, "Select .PRO  file");
    EXPECT_EQ(choices[0].choice.startPath, (m_data / "Firmware/VARDEX-II").string() + "/");
    EXPECT_EQ(choices[0].choice.filter, "Zorvik PRO(*.pro *.PRO)");
    EXPECT_EQ(choices[0].choice.defaultSuffix, "pro");

    PressUpdateAndWait();

    // The whole list is compared, so a second box of any kind would fail the test as well.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"run.pro " + Text(147) + "\n" + Text(171)});
    // The expected records come from generating the same eight-record image again, not from
    // reading the file back.
    EXPECT_EQ(instrument.ImageRecords(), ImageRecordLines(IntelHexImage(8)));
    EXPECT_EQ(CountInLog("run.pro patch file successfully executed "), 1);
    EXPECT_EQ(CountInLog("Manual Update worker thread started"), 1);
    EXPECT_TRUE(fs::exists(ReminderFile())) << "the PRO-file window deletes no reminder";
    EXPECT_FALSE(Profile()->isVisible());
    EXPECT_TRUE(m_window->isVisible());
}

// The version check's answer comes after its ACK, late at a low baud, while the run starts: a
// byte of it must not stand where the run's first line waits for the instrument's XON.
TEST_F(ProfileUpdateWindow, TheVersionChecksLateAnswerDoesNotFailTheFirstLine) {
    InstrumentSimulator& instrument = StartDetected();
    LinkTiming timing = CurrentLinkTiming();
    // The pause is raised to 200 ms and the instrument answers after 60 ms, so the late answer
    // falls well inside it. Both are changed after StartDetected, which leaves the start with the
    // ordinary timing.
    timing.answerPauseMs = 200;
    SetLinkTiming(timing);
    instrument.SetAnswerDelayMs(60);
    OpenProfileAndChoose(WriteScript());

    PressUpdateAndWait();

    EXPECT_EQ(instrument.ImageRecords(), ImageRecordLines(IntelHexImage(8)));
    EXPECT_EQ(CountInLog("XON not received"), 0);
    EXPECT_FALSE(Profile()->isVisible());
}

struct SupportCase {
    const char* name;
    const char* veAnswer; // what "*?VE" answers; nullptr: NAK like "*?VER"
    bool runs;
};

// In each case "*?VER" is refused, so the window has to fall back to "*?VE". A version lets the
// script run; a NAK or the word ERR ends the attempt with text 142, one log line and a window that
// stays open. The log and the box list grow over the cases, so the checks compare with counts
// taken earlier.
TEST_F(ProfileUpdateWindow, TheSupportTestFallsBackToTheShortVersionQuery) {
    const SupportCase cases[] = {
        {"NAK, then a version", "3.10", true},
        {"NAK twice", nullptr, false},
        {"NAK, then ERR", "ERR", false},
    };
    int shortQueries = 0;
    InstrumentSimulator& instrument = StartDetected();
    for (const SupportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A run that returned to the main window may have it detect again: the instrument's
        // answers change only once that has ended.
        WaitForDetection();
        WaitForScan();
        // The first case does send an image; without this its records would still be there when
        // the refused cases expect none.
        instrument.ClearRecords();
        instrument.SetRefusedLine("*?VER");
        instrument.SetQueryAnswer("*?VE", c.veAnswer ? c.veAnswer : "");
        // Set in both directions on each pass: the second case turns the NAK on and the third has
        // to turn it off again.
        instrument.SetNak(!c.veAnswer);
        OpenProfileAndChoose(WriteScript());
        const size_t boxes = m_prompts->Boxes().size();
        const int refusals = CountInLog("Not supported on this equipment model");
        PressUpdateAndWait();
        // The total must read 1, 2 and 3 after the three cases, which allows exactly one short
        // query for each.
        EXPECT_EQ(CountInLog("issuing *?VE command to the equipment"), ++shortQueries);
        EXPECT_EQ(instrument.ImageRecords().empty(), !c.runs);
        EXPECT_EQ(Profile()->isVisible(), !c.runs);
        // One box is expected whether the script ran or not. The ASSERT also keeps back() below
        // from being called on an empty list.
        ASSERT_EQ(m_prompts->Boxes().size(), boxes + 1);
        if (!c.runs) {
            EXPECT_EQ(BoxTexts().back(), Text(142));
            EXPECT_EQ(CountInLog("Not supported on this equipment model"), refusals + 1);
            EXPECT_TRUE(Profile()->isEnabled());
            // A refused attempt leaves the window open, so it is closed here before the next case
            // opens it from the main window.
            Profile()->ExitButton()->click();
        }
    }
}

// The port picked in the main window is taken as it stands: no scan, and the script runs there
// even when the record names another instrument.
TEST_F(ProfileUpdateWindow, AnExplicitPortIsUsedWithoutAScan) {
    InstrumentSimulator& detected = AddInstrument(VardexIIProfile());
    InstrumentSimulator& other = StartDetected();
    // Confirms that detection settled on the first instrument, so the port picked next really
    // differs from the recorded one.
    ASSERT_EQ(g_pEquipmentInfo->Identity().port, detected.SlavePath());
    m_window->PortCombo()->setCurrentText(QString::fromStdString(other.SlavePath()));
    // In a combo box that is not editable, setCurrentText changes nothing when no entry matches;
    // this check catches that before the run.
    ASSERT_EQ(m_window->PortCombo()->currentText().toStdString(), other.SlavePath());
    OpenProfileAndChoose(WriteScript());

    // Clicked directly and not through PressUpdateAndWait, so the status line can be read while
    // the update is still under way.
    Profile()->UpdateButton()->click();
    EXPECT_TRUE(Profile()->StatusLine()->text().isEmpty()) << "text 152 is for Auto only";
    ASSERT_TRUE(WaitUntil([this] { return !Profile()->IsUpdating(); }, 30000));
    DrainEvents();

    const std::string log = DayLog();
    // Only the log between the last file choice and the version check counts, since a detection
    // before it may have scanned. If the first text is missing, rfind gives npos, the find from
    // there gives npos too, and the one ASSERT covers both.
    const size_t chosen = log.rfind("File selected : ");
    const size_t tested = log.find("Checking the equipment with Version Command", chosen);
    ASSERT_NE(tested, std::string::npos);
    EXPECT_EQ(log.substr(chosen, tested - chosen).find("Scanning port : "), std::string::npos);
    EXPECT_EQ(other.ImageRecords(), ImageRecordLines(IntelHexImage(8)));
    EXPECT_TRUE(detected.ImageRecords().empty());
    EXPECT_EQ(BoxTexts().back(), "run.pro " + Text(147) + "\n" + Text(171));
}

// The port picked holds an instrument of another family than the one detected: it is asked for
// its name before the first image line, a box names both, and no image goes anywhere.
TEST_F(ProfileUpdateWindow, AnInstrumentOtherThanTheDetectedOneGetsNoFirmware) {
    InstrumentSimulator& detected = AddInstrument(VardexIIProfile());
    InstrumentSimulator& other = AddInstrument(VardexHDProfile());
    StartWindow();
    m_window->OnDetect();
    WaitForDetection();
    // The test needs the first instrument to be the detected one; the second is then the stranger
    // at the picked port.
    ASSERT_EQ(g_pEquipmentInfo->Identity().name, "TV-VARDEX-II");
    m_window->PortCombo()->setCurrentText(QString::fromStdString(other.SlavePath()));
    ASSERT_EQ(m_window->PortCombo()->currentText().toStdString(), other.SlavePath());
    OpenProfileAndChoose(WriteScript());

    PressUpdateAndWait();

    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "The equipment at port " + other.SlavePath() +
                                 " is not the one detected: nothing was sent.\nDetected: "
                                 "TV-VARDEX-II\nAnswering now: TV-VARDEX-HD");
    EXPECT_TRUE(other.ImageRecords().empty());
    EXPECT_TRUE(detected.ImageRecords().empty());
    EXPECT_EQ(other.Profile().version, "5.04");
    EXPECT_EQ(CountInLog("Firmware not sent: the equipment at port " + other.SlavePath() +
                         " answers TV-VARDEX-HD, the equipment detected is TV-VARDEX-II"),
              1);
    EXPECT_EQ(CountInLog("patch file successfully executed"), 0);
}

// No instrument is added, so Auto is the sole entry before the search and must still be after it.
// Both texts come in one box, and the window stays usable with its status line emptied.
TEST_F(ProfileUpdateWindow, AutoWithoutAnInstrumentShowsBox69And76AndLeavesAutoAlone) {
    StartWindow();
    ASSERT_EQ(PortListEntries(), std::vector<std::string>{"Auto"});
    OpenProfileAndChoose(WriteScript());
    PressUpdateAndWait();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(69) + "\n" + Text(76)});
    EXPECT_EQ(PortListEntries(), std::vector<std::string>{"Auto"});
    EXPECT_TRUE(Profile()->isVisible());
    EXPECT_TRUE(Profile()->isEnabled());
    EXPECT_TRUE(Profile()->StatusLine()->text().isEmpty());
}

TEST_F(ProfileUpdateWindow, AutoFindsAnInstrumentAt9600AndUpdatesItThere) {
    const fs::path equipment = m_program / "Equipment.xml";
    std::ifstream in(equipment, std::ios::binary);
    std::string entries((std::istreambuf_iterator<char>(in)), {});
    in.close();
    // The inner find locates the tag, the outer one the first 115200 entry after it, and 19 is the
    // length of that entry: 6 for the opening tag, 6 digits, 7 for the closing tag. Should either
    // text be absent, the position is npos and replace throws, so the test cannot go on with an
    // unchanged file.
    entries.replace(entries.find("<Baud>115200</Baud>", entries.find("<VARDEX-HD>")), 19,
                    "<Baud>9600</Baud>");
    std::ofstream(equipment, std::ios::binary) << entries;
    SimProfile slow = VardexIIProfile();
    slow.baud = 9600;
    InstrumentSimulator& instrument = AddInstrument(slow);
    // The window is started only now, after the equipment file has been rewritten and the 9600
    // baud instrument added.
    StartWindow();
    ASSERT_EQ(PortListEntries(), (std::vector<std::string>{"Auto", instrument.SlavePath()}));
    ASSERT_EQ(m_window->PortCombo()->currentText(), "Auto");
    OpenProfileAndChoose(WriteScript());

    Profile()->UpdateButton()->click();
    // No events are processed by the test since the click, so the window has to disable itself and
    // show text 152 within the click.
    EXPECT_FALSE(Profile()->isEnabled());
    EXPECT_EQ(Profile()->StatusLine()->text().toStdString(), Text(152));
    ASSERT_TRUE(WaitUntil([this] { return !Profile()->IsUpdating(); }, 30000));
    DrainEvents();

    EXPECT_EQ(instrument.ImageRecords(), ImageRecordLines(IntelHexImage(8)));
    EXPECT_FALSE(Profile()->isVisible());
}

TEST_F(ProfileUpdateWindow, AFailedScriptReturnsToTheMainWindowUnlikeTheManualWindow) {
    InstrumentSimulator& instrument = StartDetected();
    OpenProfileAndChoose(WriteScript(8, false));
    PressUpdateAndWait();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(182)});
    EXPECT_TRUE(instrument.ImageRecords().empty());
    EXPECT_FALSE(Profile()->isVisible());
    EXPECT_TRUE(m_window->isVisible());
    WaitForScan();
    // Two in all: the return to the main window looks for ports once more after the search at the
    // start. WaitForScan lets that second one finish first.
    EXPECT_EQ(CountInLog("Worker thread created to check for available ports"), 2);
}

TEST_F(ProfileUpdateWindow, ShowingTheWindowAgainForgetsTheChosenFile) {
    StartDetected();
    OpenProfileAndChoose(WriteScript());
    // Shows that the choice had taken effect, so the disabled button at the end is due to the
    // window being shown again.
    EXPECT_TRUE(Profile()->UpdateButton()->isEnabled());
    Profile()->NavButton(UpdateNav::Manual)->click();
    DrainEvents();
    EXPECT_TRUE(m_window->ManualWindow()->isVisible());
    m_window->ManualWindow()->NavButton(UpdateNav::Profile)->click();
    DrainEvents();
    ASSERT_TRUE(Profile()->isVisible());
    EXPECT_TRUE(Profile()->FileEdit()->text().isEmpty());
    EXPECT_FALSE(Profile()->UpdateButton()->isEnabled());
    EXPECT_EQ(Profile()->ExitButton()->toolTip().toStdString(), Text(29) + " " + Text(464));
}
