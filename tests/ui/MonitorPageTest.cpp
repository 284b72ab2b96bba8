// The Monitor page of the Advanced-utilities window against the instrument simulator.
#include "ui/measure/Monitor.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "link/Serial.h"
#include "support/OpenDescriptors.h"
#include "ui/DesktopFixture.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/Ctab.h"
#include "ui/main/BrantixGui.h"
#include "ui/measure/MeasurementPanel.h"
#include "ui/widgets/JobRunner.h"
#include "ui/widgets/ThemeButton.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <utility>

// Runs the Monitor page inside the real Advanced-utilities window, with the simulator at the other
// end of the serial port. Connect fills in the instrument record without a detection, StartAt
// begins a run, and the run's progress is seen through g_bMonitorRunning, the panel and the lines
// the simulator received. The page, the panel and the simulator change while events are processed,
// hence the many WaitUntil calls.
class MonitorPage : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // The flag is global and outlives a test, so it is cleared before the window is built; a
        // leftover true would look like a run in progress.
        g_bMonitorRunning = false;
        m_sim = &AddInstrument(VardexIIProfile());
        StartWindow();
        m_window->OnAdvancedUtilities();
        DrainEvents();
        Advanced().Tabs()->setCurrentIndex(Ctab::MonitorPage);
        DrainEvents();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // page that is not showing.
        ASSERT_TRUE(Page().isVisible());
    }
    void TearDown() override {
        // Some tests end with the panel still live, and a failed assertion can leave one too. Stop
        // is clicked only in those cases.
        if (g_bMonitorRunning)
            Click("MonitorStop");
        // The job has to report before the base class takes the fixture down, or its result could
        // arrive after the window is gone.
        WaitUntil([] { return JobRunner::Instance().RunningCount() == 0; }); // the run reports
        g_bMonitorRunning = false;
        DesktopFixture::TearDown();
    }

    BrantixGui& Advanced() const { return *m_window->Brantix(); }
    Monitor& Page() const {
        // The cast is unchecked, so it holds only as long as the tab at Ctab::MonitorPage is a
        // Monitor.
        return *static_cast<Monitor*>(Advanced().Tabs()->PageAt(Ctab::MonitorPage));
    }
    // Returns null if no child has both this name and this type. Callers use the result directly,
    // so a renamed widget ends in a crash rather than a failed expectation.
    template <class T = QWidget> T* Find(const char* name) const {
        return Page().findChild<T*>(name);
    }
    void Click(const char* button) { Find<ThemeButton>(button)->click(); }
    // The record of a detected instrument at the simulator.
    void Connect(const SimProfile& profile) {
        // Simulator and instrument record are filled from the same profile, so that the commands
        // the page picks match what the simulator answers. The port is the simulator's own path.
        m_sim->SetProfile(profile);
        EquipmentIdentity identity;
        identity.name = profile.name;
        identity.version = profile.version;
        identity.port = m_sim->SlavePath();
        identity.commandType = profile.commandType;
        identity.modelId = 1;
        identity.familyId = profile.familyId;
        identity.baudRate = profile.baud;
        g_pEquipmentInfo->SetIdentity(identity);
    }
    // The text goes in as typed, in MHz, and an empty string is a valid start too, as the DVB-C
    // test shows.
    void StartAt(const char* frequency) {
        Find<QLineEdit>("MonitorFrequency")->setText(frequency);
        Click("MonitorStart");
    }
    bool MenuEnabled() const {
        const QList<QAction*> entries = Advanced().findChild<QMenuBar*>("AdvMenu")->actions();
        // True only if no entry is disabled, so a single disabled entry is enough to make it
        // false.
        return std::all_of(entries.begin(), entries.end(),
                           [](QAction* entry) { return entry->isEnabled(); });
    }
    // The state that must be reached however a run ends: by Stop, by a failure or by a lost port.
    // Automatic identification must be selected again even if another choice was made before the
    // start.
    void ExpectUnlocked() {
        EXPECT_FALSE(g_bMonitorRunning);
        EXPECT_TRUE(Find("MonitorStart")->isEnabled());
        EXPECT_FALSE(Find("MonitorStop")->isEnabled());
        EXPECT_TRUE(Advanced().findChild<QWidget*>("AdvDetect")->isEnabled());
        EXPECT_TRUE(MenuEnabled());
        EXPECT_TRUE(Find<QRadioButton>("MonitorAutoIdentify")->isChecked());
    }
    // Gives an empty string while there is no panel or no such label, so it can be polled from the
    // moment Start is clicked.
    QString Text(int control) const {
        QLabel* label = Page().Panel() ? Page().Panel()->Control(control) : nullptr;
        return label ? label->text() : QString();
    }

    InstrumentSimulator* m_sim = nullptr;
};

