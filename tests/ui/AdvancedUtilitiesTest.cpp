/*
 * Drives the advanced utilities window as a user would and checks its tabs, its close rules, plan
 * editing, instrument detection, failing jobs and the firmware check. A fixture starts the main
 * window on first use, opens BrantixGui from it and reaches the controls by object name. The busy
 * flags and the unsaved mark are global atomics, so they are cleared around each test. Answers and
 * file choices for prompts are queued before the action that asks for them. Detection and plan
 * file work run as jobs, so a test waits for the job to end before it looks at the result. A
 * second fixture adds a loopback HTTP server that plays the firmware servlet.
 */
#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Settings.h"
#include "link/JobExecution.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "plans/PlanStore.h"
#include "support/EventBound.h"
#include "support/HttpTestServer.h"
#include "ui/DesktopFixture.h"
#include "ui/DialogScript.h"
#include "ui/UiWait.h"
#include "ui/UnsavedPlansQuestion.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/BrantixDetectionView.h"
#include "ui/advanced/ChannelList.h"
#include "ui/advanced/ChannelPlanEditorPage.h"
#include "ui/advanced/Ctab.h"
#include "ui/advanced/ReceivePlans.h"
#include "ui/advanced/UtilityWindow.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/WindowDirectory.h"
#include "ui/measure/MeasurementPanel.h"
#include "ui/measure/Monitor.h"
#include "ui/measure/Terminal.h"
#include "ui/update/ManualUpdate.h"
#include "ui/widgets/ThemeButton.h"
#include "update/ServerQueries.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// One Model entry of the file. It is an aggregate, so a test names only the leading members it
// cares about: {"SLOW-ONE", "9600"} keeps command type "1" and boot flag "False".
struct Description {
    std::string name;
    std::string baud = "115200";
    std::string cmdType = "1";
    std::string bootFlag = "False";
};

// An Equipment.xml whose descriptions use the simulator's queries.
std::string EquipmentXml(const std::vector<Description>& descriptions) {
    // The entries keep the order of the vector, and the detection tests depend on that, since the
    // walk begins with the first description. Values go in unescaped, so a name must not hold XML
    // markup characters.
    std::string text = "<?xml version=\"1.0\"?>\n<Equipment>\n";
    for (const Description& d : descriptions)
        text += "\t<Model>\n\t\t<Name>" + d.name + "</Name>\n\t\t<Baud>" + d.baud +
                "</Baud>\n\t\t<Command>*?MN</Command>\n\t\t<Version>*?VR</Version>\n"
                "\t\t<EID>*?ID</EID>\n\t\t<CmdType>" +
                d.cmdType + "</CmdType>\n\t\t<BootFlag>" + d.bootFlag + "</BootFlag>\n\t</Model>\n";
    return text + "</Equipment>\n";
}

// Returns the entries in list order, so that comparing with an expected vector checks order and
// count along with the texts.
std::vector<std::string> Entries(const QComboBox* combo) {
    std::vector<std::string> entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.push_back(combo->itemText(i).toStdString());
    return entries;
}

// The busy flags and the unsaved mark as no page has set them.
void ClearPageFlags() {
    // The list holds pointers because an atomic cannot be copied. A flag missing from this list
    // would carry over from one test, or one table row, to the next.
    for (std::atomic<bool>* flag : {&g_bTerminalConnected, &g_bMonitorRunning, &g_bPlanTransferBusy,
                                    &g_bDataloggerBusy, &g_bPlanModified})
        *flag = false;
}

} // namespace

// Fixture that starts the program lazily: a test can first write Equipment.xml or add simulated
// instruments, and the start-up scan already sees them when Open() creates the window.
class AdvancedUtilities : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // The flags outlive a test because they belong to the process, so a value left set
        // elsewhere would make the first tab switch or close be refused.
        ClearPageFlags();
    }
    void TearDown() override {
        // A test that leaves early through a failed ASSERT skips its own reset. Without this one
        // the hook would go on throwing in the jobs of later tests.
        SetJobRunHook({});
        ClearPageFlags();
        DesktopFixture::TearDown();
    }

    // The fixture's update server is a loopback port where nothing listens.
    void Start() { StartWindow(); }
    // Starts the program when needed and opens the window from the main window.
    BrantixGui& Open() {
        // A test that has already called Start() keeps its window, and a second Open() after a
        // close shows the same BrantixGui object again rather than a new one.
        if (!m_window)
            Start();
        m_window->OnAdvancedUtilities();
        DrainEvents();
        return *m_window->Brantix();
    }
    BrantixGui& Advanced() const { return *m_window->Brantix(); }
    void WriteEquipmentXml(const std::vector<Description>& descriptions) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. The tests here write it before Open(), so the start-up scan works with these
        // descriptions.
        std::ofstream(m_program / "Equipment.xml", std::ios::binary) << EquipmentXml(descriptions);
    }
    void Detect() {
        Advanced().OnBnClickedDetect();
        // IsDetecting() stays true while the update server is still being asked, so this wait
        // covers the firmware check as well as the scan. A failed ASSERT ends only this helper and
        // not the calling test.
        ASSERT_TRUE(WaitUntil([this] { return !Advanced().IsDetecting(); }));
        DrainEvents();
    }
    QWidget* ShownPage() const {
        // Looks for the page that is really visible instead of trusting the tab index, so a switch
        // that moves the tab but not the page is noticed. A child of a hidden window is not
        // visible, so with the window closed the result is null.
        for (int i = 0; i < Ctab::kPageCount; ++i)
            if (Advanced().Tabs()->PageAt(i)->isVisible())
                return Advanced().Tabs()->PageAt(i);
        return nullptr;
    }
    void ExpectDetectFails(const std::vector<std::string>& boxes, const std::string& logLine);
    // A plan file of one channel at 200 MHz, as the program writes it.
    std::string WritePlanFile(const std::string& name) {
        PlanStore written;
        written.NewPlan();
        // 200000 is 200.00 MHz in kHz. After a load the tables below expect this channel as "
        // CH200(200.00) 200000": the label comes back with three leading spaces.
        written.Record(0).m_channels.push_back({"200000", "202.75", "CH200(200.00)", {}});
        const std::string path = (m_root / (name + ".CAN")).string();
        // A failed save is reported but the path is returned all the same, so the caller goes on
        // and fails later as well. The base name of the file is what the editor lists: ABC.CAN
        // appears as (TER)ABC.
        EXPECT_TRUE(written.SavePlanFileTo(0, path));
        return path;
    }
    // Plan files are read and written by jobs: the page shows the result once the job reported.
    void WaitForPlanFiles() const {
        // Has to follow each load or save before the store or the lists are read, because until
        // the page stops working they can still show the state from before the job.
        ASSERT_TRUE(
            WaitUntil([this] { return !Advanced().PlanEditor()->IsWorking(); }, kEventBoundMs));
    }
    void LoadPlan(const std::string& path) {
        // The choice is queued first because the slot asks for the file as soon as it runs.
        m_prompts->QueueChoice({path});
        Advanced().PlanEditor()->OnBnClickedLoadOnePlan();
        WaitForPlanFiles();
    }
    // Types a frequency for the first channel of the selected plan, as the user does.
    void MoveFirstChannelTo(const QString& mhz) {
        ChannelPlanEditorPage& page = *Advanced().PlanEditor();
        // Setting the row from code is not a click, so the page's click handler is called by hand
        // to make it take up the selected channel. The plan must have at least one channel.
        page.ChannelList()->setCurrentRow(0);
        page.OnNmClickChannelList();
        auto* frequency = page.findChild<QLineEdit*>("Frequency");
        // The old frequency is cleared so that the typed digits do not join it, and Return commits
        // the entry. Typing 777 turns "CH200(200.00) 200000" into "CH200(777.00) 777000": the
        // CH200 part stays, only the frequency follows.
        frequency->clear();
        QTest::keyClicks(frequency, mhz);
        QTest::keyClick(frequency, Qt::Key_Return);
    }
    // The page emptied, then ABC.CAN loaded and its channel moved to 777 MHz: a change to lose.
    void LoadPlanAndMoveItsChannel() {
        Advanced().PlanEditor()->ClearPage();
        LoadPlan(WritePlanFile("ABC"));
        MoveFirstChannelTo("777");
        // Checks that the edit itself raised the unsaved mark. The tables that use this helper set
        // the flag again afterwards, which would otherwise hide an edit that goes unnoticed.
        ASSERT_TRUE(g_bPlanModified);
    }
    // Each plan's row and its channels, as the store holds them and the lists show them.
    std::vector<std::string> PlansShown() const {
        ChannelPlanEditorPage& page = *Advanced().PlanEditor();
        std::vector<std::string> shown;
        // The store index is also used as the list row, so this relies on both having the same
        // plans in the same order. With one plan moved to 777 MHz the result is "(TER)ABC:
        // CH200(777.00) 777000" followed by "shown    CH200(777.00)".
        for (int plan = 0; plan < page.Store().PlanCount(); ++plan) {
            std::string line = page.PlanList()->item(plan)->text().toStdString() + ":";
            for (const PlanChannel& channel : page.Store().Record(plan).m_channels)
                line += " " + channel.label + " " + channel.video;
            shown.push_back(line);
        }
        // The channel list shows one plan at a time, so these lines tell what is on screen for the
        // current plan, while the lines above cover the stored plans.
        for (int row = 0; row < page.ChannelList()->count(); ++row)
            shown.push_back("shown " + page.ChannelList()->RowText(row).toStdString());
        return shown;
    }
};

