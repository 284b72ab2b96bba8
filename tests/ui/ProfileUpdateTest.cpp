// The PRO-file update window against simulated instruments on pseudo-terminals.
#include "ui/update/ProfileUpdate.h"
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/ReminderStore.h"
#include "ui/DesktopFixture.h"
#include "ui/FirmwarePackage.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/update/ManualUpdate.h"
#include "ui/widgets/ThemeButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Text(int number) {
    return LanguageText(TextId{number});
}

} // namespace

class ProfileUpdateWindow : public DesktopFixture {
protected:
    // A detected instrument with a reminder file; its port is selected in the port list.
    InstrumentSimulator& StartDetected(SimProfile profile = VardexIIProfile()) {
        InstrumentSimulator& instrument = AddInstrument(std::move(profile));
        StartWindow();
        fs::create_directories(m_data / "Reminder");
        std::ofstream(ReminderFile())
            << FormatReminderText("2003417", "3.10", "TV-VARDEX-II", {1, 1, 2099});
        m_window->OnDetect();
        WaitForDetection();
        return instrument;
    }

    // The script "run.pro" in Firmware/VARDEX-II sends an image of `imageLines` records (or
    // names one that is not there).
    fs::path WriteScript(int imageLines = 8, bool withImage = true) {
        const fs::path folder = m_data / "Firmware/VARDEX-II";
        fs::create_directories(folder);
        std::ofstream(folder / "run.pro", std::ios::binary) << "SENDHEX IMAGE.HEX *UF\r\n";
        if (withImage)
            std::ofstream(folder / "image.hex", std::ios::binary) << IntelHexImage(imageLines);
        return folder / "run.pro";
    }

    void OpenProfileAndChoose(const fs::path& script) {
        m_window->OnRunProFile();
        DrainEvents();
        ASSERT_TRUE(Profile()->isVisible());
        m_prompts->QueueChoice({script.string()});
        Profile()->BrowseButton()->click();
        ASSERT_EQ(Profile()->FileEdit()->text().toStdString(), script.filename().string());
    }
    void PressUpdateAndWait() {
        Profile()->UpdateButton()->click();
        ASSERT_TRUE(WaitUntil([this] { return !Profile()->IsUpdating(); }, 30000));
        DrainEvents();
    }

    ProfileUpdate* Profile() const { return m_window->ProfileWindow(); }
    fs::path ReminderFile() const { return m_data / "Reminder/2003417.txt"; }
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

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"run.pro " + Text(147) + "\n" + Text(171)});
    EXPECT_EQ(instrument.ImageRecords(), ImageRecordLines(IntelHexImage(8)));
    EXPECT_EQ(CountInLog("run.pro patch file successfully executed "), 1);
    EXPECT_EQ(CountInLog("Manual Update worker thread started"), 1);
    EXPECT_TRUE(fs::exists(ReminderFile())) << "the PRO-file window deletes no reminder";
    EXPECT_FALSE(Profile()->isVisible());
    EXPECT_TRUE(m_window->isVisible());
}

struct SupportCase {
    const char* name;
    bool refuseVer;       // "*?VER" gets NAK
    const char* veAnswer; // what "*?VE" answers; nullptr: nothing
    bool runs;
};

TEST_F(ProfileUpdateWindow, TheSupportTestFallsBackToTheShortVersionQuery) {
    const SupportCase cases[] = {
        {"NAK, then a version", true, "3.10", true},
    };
    int shortQueries = 0;
    InstrumentSimulator& instrument = StartDetected();
    for (const SupportCase& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.ClearRecords();
        instrument.SetRefusedLine(c.refuseVer ? "*?VER" : "");
        instrument.SetQueryAnswer("*?VE", c.veAnswer ? c.veAnswer : "");
        OpenProfileAndChoose(WriteScript());
        const size_t boxes = m_prompts->Boxes().size();
        PressUpdateAndWait();
        EXPECT_EQ(CountInLog("issuing *?VE command to the equipment"), ++shortQueries);
        EXPECT_EQ(instrument.ImageRecords().empty(), !c.runs);
        EXPECT_EQ(Profile()->isVisible(), !c.runs);
        ASSERT_EQ(m_prompts->Boxes().size(), boxes + 1);
        if (!c.runs) {
            EXPECT_EQ(BoxTexts().back(), Text(142));
            EXPECT_EQ(CountInLog("Not supported on this equipment model"), 1);
            EXPECT_TRUE(Profile()->isEnabled());
            Profile()->ExitButton()->click();
        }
    }
}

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
    entries.replace(entries.find("<Baud>115200</Baud>", entries.find("<VARDEX-HD>")), 19,
                    "<Baud>9600</Baud>");
    std::ofstream(equipment, std::ios::binary) << entries;
    SimProfile slow = VardexIIProfile();
    slow.baud = 9600;
    InstrumentSimulator& instrument = AddInstrument(slow);
    StartWindow();
    ASSERT_EQ(PortListEntries(), (std::vector<std::string>{"Auto", instrument.SlavePath()}));
    ASSERT_EQ(m_window->PortCombo()->currentText(), "Auto");
    OpenProfileAndChoose(WriteScript());

    Profile()->UpdateButton()->click();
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
    EXPECT_EQ(CountInLog("Worker thread created to check for available ports"), 2);
}

TEST_F(ProfileUpdateWindow, ShowingTheWindowAgainForgetsTheChosenFile) {
    StartDetected();
    OpenProfileAndChoose(WriteScript());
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