TEST_F(MonitorPage, StartShowsTheLivePanelAndStopUnlocks) {
    Connect(VardexIIProfile());
    StartAt("474.25");
    EXPECT_TRUE(g_bMonitorRunning);
    EXPECT_FALSE(Find("MonitorStart")->isEnabled());
    EXPECT_TRUE(Find("MonitorStop")->isEnabled());
    EXPECT_FALSE(Advanced().findChild<QWidget*>("AdvDetect")->isEnabled());
    EXPECT_FALSE(Advanced().findChild<QWidget*>("AdvExitButton")->isEnabled());
    EXPECT_FALSE(MenuEnabled());

    // The panel does not open within the click on Start, so it has to be waited for.
    ASSERT_TRUE(WaitUntil([this] { return Page().Panel() != nullptr; }));
    EXPECT_EQ(Page().Panel()->objectName(), "PanelDvbTH");
    EXPECT_EQ(Page().Panel()->geometry(), Find("MonitorFrame")->geometry());
    ASSERT_TRUE(WaitUntil([this] { return Text(3527) == "474.25"; }));
    const QString level = Text(3537);
    // A single reading could be shown and then stay frozen; a changed level proves that the panel
    // keeps refreshing.
    ASSERT_TRUE(WaitUntil([&] { return Text(3537) != level; }));
    EXPECT_NE(Text(3520), "Err");

    // A tab switch is refused while the Monitor runs.
    Advanced().Tabs()->OnTcnSelchange(Ctab::TerminalPage);
    DrainEvents();
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::MonitorRunningStopFirst));
    EXPECT_EQ(Advanced().Tabs()->currentIndex(), Ctab::MonitorPage);

    Click("MonitorStop");
    // Checked without waiting: Stop must have removed the panel by the time the click returns.
    EXPECT_EQ(Page().Panel(), nullptr);
    ExpectUnlocked();
    EXPECT_TRUE(Find<QLineEdit>("MonitorFrequency")->text().isEmpty());
    EXPECT_EQ(CountInLog("DVBT/H screen closed."), 1);
}

TEST_F(MonitorPage, AFailedRunShowsItsBoxAndSelectsAutoIdentifyAgain) {
    Connect(VardexIIProfile());
    // The simulator turns down this one line, so the run starts normally and then fails by itself
    // while setting up analog FM.
    m_sim->SetRefusedLine("*SA8");
    Find<QRadioButton>("MonitorIdentifyAnalogFm")->click();
    EXPECT_TRUE(Find<QRadioButton>("MonitorIdentifyAnalogFm")->isChecked());
    StartAt("98.5");
    ASSERT_TRUE(WaitUntil([] { return !g_bMonitorRunning; }));
    // The flag may drop before the box has been shown, so pending events are processed before the
    // boxes are read.
    DrainEvents();
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::AnalogFmTypeNotSet));
    EXPECT_EQ(Page().Panel(), nullptr);
    ExpectUnlocked();
}