TEST_F(AdvancedUtilities, OpensWithItsTabsMenuAndTexts) {
    BrantixGui& advanced = Open();
    EXPECT_EQ(advanced.windowTitle().toStdString(), LanguageText(TextId::AdvancedUtilities));
    Ctab* tabs = advanced.Tabs();
    ASSERT_EQ(tabs->count(), 4);
    // This is also the order behind the plain tab numbers in the guard table further down: 0
    // plans, 1 datalogger, 2 monitor, 3 terminal.
    const TextId tabTexts[] = {TextId::ChannelPlansTab, TextId::DataloggerTab, TextId::MonitorTab,
                               TextId::TerminalTab};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->tabText(i).toStdString(), LanguageText(tabTexts[i]));
    EXPECT_EQ(ShownPage(), advanced.PlanEditor());

    const QList<QAction*> entries = advanced.findChild<QMenuBar*>("AdvMenu")->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text().toStdString(), LanguageText(TextId::FileMenu));
    EXPECT_EQ(entries[1]->text().toStdString(), LanguageText(TextId::ToolsMenu));
    EXPECT_EQ(entries[2]->text().toStdString(), LanguageText(TextId::Help));
    EXPECT_EQ(advanced.findChild<QAction*>("AdvCsvViewer")->text().toStdString(),
              LanguageText(TextId::CsvViewer));
    EXPECT_EQ(advanced.findChild<QAction*>("AdvTextEditor")->text().toStdString(),
              LanguageText(TextId::TextEditor));
    EXPECT_EQ(advanced.DetectButton()->toolTip().toStdString(),
              LanguageText(TextId::DetectConnectedEquipment));
    EXPECT_EQ(advanced.findChild<QLabel*>("AdvPortLabel")->text().toStdString(),
              LanguageText(TextId::SerialPortCaption));

    // A new language relabels everything on the next show.
    advanced.close();
    // The language is changed while the window is closed. The tab and menu pointers taken earlier
    // are used again below, so reopening has to relabel the existing controls and not build new
    // ones.
    m_window->OnLanguage(1);
    Open();
    EXPECT_EQ(tabs->tabText(3).toStdString(), LanguageText(TextId::TerminalTab));
    EXPECT_EQ(entries[1]->text().toStdString(), LanguageText(TextId::ToolsMenu));
    // The two comparisons above would also hold if the language had never changed. The "[P] "
    // prefix shows that the texts really come from the other language.
    EXPECT_EQ(LanguageText(TextId::ToolsMenu).rfind("[P] ", 0), 0u);
}

// Every page reaches the window it lives in by its type, whatever the controls are named; what
// the window locks for a page is its menu bar, its port list, Detect and Exit.
TEST_F(AdvancedUtilities, PagesLockTheirWindowThroughItsInterface) {
    BrantixGui& advanced = Open();
    // The cast gives the address of the interface part of the window, which need not equal the
    // address of the BrantixGui object, so both sides are compared as IUtilityWindow pointers.
    for (int i = 0; i < Ctab::kPageCount; ++i)
        EXPECT_EQ(&UtilityWindowOf(*advanced.Tabs()->PageAt(i)),
                  static_cast<IUtilityWindow*>(&advanced))
            << i;
    const QList<QAction*> entries = advanced.findChild<QMenuBar*>("AdvMenu")->actions();
    const QWidget* locked[] = {advanced.PortCombo(), advanced.DetectButton(),
                               advanced.findChild<QWidget*>("AdvExitButton")};
    // Checks the menu entries one by one as well as the three controls, so a lock that reaches
    // only some of them fails with the name of the one it missed.
    const auto expectEnabled = [&](bool enabled) {
        for (QAction* entry : entries)
            EXPECT_EQ(entry->isEnabled(), enabled) << entry->text().toStdString();
        for (const QWidget* control : locked)
            EXPECT_EQ(control->isEnabled(), enabled) << control->objectName().toStdString();
    };
    IUtilityWindow& window = UtilityWindowOf(*advanced.Tabs()->PageAt(Ctab::MonitorPage));
    // The menu bar and the port controls are locked by separate calls, and the check comes only
    // after both. Leaving one out would fail one half of expectEnabled().
    window.DisableMenuBar();
    window.SetPortControlsEnabled(false);
    expectEnabled(false);
    window.EnableMenuBar();
    window.SetPortControlsEnabled(true);
    expectEnabled(true);

    QWidget alone; // a page shown on its own locks nothing
    // A widget outside a utility window still gets an interface to call, but the calls must not
    // reach the window that happens to be open. That is why the open window is expected to be
    // enabled afterwards.
    UtilityWindowOf(alone).DisableMenuBar();
    UtilityWindowOf(alone).SetPortControlsEnabled(false);
    expectEnabled(true);
}

// The guard of a tab switch, in its order: the first flag that is set decides.
TEST_F(AdvancedUtilities, TabSwitchGuardTable) {
    Open();
    // One row per reason to refuse or allow a switch. Terminal and monitor refuse with a box, a
    // plan transfer and a datalogger run refuse without one, and unsaved changes leave the
    // decision to the user only when a plan is listed. An unsaved mark with an empty list lets the
    // switch through and is dropped.
    const struct {
        const char* what;
        std::atomic<bool>* flag;
        // True loads ABC.CAN and moves its channel to 777 MHz, so that the question has a real
        // change to keep or discard.
        bool listed;
        std::optional<BoxAnswer> answer;
        int startTab;
        int pick;
        // Empty when the row must show no box at all.
        std::optional<TextId> box;
        int tabAfter;
        // The rows that go through all pick tab 2, which is why the checks below look for the
        // monitor page and its log line.
        bool switched;
        bool modifiedAfter;
        // The plan's channel afterwards; nothing when no plan is listed.
        const char* channelAfter = nullptr;
    } cases[] = {
        {"terminal",
         &g_bTerminalConnected,
         false,
         {},
         3,
         2,
         TextId::TerminalConnectedStopFirst,
         3,
         false,
         false},
        {"monitor",
         &g_bMonitorRunning,
         false,
         {},
         2,
         1,
         TextId::MonitorRunningStopFirst,
         2,
         false,
         false},
        {"plan transfer", &g_bPlanTransferBusy, false, {}, 0, 2, {}, 0, false, false},
        {"datalogger", &g_bDataloggerBusy, false, {}, 1, 2, {}, 1, false, false},
        {"unsaved, listed, Yes", &g_bPlanModified, true, BoxAnswer::Yes, 0, 2,
         TextId::KeepUnsavedPlansQuestion, 0, false, true, "   CH200(777.00) 777000"},
        {"unsaved, listed, No", &g_bPlanModified, true, BoxAnswer::No, 0, 2,
         TextId::KeepUnsavedPlansQuestion, 2, true, false, "   CH200(200.00) 200000"},
        {"unsaved, empty list", &g_bPlanModified, false, {}, 0, 2, {}, 2, true, false},
        {"nothing set", nullptr, false, {}, 0, 2, {}, 2, true, false},
    };
    Ctab* tabs = Advanced().Tabs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags have to go before the tab is set: a flag left from the previous row would
        // refuse the move to this row's start tab.
        ClearPageFlags();
        tabs->setCurrentIndex(c.startTab);
        Advanced().PlanEditor()->ClearPage();
        if (c.listed)
            LoadPlanAndMoveItsChannel();
        // For the rows with a listed plan the edit has already raised the mark. This line matters
        // for the busy flags and for the unsaved mark without a plan.
        if (c.flag)
            *c.flag = true;
        if (c.answer)
            m_prompts->QueueAnswer(*c.answer);
        // The baselines are taken after the move to the start tab, since the row that starts on
        // the monitor tab writes its own "Monitor invoked" line on the way there.
        QWidget* shownBefore = ShownPage();
        const size_t boxesBefore = m_prompts->Boxes().size();
        const int monitorLines = CountInLog("Monitor invoked");
        tabs->setCurrentIndex(c.pick);
        EXPECT_EQ(tabs->currentIndex(), c.tabAfter);
        // An ASSERT and not an EXPECT, because the next lines read the last box and would
        // otherwise run on an empty or outdated list.
        ASSERT_EQ(m_prompts->Boxes().size(), boxesBefore + (c.box ? 1 : 0));
        if (c.box) {
            EXPECT_EQ(m_prompts->Boxes().back().text, LanguageText(*c.box));
        }
        if (c.box == TextId::KeepUnsavedPlansQuestion)
            ExpectTheQuestionSaysYesKeepsNoDiscards(m_prompts->Boxes().back().text);
        // A refused switch must leave the old page on screen, not only put the tab index back.
        EXPECT_EQ(ShownPage(), c.switched ? tabs->PageAt(2) : shownBefore);
        EXPECT_EQ(CountInLog("Monitor invoked"), monitorLines + (c.switched ? 1 : 0));
        EXPECT_EQ(g_bPlanModified.load(), c.modifiedAfter);
        // The first 16 characters are the label as the channel list shows it: three spaces and the
        // 13 characters of "CH200(777.00)". The frequency after it exists only in the store. Yes
        // keeps 777.00 and No brings 200.00 back.
        if (c.channelAfter) {
            EXPECT_EQ(PlansShown(),
                      (std::vector<std::string>{"(TER)ABC: " + std::string(c.channelAfter),
                                                "shown " + std::string(c.channelAfter, 16)}));
        }
    }
}

TEST_F(AdvancedUtilities, TerminalTabHidesTheTopControlsAndOtherTabsShowThem) {
    BrantixGui& advanced = Open();
    // Object names of controls that are looked up in the window itself. A renamed control makes
    // findChild return null, and the test would then crash rather than fail.
    const char* names[] = {"AdvDetect",    "AdvPortCombo", "AdvStatusLabel",
                           "AdvBlinkText", "AdvPortLabel", "AdvExitButton"};
    advanced.Tabs()->setCurrentIndex(Ctab::TerminalPage);
    for (const char* name : names)
        EXPECT_FALSE(advanced.findChild<QWidget*>(name)->isVisible()) << name;
    // Exactly one line for one visit, so a switch that notifies its page twice is caught too.
    EXPECT_EQ(CountInLog("Terminal invoked"), 1);
    advanced.Tabs()->setCurrentIndex(Ctab::DataloggerPage);
    for (const char* name : names)
        EXPECT_TRUE(advanced.findChild<QWidget*>(name)->isVisible()) << name;
    EXPECT_EQ(CountInLog("Datalogger invoked"), 1);
}

// The close rules, in their order; only a close that goes through logs and hands back.
TEST_F(AdvancedUtilities, CloseGuardTable) {
    // Compared with a tab switch, a close differs in two places: a plan transfer writes a message
    // into the editor page, and the unsaved question comes even when the plan list is empty.
    const struct {
        const char* what;
        std::atomic<bool>* flag;
        std::optional<BoxAnswer> answer;
        std::optional<TextId> box;
        bool closes;
        bool busyMessage;
        // The plan's channel afterwards, also once the window is open again; nothing when no plan
        // is listed.
        const char* channelAfter = nullptr;
    } cases[] = {
        {"terminal", &g_bTerminalConnected, {}, TextId::TerminalConnectedStopFirst, false, false},
        {"monitor", &g_bMonitorRunning, {}, TextId::MonitorRunningStopFirst, false, false},
        {"datalogger", &g_bDataloggerBusy, {}, {}, false, false},
        {"plan transfer", &g_bPlanTransferBusy, {}, {}, false, true},
        {"unsaved, Yes", &g_bPlanModified, BoxAnswer::Yes, TextId::KeepUnsavedPlansQuestion, false,
         false, "   CH200(777.00) 777000"},
        {"unsaved, No", &g_bPlanModified, BoxAnswer::No, TextId::KeepUnsavedPlansQuestion, true,
         false, "   CH200(200.00) 200000"},
        // Asked even with no plan listed.
        {"unsaved, none listed, No", &g_bPlanModified, BoxAnswer::No,
         TextId::KeepUnsavedPlansQuestion, true, false},
        {"nothing set", nullptr, {}, {}, true, false},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows that close the window reopen it at their end. This covers a row whose window closed
        // against expectation, so that the rows after it still test an open window.
        if (!Advanced().isVisible())
            Open();
        ClearPageFlags();
        Advanced().PlanEditor()->ClearPage();
        if (c.channelAfter)
            LoadPlanAndMoveItsChannel();
        if (c.flag)
            *c.flag = true;
        if (c.answer)
            m_prompts->QueueAnswer(*c.answer);
        const size_t boxesBefore = m_prompts->Boxes().size();
        const int exits = CountInLog("Advanced utilities exited");
        QTextEdit* messages = Advanced().PlanEditor()->MessageWindow();
        // Loading and editing a plan may have left messages, so the window is emptied and only
        // what the close itself writes is compared.
        messages->clear();
        Advanced().close();
        DrainEvents();
        // The two windows take turns: the main window shows up only when the close went through,
        // and stays hidden when it was refused.
        EXPECT_EQ(Advanced().isVisible(), !c.closes);
        EXPECT_EQ(m_window->isVisible(), c.closes);
        ASSERT_EQ(m_prompts->Boxes().size(), boxesBefore + (c.box ? 1 : 0));
        if (c.box) {
            EXPECT_EQ(m_prompts->Boxes().back().text, LanguageText(*c.box));
        }
        if (c.box == TextId::KeepUnsavedPlansQuestion)
            ExpectTheQuestionSaysYesKeepsNoDiscards(m_prompts->Boxes().back().text);
        EXPECT_EQ(CountInLog("Advanced utilities exited"), exits + (c.closes ? 1 : 0));
        EXPECT_EQ(messages->toPlainText().toStdString(),
                  c.busyMessage ? LanguageText(TextId::OptionsRefusedWhileRunning) + "\n" : "");
        // A close that goes through also empties the port list and drops the unsaved mark.
        // Reopening here lets the plan check below run on the reopened window, so it shows that No
        // restored the plan for good.
        if (c.closes) {
            EXPECT_EQ(Advanced().PortCombo()->count(), 0);
            EXPECT_FALSE(g_bPlanModified);
            Open();
        }
        if (c.channelAfter) {
            EXPECT_EQ(PlansShown(),
                      (std::vector<std::string>{"(TER)ABC: " + std::string(c.channelAfter),
                                                "shown " + std::string(c.channelAfter, 16)}));
        }
    }
}