TEST_F(MonitorPage, NotReadyRefusesWithoutLockingOrTouchingTheRadios) {
    Connect(VardexIIProfile());
    Find<QRadioButton>("MonitorIdentifyAnalogFm")->click(); // chosen while the instrument was there
    // An empty record means no instrument. It is set after the radio button was chosen, because
    // the choice needs an instrument to be there.
    g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
    StartAt("474.25");
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::NoEquipmentConnected));
    EXPECT_FALSE(g_bMonitorRunning);
    // A refused start leaves the choice alone, whereas a run that started and failed goes back to
    // automatic identification.
    EXPECT_TRUE(Find<QRadioButton>("MonitorIdentifyAnalogFm")->isChecked());
    const std::vector<std::string> lines = m_sim->ReceivedLines();
    // 474.25 MHz is 474250 kHz, written with seven digits as 0474250. The count of 0 shows that no
    // tuning was attempted.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*FR0474250"), 0);
}

TEST_F(MonitorPage, StopWhileIdentifyingOpensNoPanelLater) {
    Connect(VardexIIProfile());
    // So many polls keep the identification from finishing by itself, which makes sure that Stop
    // arrives in the middle of it.
    m_sim->SetIdentificationPolls(1000);
    StartAt("474.25");
    ASSERT_TRUE(WaitUntil([this] { return m_sim->WaitForLine("*?AI", 1, 0); }));
    Click("MonitorStop");
    // The page unlocks at once, even though the job behind it may still be running; the wait below
    // covers that job.
    ExpectUnlocked();
    // Once the run has reported and its calls have arrived, nothing can open a panel any more.
    ASSERT_TRUE(WaitUntil([] { return JobRunner::Instance().RunningCount() == 0; }));
    EXPECT_TRUE(DrainEvents());
    EXPECT_EQ(Page().Panel(), nullptr);
    const std::vector<std::string> lines = m_sim->ReceivedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*EM2"), 0);
}

// Through a line that garbles every answer but the handshake, the panel shows "Err" where it
// showed readings, and the day log says so once instead of a result line per query.
TEST_F(MonitorPage, AGarbledLineShowsErrNotReadings) {
    Connect(VardexIIProfile());
    StartAt("474.25");
    ASSERT_TRUE(WaitUntil([this] { return Text(3527) == "474.25"; }));
    // Taken before the garbling starts, as the log already holds result lines from the good
    // cycles.
    const int results = CountInLog("Result for the command");
    m_sim->SetGarbledAnswers(true);
    const int cycles = Page().Panel()->Cycles();
    // The first of the three cycles may have begun before the line was garbled; those after it ran
    // wholly on garbled answers, so no old reading can remain.
    ASSERT_TRUE(WaitUntil([&] { return Page().Panel()->Cycles() >= cycles + 3; }));
    for (int control : {3527, 3534, 3537, 3540, 3543, 3520, 3545})
        EXPECT_EQ(Text(control), "Err") << control;
    EXPECT_EQ(Page().Panel()->Bar()->value(), 0);
    EXPECT_EQ(CountInLog("Garbled answer received for the command :"), 1);
    EXPECT_LE(CountInLog("Result for the command"), results + 1); // the cycle under way
    // Garbled answers are no reason to stop: the run goes on and no box appears. TearDown ends it.
    EXPECT_TRUE(g_bMonitorRunning);
    EXPECT_TRUE(BoxTexts().empty());
}

// A port that vanishes under the live panel ends the run with the box that names it (the
// terminal's), the page unlocked and the port closed.
TEST_F(MonitorPage, AVanishedPortClosesThePanelWithABoxThatNamesIt) {
    Connect(VardexIIProfile());
    const std::string port = m_sim->SlavePath();
    StartAt("474.25");
    ASSERT_TRUE(WaitUntil([this] { return Text(3527) == "474.25"; }));
    // Counts the descriptors open on the port while the panel is live, which may include some that
    // are not the run's. Only the difference matters: if 2 are held now, 1 must be left at the
    // end.
    const int held = DescriptorsOn(port);
    m_sim->PullCable();
    ASSERT_TRUE(WaitUntil([] { return !g_bMonitorRunning; }));
    DrainEvents();
    // Exactly one box, although several queries could fail on the lost port. The check is fatal
    // because front() needs an element.
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts().front(),
              "This could not be finished: Measurement panel.\nThe serial port " + port +
                  " is gone: it was unplugged or its device was closed.");
    EXPECT_EQ(m_prompts->Boxes().front().kind, BoxKind::Error);
    EXPECT_EQ(Page().Panel(), nullptr);
    ExpectUnlocked();
    EXPECT_EQ(CountInLog("DVBT/H screen closed."), 1);
    EXPECT_FALSE(g_SerialPort.IsOpen());
    EXPECT_EQ(DescriptorsOn(port), held - 1);
}