// No puts back what was last loaded or saved of each plan and drops the plans never saved; with
// nothing unsaved left, the next switch asks nothing, also after another plan was saved.
TEST_F(AdvancedUtilities, NoPutsThePlansBackAsTheyWereLastLoadedOrSaved) {
    Open();
    ChannelPlanEditorPage& page = *Advanced().PlanEditor();
    // Two plans loaded from files give each its own restore point at 200.00. The steps below move
    // these points apart, so that a restore mixing them up is noticed.
    LoadPlan(WritePlanFile("ABC"));
    LoadPlan(WritePlanFile("XYZ"));
    page.PlanList()->setCurrentRow(0);
    page.OnNmClickPlanList();
    MoveFirstChannelTo("777");
    // Saving at 777.00 makes that the new restore point of ABC. The later change to 555 is then
    // the only part of ABC that No may take away.
    m_prompts->QueueChoice({(m_root / "ABC.CAN").string()});
    page.OnBnClickedSaveOnePlan();
    WaitForPlanFiles();
    MoveFirstChannelTo("555");
    page.PlanList()->setCurrentRow(1);
    page.OnNmClickPlanList();
    // XYZ is never saved after this change, so it has to fall back to the 200.00 of its file,
    // while ABC goes back to 777.00 and not to 200.00.
    MoveFirstChannelTo("333");
    // The third plan has neither been loaded nor saved, so there is nothing to go back to and No
    // has to remove its row.
    page.OnBnClickedNewPlan();
    ASSERT_EQ(page.PlanRowCount(), 3);

    m_prompts->QueueAnswer(BoxAnswer::No);
    Advanced().Tabs()->setCurrentIndex(Ctab::MonitorPage);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(Advanced().Tabs()->currentIndex(), Ctab::MonitorPage);
    EXPECT_EQ(PlansShown(), (std::vector<std::string>{"(TER)ABC:    CH200(777.00) 777000",
                                                      "(TER)XYZ:    CH200(200.00) 200000",
                                                      "shown    CH200(200.00)"}));
    EXPECT_FALSE(g_bPlanModified);

    // Saves a plan that has no pending change after the restore. If the restore had left a trace
    // of the dropped changes, the next switch would ask again and a second box would be counted.
    Advanced().Tabs()->setCurrentIndex(Ctab::PlanEditorPage);
    page.PlanList()->setCurrentRow(1);
    page.OnNmClickPlanList();
    m_prompts->QueueChoice({(m_root / "XYZ.CAN").string()});
    page.OnBnClickedSaveOnePlan();
    WaitForPlanFiles();
    Advanced().Tabs()->setCurrentIndex(Ctab::MonitorPage);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(Advanced().Tabs()->currentIndex(), Ctab::MonitorPage);
}

// A saved modifiable plan ticked Protected has an unsaved change like any other: the tab switch
// asks, No brings Modifiable back, Yes keeps Protected. Ticking the protection it already has
// changes nothing and asks nothing.
TEST_F(AdvancedUtilities, AProtectionChangeIsAnUnsavedChange) {
    Open();
    ChannelPlanEditorPage& page = *Advanced().PlanEditor();
    auto* protectedRadio = page.findChild<QRadioButton*>("Protected");
    auto* modifiableRadio = page.findChild<QRadioButton*>("Modifiable");
    const auto tick = [](QRadioButton* radio) {
        // Clicks close to the left edge, on the round indicator. The centre of a wide radio button
        // can lie beside its text, where a click does nothing.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(4, radio->height() / 2));
    };
    // One file serves both rounds: the first round saves the plan as modifiable into it, and the
    // second round loads that result.
    const std::string saved = WritePlanFile("ABC");
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        SCOPED_TRACE(answer == BoxAnswer::No ? "No" : "Yes");
        page.ClearPage();
        LoadPlan(saved);
        page.PlanList()->setCurrentRow(0);
        page.OnNmClickPlanList();
        // Ticked and saved first, so the round starts from a plan known to be modifiable and
        // without unsaved changes, whatever protection the loaded file carried.
        tick(modifiableRadio);
        m_prompts->QueueChoice({saved});
        page.OnBnClickedSaveOnePlan();
        WaitForPlanFiles();
        ASSERT_FALSE(g_bPlanModified);
        tick(modifiableRadio);
        EXPECT_FALSE(g_bPlanModified);

        tick(protectedRadio);
        // The count is taken per round because the boxes of the first round stay in the list.
        const size_t boxesBefore = BoxTexts().size();
        m_prompts->QueueAnswer(answer);
        Advanced().Tabs()->setCurrentIndex(Ctab::MonitorPage);
        ASSERT_EQ(BoxTexts().size(), boxesBefore + 1);
        ExpectTheQuestionSaysYesKeepsNoDiscards(BoxTexts().back());
        const bool kept = answer == BoxAnswer::Yes;
        EXPECT_EQ(Advanced().Tabs()->currentIndex(),
                  kept ? Ctab::PlanEditorPage : Ctab::MonitorPage);
        // The store is checked apart from the radio buttons below, so a restore that only redraws
        // the buttons, or only changes the record, fails.
        EXPECT_EQ(page.Store().Record(0).m_strProtection, kept ? "PROT" : "MOD");
        EXPECT_EQ(g_bPlanModified, kept);
        // After No this goes back from the monitor tab. After Yes the editor tab is still current
        // and nothing moves. Selecting the plan again makes the page set its radio buttons from
        // the record.
        Advanced().Tabs()->setCurrentIndex(Ctab::PlanEditorPage);
        page.PlanList()->setCurrentRow(0);
        page.OnNmClickPlanList();
        EXPECT_EQ(protectedRadio->isChecked(), kept);
        EXPECT_EQ(modifiableRadio->isChecked(), !kept);
    }
}

TEST_F(AdvancedUtilities, ClosingGoesBackToTheOpenerAndEscapeDoesNothing) {
    Start();
    QWidget& manual = *m_window->ManualWindow();
    // This mark decides who gets control back on close: with it set, the manual update window
    // appears and the main window stays hidden. The hand-over below opens the window by its name,
    // without going through OnAdvancedUtilities().
    m_window->Marks().m_bReturnToManual = true;
    m_window->hide();
    HandOverTo(m_window.get(), "Brantix");
    DrainEvents();
    ASSERT_TRUE(Advanced().isVisible());
    // Escape closes a plain QDialog and Return presses its default button, so a window that must
    // stay open has to ignore both.
    QTest::keyClick(&Advanced(), Qt::Key_Escape);
    QTest::keyClick(&Advanced(), Qt::Key_Return);
    DrainEvents();
    EXPECT_TRUE(Advanced().isVisible());

    // The spy is connected only now, so its count covers the exit alone, which must notify the
    // datalogger page exactly once.
    QSignalSpy notified(Advanced().Tabs(), &Ctab::DataLoggerPageNotified);
    Advanced().findChild<QAction*>("AdvExit")->trigger();
    DrainEvents();
    EXPECT_FALSE(Advanced().isVisible());
    EXPECT_TRUE(manual.isVisible());
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(notified.count(), 1);
    // The title goes back to the name used for the hand-over, while an open window carries the
    // translated title.
    EXPECT_EQ(Advanced().windowTitle(), "Brantix");
    EXPECT_FALSE(g_SerialPort.IsOpen());
}

TEST_F(AdvancedUtilities, StatusBarStandsWhereItsLanguageWantsIt) {
    Start();
    // Only x and width depend on the language. The top edge is 78 in each row, and the height
    // follows the font.
    const struct {
        const char* language;
        int x;
        int width;
    } cases[] = {{"Catala", 283, 510},  {"Francias", 300, 490}, {"Castellano", 340, 450},
                 {"Deutsch", 275, 515}, {"Francais", 280, 510}, {"English", 280, 510}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const fs::path language = m_program / "Language";
        // Only the name of the language matters for the position, so a language without a file
        // gets a copy of the English one. The test for existence is needed because copy_file fails
        // when the target is already there.
        if (!fs::exists(language / (std::string(c.language) + ".xml")))
            fs::copy_file(language / "English.xml", language / (std::string(c.language) + ".xml"));
        // The language is selected before the window is opened, and the window is closed at the
        // end of each round, since the position is set anew on opening.
        SetSelectedLanguage(c.language);
        Open();
        const QRect place = Advanced().findChild<QLabel*>("AdvStatusLabel")->geometry();
        EXPECT_EQ(place.topLeft(), QPoint(c.x, 78));
        EXPECT_EQ(place.width(), c.width);
        // As high as a line of whichever stand-in the machine gives for its font.
        EXPECT_GE(place.height(), Advanced().StatusText()->fontMetrics().height());
        Advanced().close();
        DrainEvents();
    }
}

TEST_F(AdvancedUtilities, WithoutAnInstrumentThePortListFollowsTheMainWindow) {
    AddInstrument(VardexIIProfile());
    BrantixGui& advanced = Open();
    // The second entry is chosen in the main window only. FillPortCombo() has to copy the
    // selection along with the entries.
    m_window->PortCombo()->setCurrentIndex(1);
    // Texts and a disabled button are planted first, so the checks below prove that the refill
    // clears both status lines and enables the transfer again, and not that they were in that
    // state anyway.
    m_window->findChild<QLabel*>("StatusText")->setText("stale");
    advanced.StatusText()->setText("stale");
    advanced.PlanEditor()->SetTransferButtonsEnabled(false);
    advanced.FillPortCombo();
    EXPECT_EQ(Entries(advanced.PortCombo()), PortListEntries());
    EXPECT_EQ(advanced.PortCombo()->currentIndex(), 1);
    EXPECT_TRUE(advanced.findChild<QPushButton*>("SendAllPlans")->isEnabled());
    EXPECT_TRUE(m_window->findChild<QLabel*>("StatusText")->text().isEmpty());
    EXPECT_TRUE(advanced.StatusText()->text().isEmpty());
}

// The instrument answers on the second pseudo-terminal; the first stays silent.
TEST_F(AdvancedUtilities, DetectFindsTheInstrumentOnTheSecondPortAndSelectsItInBothLists) {
    InstrumentSimulator& silent = AddInstrument(VardexIIProfile());
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    Start();
    // The port still exists but its simulator no longer answers. After Detect both lists must
    // therefore hold only "Auto" and the port that did answer.
    silent.SetNoXoff(true);
    BrantixGui& advanced = Open();
    QSignalSpy monitor(&advanced, &BrantixGui::MonitorInstrumentChanged);
    advanced.PortCombo()->setCurrentIndex(0); // Auto
    Detect();
    const std::vector<std::string> expected{"Auto", instrument.SlavePath()};
    EXPECT_EQ(Entries(advanced.PortCombo()), expected);
    EXPECT_EQ(PortListEntries(), expected);
    EXPECT_EQ(advanced.PortCombo()->currentText().toStdString(), instrument.SlavePath());
    EXPECT_EQ(m_window->PortCombo()->currentText().toStdString(), instrument.SlavePath());
    EXPECT_EQ(g_pEquipmentInfo->Identity().name, VardexIIProfile().name);
    // The start-up scan and the scan of Detect.
    EXPECT_EQ(CountInLog("ZORVIK equipment found at port : " + instrument.SlavePath()), 2);
    // The log joins the model name and "equipment" without a space, and the search text has to
    // match that exactly.
    EXPECT_EQ(CountInLog(VardexIIProfile().name +
                         "equipment detected at port : " + instrument.SlavePath()),
              1);
    EXPECT_TRUE(advanced.isEnabled() && advanced.DetectButton()->isEnabled());
    EXPECT_FALSE(advanced.IsBlinking());
    EXPECT_TRUE(advanced.BlinkText()->text().isEmpty());
    // How often the signal comes is left open. What counts is that the last one carries the name
    // of the detected instrument.
    ASSERT_GE(monitor.count(), 1);
    EXPECT_EQ(monitor.last().at(0).toString().toStdString(), VardexIIProfile().name);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(m_prompts->Boxes().empty()) << m_prompts->Boxes().front().text;
}

// The scan finds the instrument at the second distinct baud; the walk then probes the first
// description at its own baud, where nothing answers.
TEST_F(AdvancedUtilities, DetectScansEachDistinctBaudAndReportsASilentDescription) {
    // Two different bauds make each scan try the port twice. The simulator uses the baud of the
    // second entry, and the 9600 entry comes first so that the walk meets a description that gets
    // no answer.
    WriteEquipmentXml({{"SLOW-ONE", "9600"}, {VardexIIProfile().name, "115200"}});
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    Open();
    Detect();
    EXPECT_EQ(CountInLog("Issuing NULL command to check whether a ZORVIK equipment is connected "
                         "to the port : " +
                         instrument.SlavePath()),
              2 * 3); // start-up scan, the scan of Detect, the scan after the silent probe
    // One silent description ends the walk: there is a single box and no identity, although the
    // second description fits the instrument. The port stays listed because the last scan found
    // it, but the selection is back on "Auto".
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::NoResponseFromEquipment)});
    EXPECT_TRUE(g_pEquipmentInfo->Identity().name.empty());
    EXPECT_EQ(Entries(Advanced().PortCombo()),
              (std::vector<std::string>{"Auto", instrument.SlavePath()}));
    EXPECT_EQ(Advanced().PortCombo()->currentText(), "Auto");
}

// Two pseudo-terminals, the instrument on the second at the second distinct baud: the scan tries
// both bauds on both ports and finds only the second; the walk then probes the first description
// at its own baud there, where nothing answers, and scans once more.
TEST_F(AdvancedUtilities, DetectScansBothPortsAtEachBaudAndFindsTheSecond) {
    WriteEquipmentXml({{"SLOW-ONE", "9600"}, {VardexIIProfile().name, "115200"}});
    InstrumentSimulator& silent = AddInstrument(VardexIIProfile());
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    // Silenced before Open(), so the start-up scan misses this port as well. That is why it is
    // expected to be found 0 times.
    silent.SetNoXoff(true);
    Open();
    Detect();
    const std::string nullCommand =
        "Issuing NULL command to check whether a ZORVIK equipment is connected to the port : ";
    // Start-up scan, the scan of Detect and the scan after the silent probe; two bauds each.
    EXPECT_EQ(CountInLog(nullCommand + silent.SlavePath()), 3 * 2);
    EXPECT_EQ(CountInLog(nullCommand + instrument.SlavePath()), 3 * 2);
    EXPECT_EQ(CountInLog("ZORVIK equipment found at port : " + silent.SlavePath()), 0);
    // One line per scan and not per baud: three scans at two bauds make six attempts on this port,
    // but only the attempt at the second baud of each scan is answered.
    EXPECT_EQ(CountInLog("ZORVIK equipment found at port : " + instrument.SlavePath()), 3);
    const std::vector<std::string> found{"Auto", instrument.SlavePath()};
    EXPECT_EQ(Entries(Advanced().PortCombo()), found);
    EXPECT_EQ(PortListEntries(), found);
    EXPECT_EQ(Advanced().PortCombo()->currentText(), "Auto");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::NoResponseFromEquipment)});
    EXPECT_FALSE(g_SerialPort.IsOpen());
}