TEST_F(MonitorPage, KalderRefusesAnalogFmAndHidesTheFmDeviation) {
    Connect(VardexProfile());
    // A click, or a choice that is no click (the keyboard, an assistive tool).
    auto* analogFm = Find<QRadioButton>("MonitorIdentifyAnalogFm");
    // In Qt, click() emits clicked as well as toggled, while setChecked() emits only toggled. Both
    // ways have to lead to the refusal.
    const std::pair<const char*, std::function<void()>> choices[] = {
        {"click", [analogFm] { analogFm->click(); }},
        {"selection", [analogFm] { analogFm->setChecked(true); }},
    };
    for (const auto& [how, choose] : choices) {
        SCOPED_TRACE(how);
        const size_t boxes = BoxTexts().size();
        choose();
        // One box per attempt: moving the selection back to automatic must not raise a second one.
        // It also gives the next attempt the same starting point.
        ASSERT_EQ(BoxTexts().size(), boxes + 1);
        EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::AnalogFmNotAvailable));
        EXPECT_TRUE(Find<QRadioButton>("MonitorAutoIdentify")->isChecked());
    }

    // The simulator's signal type decides which panel opens: 0 gives the terrestrial one here, and
    // 2 gives DVB-C in the next test.
    m_sim->SetMonitorSignalType(0);
    StartAt("474.25");
    ASSERT_TRUE(WaitUntil([this] { return Page().Panel() != nullptr; }));
    EXPECT_EQ(Page().Panel()->objectName(), "PanelTerrestrial");
    EXPECT_FALSE(Page().Panel()->Control(3741)->isVisible());
    EXPECT_FALSE(Page().Panel()->Control(3742)->isVisible());
    int units = 0; // the deviation's unit goes with it
    for (const QLabel* label : Page().Panel()->findChildren<QLabel*>())
        if (label->text() == "kHz") {
            ++units;
            EXPECT_FALSE(label->isVisible());
        }
    // The unit label is found by its text. Without this count the loop would pass even if no "kHz"
    // label existed at all.
    EXPECT_EQ(units, 1);
    // Waiting for this query makes sure the panel is already talking to the instrument, so the
    // missing *FR line below is not merely one that has yet to be sent.
    ASSERT_TRUE(WaitUntil([this] { return m_sim->WaitForLine("*?FM", 1, 0); }));
    const std::vector<std::string> lines = m_sim->ReceivedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*FR0474250"), 0);
    Click("MonitorStop");
    EXPECT_EQ(CountInLog("Terrestrial screen closed."), 1);
}

TEST_F(MonitorPage, KalderTitlesAndTheDvbCBar) {
    Connect(VardexProfile());
    m_sim->SetMonitorSignalType(2);
    StartAt("");
    ASSERT_TRUE(WaitUntil([this] { return Page().Panel() != nullptr; }));
    EXPECT_EQ(Page().Panel()->findChild<QLabel*>("PanelTitle")->text(), "DVB-C QAM");
    EXPECT_EQ(Page().Panel()->Bar()->maximum(), 6);
    // QString copies the characters, so it does not depend on the string returned by LanguageText
    // staying alive.
    const QString scaleWord = LanguageText(TextId::QefWord).c_str();
    const QList<QLabel*> labels = Page().Panel()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [&](QLabel* label) { return label->text() == scaleWord; }));
    // Title, bar and labels could be right on a panel that never gets data; a filled control shows
    // that readings arrive.
    ASSERT_TRUE(WaitUntil([this] { return !Text(3661).isEmpty(); }));
}