// A detection that fails shows its one box, writes its log line and leaves no instrument.
void AdvancedUtilities::ExpectDetectFails(const std::vector<std::string>& boxes,
                                          const std::string& logLine) {
    // The caller prepares Equipment.xml and the instrument before the call, since the window is
    // started here. The whole list of boxes is compared, so an extra box fails as much as a
    // missing one.
    Open();
    Detect();
    EXPECT_EQ(BoxTexts(), boxes);
    EXPECT_EQ(CountInLog(logLine), 1);
    EXPECT_TRUE(g_pEquipmentInfo->Identity().name.empty());
    // A failed detection must unlock what it had locked, or the user could not try again.
    EXPECT_TRUE(Advanced().isEnabled() && Advanced().PortCombo()->isEnabled());
    EXPECT_EQ(Advanced().PortCombo()->currentText(), "Auto");
}

TEST_F(AdvancedUtilities, DetectReportsBootModeOnly) {
    // The first entry has only its name set and keeps the default boot flag, while the second one
    // is marked as boot mode. The connected simulator plays the second, so the flag of the
    // matching entry has to decide.
    WriteEquipmentXml(
        {{VardexIIProfile().name}, {VardexIIBootProfile().name, "115200", "1", "True"}});
    AddInstrument(VardexIIBootProfile());
    // The search text has to match the program's log line letter for letter.
    ExpectDetectFails({LanguageText(TextId::EquipmentInBootMode)}, "Equipmemt is in BOOT mode.");
    EXPECT_EQ(FindWindow<QWidget>("Boot"), nullptr);
}

TEST_F(AdvancedUtilities, DetectRefusesACommandTypeOtherThanZeroOrOne) {
    // "2" is the nearest value above the accepted 0 and 1. The instrument itself is a normal one,
    // so only the configuration can cause the refusal.
    WriteEquipmentXml({{VardexIIProfile().name, "115200", "2"}});
    AddInstrument(VardexIIProfile());
    ExpectDetectFails({LanguageText(TextId::InvalidCommandTypeInEquipmentXml)},
                      "Invalid command type value in configuration file");
}

TEST_F(AdvancedUtilities, DetectWithNothingConnectedSaysSo) {
    // No instrument is added, so there is nothing for the scan to find. The box joins two texts
    // with a line break, and it has to be one box and not two.
    ExpectDetectFails({LanguageText(TextId::NoEquipmentConnected) + "\n" +
                       LanguageText(TextId::SwitchOnAndConnectEquipment)},
                      "No ZORVIK equipment connected to the PC");
}

// Another program holds the instrument's port: the box names the port, as the main window's does,
// and does not blame the instrument.
TEST_F(AdvancedUtilities, DetectWithThePortHeldByAnotherProgramNamesThePort) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    Open();
    CSerial otherProgram;
    // The port is taken only after the window has opened, so the start-up scan still finds it free
    // and the single log line expected below belongs to Detect.
    ASSERT_EQ(otherProgram.Open(instrument.SlavePath(), 0, 0, true), SerialResult::Success);
    Detect();
    ASSERT_EQ(m_prompts->Boxes().size(), 1u);
    const ShownBox box = m_prompts->Boxes().front();
    EXPECT_EQ(box.text, "Port in use by another program: " + instrument.SlavePath());
    EXPECT_EQ(box.caption, LanguageText(TextId::Error));
    EXPECT_EQ(box.kind, BoxKind::Error);
    EXPECT_EQ(CountInLog("port in use by another program: " + instrument.SlavePath()), 1);
    EXPECT_TRUE(g_pEquipmentInfo->Identity().name.empty());
    EXPECT_TRUE(Advanced().isEnabled() && Advanced().DetectButton()->isEnabled());
}

TEST_F(AdvancedUtilities, DetectWhileTheTerminalIsConnectedStartsNothing) {
    AddInstrument(VardexIIProfile());
    BrantixGui& advanced = Open();
    // Set after opening, and the slot is called directly. The refusal happens before a job is
    // started, so it can be checked at once, without waiting.
    g_bTerminalConnected = true;
    advanced.OnBnClickedDetect();
    EXPECT_FALSE(advanced.IsDetecting());
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{LanguageText(TextId::TerminalConnectedStopFirst)});
    EXPECT_EQ(CountInLog("Detection of models started"), 0);
}

// A job of this window that ends with an error: what its road had locked comes back, one box says
// which job broke off and why, and the day log has one line for it.
TEST_F(AdvancedUtilities, AJobThatFailsRestoresTheWindowAndSaysWhy) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    BrantixGui& advanced = Open();
    // The monitor needs a detected instrument to start, so a good detection comes first. The hook
    // is not set yet, so this one runs undisturbed.
    Detect();
    ASSERT_EQ(g_pEquipmentInfo->Identity().name, VardexIIProfile().name);
    auto* monitor = static_cast<Monitor*>(advanced.Tabs()->PageAt(Ctab::MonitorPage));
    auto* terminal = static_cast<Terminal*>(advanced.Tabs()->PageAt(Ctab::TerminalPage));
    const auto monitorButton = [monitor](const char* name) {
        return monitor->findChild<ThemeButton*>(name);
    };
    const QList<QAction*> menu = advanced.findChild<QMenuBar*>("AdvMenu")->actions();
    // Each row names a job by its description, starts it the way the user would, tells when the
    // window considers it over and checks what must be usable again. The functions capture the
    // pages by reference and run only inside this test.
    const struct {
        const char* job;
        int tab;
        std::function<void()> road;
        std::function<bool()> ended;
        std::function<void()> expectRestored;
    } cases[] = {
        {"Monitor", Ctab::MonitorPage, [&] { monitorButton("MonitorStart")->click(); },
         [&] { return monitorButton("MonitorStart")->isEnabled(); },
         [&] {
             EXPECT_FALSE(g_bMonitorRunning);
             EXPECT_FALSE(monitorButton("MonitorStop")->isEnabled());
             // The panel opened for the run has to be gone as well, not only the buttons reset.
             EXPECT_EQ(monitor->Panel(), nullptr);
             EXPECT_TRUE(advanced.DetectButton()->isEnabled() && advanced.PortCombo()->isEnabled());
         }},
        {"Terminal listener", Ctab::TerminalPage,
         [&] {
             terminal->PortCombo()->setCurrentIndex(
                 terminal->PortCombo()->findText(QString::fromStdString(instrument.SlavePath())));
             terminal->OnBnClickedStart();
         },
         [&] { return !terminal->IsListening(); },
         [&] {
             EXPECT_FALSE(g_bTerminalConnected);
             EXPECT_TRUE(terminal->StartButton()->isEnabled());
             EXPECT_FALSE(terminal->StopButton()->isEnabled() || terminal->GoButton()->isEnabled());
             // Probing from outside shows that the failed listener really released the port. A
             // port still held would block the next connection and the detection in the following
             // row.
             EXPECT_EQ(CSerial::ProbePort(instrument.SlavePath()), PortProbe::Available);
         }},
        {"Instrument detection (Advanced utilities)", Ctab::PlanEditorPage,
         [&] { advanced.DetectButton()->click(); }, [&] { return !advanced.IsDetecting(); },
         [&] {
             EXPECT_TRUE(advanced.DetectButton()->isEnabled() && advanced.PortCombo()->isEnabled());
             EXPECT_FALSE(advanced.IsBlinking());
         }},
    };
    const std::string reason = "the port answered nonsense";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        advanced.Tabs()->setCurrentIndex(c.tab);
        DrainEvents();
        const std::string job = c.job;
        // The hook sees each job that runs and throws only for the one under test. It holds copies
        // of the name and the reason, so it does not depend on the locals of this round.
        SetJobRunHook([job, reason](const Job& running) {
            if (running.Description() == job)
                throw std::runtime_error(reason);
        });
        const size_t boxes = m_prompts->Boxes().size();
        c.road();
        // The page being released and the box being shown may come in either order, so the wait
        // asks for both. Waiting for one alone could check too early.
        ASSERT_TRUE(WaitUntil([&] { return c.ended() && m_prompts->Boxes().size() > boxes; }));
        DrainEvents();
        c.expectRestored();
        for (QAction* entry : menu)
            EXPECT_TRUE(entry->isEnabled()) << entry->text().toStdString();
        ASSERT_EQ(m_prompts->Boxes().size(), boxes + 1);
        EXPECT_EQ(m_prompts->Boxes().back().text,
                  "This could not be finished: " + job + ".\n" + reason);
        EXPECT_EQ(CountInLog(job + " ended with an error : " + reason), 1);
        SetJobRunHook({});
    }
}

// The firmware check after a detection, against a servlet stand-in on the loopback interface.
class AdvancedServerCheck : public AdvancedUtilities {
protected:
    // The view refers to the window, so it is detached while the window still exists. Stopping the
    // server next ends a check that is still waiting for an answer, before the base class takes
    // the window down. The view is null when a test ended before StartWithServer().
    void TearDown() override {
        if (m_view)
            m_view->Detach();
        m_server.Stop();
        AdvancedUtilities::TearDown();
    }
    // The server address goes into the environment before the window starts, so the program asks
    // the loopback server from the beginning. The last argument of setenv replaces a value that is
    // already set. The view made here is for tests that call the check directly, without a
    // detection.
    void StartWithServer() {
        ::setenv("VELMORA3_SERVER", m_server.BaseUrl().c_str(), 1);
        StartWindow();
        Open();
        m_view = std::make_shared<BrantixDetectionView>(Advanced());
    }
    static std::string ServletPath() {
        // Joined from the settings and not written out, so the path served here and the path
        // counted below follow the configuration.
        return GetClientSetting("Servlet_Path") + GetServerSetting("5");
    }
    void Serve(const std::string& reply) {
        // A later call for the same path changes what the next request gets. One test uses this to
        // answer the second check after the first was left hanging.
        m_server.Serve(ServletPath(), HttpTestReply::Text(reply));
    }
    // Requests of the firmware servlet (the program's own version check asks the same server).
    size_t FirmwareRequests() const {
        size_t count = 0;
        // Counts by path, because the request for the program's own version would otherwise be
        // added.
        for (const HttpTestRequest& request : m_server.Requests())
            count += request.Path() == ServletPath() ? 1 : 0;
        return count;
    }
    void SetInstrument(int familyId) {
        // Puts an identity in place without a detection. The family number decides whether the
        // server is asked: the tests use 20 and 60 for families that are, and 99 for one that is
        // not.
        g_pEquipmentInfo->ModifyIdentity([familyId](EquipmentIdentity& identity) {
            identity.name = "TV-VARDEX-II";
            identity.familyId = familyId;
            identity.version = "2.10";
            identity.productNumber = "123456";
        });
    }
    std::string AdvancedStatus() const { return Advanced().StatusText()->text().toStdString(); }
    // Starts the program with a server that takes the check and never answers, for as long as
    // the test runs, and detects until the check is under way.
    void DetectUntilASilentServerIsAsked() {
        LinkTiming timing = CurrentLinkTiming();
        // 600000 ms are ten minutes, far longer than the test takes, so the check cannot give up
        // by itself. The timing is set before the program starts.
        timing.httpStallMs = 600000;
        SetLinkTiming(timing);
        StartWithServer();
        m_server.Serve(ServletPath(), HttpTestReply::Silent());
        // The slot is called without the Detect() helper, which waits for the detection to end and
        // would not return while the server stays silent. The request reaching the server shows
        // that the scan is over and only the check is left.
        Advanced().OnBnClickedDetect();
        ASSERT_TRUE(WaitUntil([this] { return FirmwareRequests() == 1; }));
        DrainEvents();
    }
    std::string MainStatus() const { return ValueText("StatusText"); }

    HttpTestServer m_server;
    std::shared_ptr<BrantixDetectionView> m_view;
};

TEST_F(AdvancedServerCheck, AnswerTable) {
    StartWithServer();
    const std::string newer = LanguageText(TextId::NewerFirmwareOnServer);
    const std::string upToDate = LanguageText(TextId::EquipmentUpToDate);
    // The verdict is the part before "<>", with spaces around it ignored, so "AVAILABLE<>x" and "
    // AVAILABLE " mean the same as "AVAILABLE". "NOTAVAILABLE" contains that word too, so
    // searching for it inside the reply would give the wrong verdict.
    const struct {
        const char* reply;
        std::string status;
        const char* logLine;
    } cases[] = {
        {"AVAILABLE", newer, "Latest version found for the equipment while checking for Reminder"},
        {" AVAILABLE ", newer, "Latest version found"},
        {"AVAILABLE<>x", newer, "Latest version found"},
        {"NOTAVAILABLE", upToDate, "Server reports your equipment is up-to date"},
        {"NOTAVAILABLE<>x", upToDate, "Server reports your equipment is up-to date"},
        {"", upToDate, "Server reports your equipment is up-to date"},
        {"Myerror", "", "Problem in retrieving details from the Server"},
        {"junk", "", "Internet down or Server unavailable"},
    };
    SetInstrument(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Both status lines are emptied for each row, since neighbouring rows expect the same text
        // and a leftover would pass for a result.
        Advanced().StatusText()->clear();
        m_window->findChild<QLabel*>("StatusText")->clear();
        Serve(c.reply);
        // Several rows share one log line, so each row counts from its own starting number.
        const int lines = CountInLog(c.logLine);
        CheckBxServerVersion(*m_view, &QueryFirmwareServlet);
        DrainEvents();
        EXPECT_EQ(AdvancedStatus(), c.status);
        EXPECT_EQ(MainStatus(), c.status);
        EXPECT_EQ(CountInLog(c.logLine), lines + 1);
    }
    // The last request stands for the others, because the instrument stays the same over the
    // table. The values looked for are the version and the product number from SetInstrument().
    const std::string query = m_server.Requests().back().Query();
    EXPECT_NE(query.find("version=2.10"), std::string::npos) << query;
    EXPECT_NE(query.find("SNo=123456"), std::string::npos) << query;
}

TEST_F(AdvancedServerCheck, StoppedServerIsOnlyLoggedAndAnUnknownFamilyAsksNothing) {
    StartWithServer();
    SetInstrument(99);
    CheckBxServerVersion(*m_view, &QueryFirmwareServlet);
    // An unknown family is settled before the server is contacted: there is a log line but no
    // request.
    EXPECT_EQ(FirmwareRequests(), 0u);
    EXPECT_EQ(CountInLog("Wrong family ID found in CheckBxServerVersion()"), 1);

    SetInstrument(60);
    // The marker text shows that a failed connection leaves the status line alone instead of
    // clearing it.
    Advanced().StatusText()->setText("kept");
    m_server.Stop();
    CheckBxServerVersion(*m_view, &QueryFirmwareServlet);
    DrainEvents();
    EXPECT_EQ(AdvancedStatus(), "kept");
    EXPECT_EQ(CountInLog("Internet down or Server unavailable"), 1);
}

TEST_F(AdvancedServerCheck, ADetectionEndsWithTheServersVerdict) {
    AddInstrument(VardexIIProfile());
    StartWithServer();
    // The reply is in place before Detect, because the check follows the scan within the same
    // detection. The helper returns only when the verdict is in.
    Serve("AVAILABLE");
    Detect();
    EXPECT_EQ(FirmwareRequests(), 1u);
    EXPECT_EQ(AdvancedStatus(), LanguageText(TextId::NewerFirmwareOnServer));
    EXPECT_EQ(MainStatus(), LanguageText(TextId::NewerFirmwareOnServer));
    EXPECT_TRUE(m_prompts->Boxes().empty());
}

// A server that accepts the check and never answers keeps only the check waiting: the window takes
// input again, the Terminal lists the instrument's port and a Monitor run opens its panel.
TEST_F(AdvancedServerCheck, TheLinkIsFreeWhileTheServerIsAsked) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    DetectUntilASilentServerIsAsked();
    // IsDetecting() covers the whole detection including the check, while the locked controls and
    // the blinking cover only the part that uses the serial link.
    ASSERT_TRUE(Advanced().IsDetecting());
    EXPECT_TRUE(Advanced().DetectButton()->isEnabled() && Advanced().PortCombo()->isEnabled());
    EXPECT_FALSE(Advanced().IsBlinking());

    Advanced().Tabs()->setCurrentIndex(Ctab::TerminalPage);
    auto* terminal = static_cast<Terminal*>(Advanced().Tabs()->PageAt(Ctab::TerminalPage));
    // findText returns -1 for a missing entry, so 0 or more means the instrument's port is listed.
    EXPECT_GE(terminal->PortCombo()->findText(QString::fromStdString(instrument.SlavePath())), 0);

    Advanced().Tabs()->setCurrentIndex(Ctab::MonitorPage);
    auto* monitor = static_cast<Monitor*>(Advanced().Tabs()->PageAt(Ctab::MonitorPage));
    monitor->findChild<ThemeButton*>("MonitorStart")->click();
    ASSERT_TRUE(WaitUntil([monitor] { return monitor->Panel() != nullptr; }));
    EXPECT_TRUE(Advanced().IsDetecting()); // the server has still not answered
    monitor->findChild<ThemeButton*>("MonitorStop")->click();

    // Stopping the server breaks the open connection, which ends the waiting check long before its
    // ten minutes. It is then logged like an unreachable server.
    m_server.Stop();
    ASSERT_TRUE(WaitUntil([this] { return !Advanced().IsDetecting(); }));
    EXPECT_EQ(CountInLog("Internet down or Server unavailable"), 1);
}

// Detect pressed while the server is being asked ends that detection and runs a new one.
TEST_F(AdvancedServerCheck, ANewDetectEndsTheOneThatWaitsForTheServer) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    DetectUntilASilentServerIsAsked();

    // Only requests from now on get this answer. The first one has already been taken and stays
    // without a reply.
    Serve("AVAILABLE");
    Advanced().DetectButton()->click();
    // Checked straight after the click, without waiting, because the new detection locks the
    // button and starts blinking within the click itself.
    EXPECT_FALSE(Advanced().DetectButton()->isEnabled());
    EXPECT_TRUE(Advanced().IsBlinking());
    ASSERT_TRUE(WaitUntil([this] { return !Advanced().IsDetecting(); }));
    DrainEvents();
    // One request from the abandoned check and one from the new detection. Only the second brings
    // the verdict shown in the status line.
    EXPECT_EQ(FirmwareRequests(), 2u);
    EXPECT_EQ(CountInLog(VardexIIProfile().name +
                         "equipment detected at port : " + instrument.SlavePath()),
              2);
    EXPECT_EQ(AdvancedStatus(), LanguageText(TextId::NewerFirmwareOnServer));
    EXPECT_EQ(CountInLog("Internet down or Server unavailable"), 0); // the first check just ended
    EXPECT_TRUE(Advanced().DetectButton()->isEnabled());
    EXPECT_FALSE(Advanced().IsBlinking());
    EXPECT_TRUE(m_prompts->Boxes().empty());
}

TEST_F(AdvancedUtilities, ToolsMenuRunsTheCsvViewerAndTheTextEditorModally) {
    BrantixGui& advanced = Open();
    const std::pair<const char*, const char*> items[] = {{"AdvCsvViewer", "CCSVEditor"},
                                                         {"AdvTextEditor", "CTextEditor"}};
    for (const auto& [item, dialogClass] : items) {
        SCOPED_TRACE(item);
        QString shown;
        QWidget* parent = nullptr;
        // Has to be armed before trigger(), which does not return while the modal dialog is open.
        // The timer fires inside the dialog's own event loop, notes class and parent, and closes
        // the dialog so that trigger() can return.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(OpenModalWidget())) {
                shown = dialog->metaObject()->className();
                parent = dialog->parentWidget();
                dialog->reject();
            }
        });
        QAction* action = advanced.findChild<QAction*>(item);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_EQ(shown.toStdString(), dialogClass);
        // The parent must be this window, so that the dialog blocks it and stays in front of it.
        EXPECT_EQ(parent, &advanced);
    }
    ExpectNoModalWidgetLeft();
}

// A user's round: Detect in this window, list the instrument's two plans, receive them into the
// editor, then delete one of them on the instrument.
TEST_F(AdvancedUtilities, DetectListReceiveAndDeleteTheInstrumentsPlans) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    instrument.SeedDemoPlans();
    BrantixGui& advanced = Open();
    Detect();
    ASSERT_EQ(g_pEquipmentInfo->Identity().name, VardexIIProfile().name);
    ChannelPlanEditorPage* page = advanced.PlanEditor();
    QPushButton* receivePlans = page->findChild<QPushButton*>("ReceivePlans");
    ASSERT_TRUE(receivePlans->isEnabled());

    const auto waitForRows = [](ReceivePlans* dialog, int rows) {
        // The dialog fills its list after it has opened, so a step waits for the expected number
        // of rows before it selects something.
        return WaitUntil([=] { return dialog->PlanList()->count() == rows; });
    };
    DialogScript script;
    // The step is queued before the click, because the click opens the dialog and control comes
    // back only when it closes. Done() afterwards tells that the step really ran.
    script.Then<ReceivePlans>([&](ReceivePlans* dialog) {
        ASSERT_TRUE(waitForRows(dialog, 2));
        dialog->PlanList()->selectAll();
        dialog->findChild<QPushButton*>("Receive")->click();
    });
    receivePlans->click();
    ASSERT_TRUE(script.Done());
    // The dialog has closed by now, but the received plans still go through the page's job, so the
    // rows are counted only after it.
    WaitForPlanFiles();
    ASSERT_EQ(page->PlanRowCount(), 2);
    EXPECT_EQ(page->PlanList()->item(0)->text(), "(SAT)DEMOSAT");
    EXPECT_EQ(page->PlanList()->item(1)->text(), "(TER)DEMOTER");
    EXPECT_GT(page->Store().Record(1).ChannelCount(), 0);
    EXPECT_FALSE(g_bPlanModified); // received plans are the instrument's, nothing to save

    script.Then<ReceivePlans>([&](ReceivePlans* dialog) {
        ASSERT_TRUE(waitForRows(dialog, 2));
        // The second row is (TER)DEMOTER, so (SAT)DEMOSAT is the plan that must survive on the
        // instrument.
        dialog->PlanList()->item(1)->setSelected(true);
        dialog->findChild<QPushButton*>("DeleteSelected")->click();
        ASSERT_TRUE(waitForRows(dialog, 1));
        // The row disappearing is not the end of the work. The dialog is closed only when its
        // Receive button is usable again, so that the close does not meet a deletion still in
        // progress.
        ASSERT_TRUE(WaitUntil(
            [dialog] { return dialog->findChild<QPushButton*>("Receive")->isEnabled(); }));
        dialog->close();
    });
    receivePlans->click();
    EXPECT_TRUE(script.Done());
    // Looks into the simulator itself, because a dialog that only removes the row would pass the
    // checks above.
    EXPECT_TRUE(instrument.FolderFiles("02").empty());
    EXPECT_EQ(instrument.FolderFiles("05"), std::vector<std::string>{"DEMOSAT"});
    // Receiving brings the only box of the whole round. Listing and deleting add none.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::PlansReceived)});
}
