/*
 * Drives the main window as a user would, with simulated instruments behind its ports. A typical
 * test adds its instruments, calls StartWindow, which returns once the start-up scan has filled
 * the port list, then calls a handler such as OnDetect and waits for the job before it looks at
 * the outcome. Outcomes are read from child widgets found by name, from the boxes recorded by
 * m_prompts and from line counts in the day log. Several tests also set globals the window shares,
 * such as g_bTransferRunning or g_strActionWord, so a flag must be in place before the call that
 * reads it.
 */
#include "core/AppFlags.h"
#include "core/Autostart.h"
#include "core/DayLog.h"
#include "core/DetectionView.h"
#include "core/EquipmentInfo.h"
#include "core/ReminderPrompt.h"
#include "core/ReminderStore.h"
#include "core/Settings.h"
#include "link/LinkSession.h"
#include "link/Serial.h"
#include "ui/DesktopFixture.h"
#include "ui/DialogScript.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/editors/TextEditor.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/VM3ReminderDlg.h"
#include "ui/main/WindowDirectory.h"
#include "ui/resources/Resource_Update.h"
#include "ui/update/ManualUpdate.h"
#include "ui/widgets/TrayNot.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A missing widget counts as disabled, so a check that a button is enabled fails on a misspelt
// name instead of dereferencing null.
bool IsEnabled(QWidget* widget) {
    return widget && widget->isEnabled();
}

// The cast is unchecked: the widget must exist and be a QPushButton.
std::string ButtonText(QWidget* button) {
    return static_cast<QPushButton*>(button)->text().toStdString();
}

} // namespace

using MainWindow = DesktopFixture;

// Three starts on one data folder. The second start moves the first start's log away under its
// date, so the current log ends up with the starts two and three only.
TEST_F(MainWindow, FreshDataFolderIsPreparedAndEachStartIsLogged) {
    StartWindow();
    EXPECT_TRUE(fs::exists(m_data / "Client.xml"));
    EXPECT_TRUE(fs::exists(m_data / "Selected.xml"));
    EXPECT_TRUE(fs::is_directory(m_data / "Reminder"));
    EXPECT_EQ(CountInLog("\t\t\t\t\t<->Velmora3 Started<->\t\t\t\t\t"), 1);
    EXPECT_EQ(CountInLog("Velmora3 Software version is : 3.16"), 1);
    EXPECT_EQ(CountInLog("Worker thread created to check for available ports"), 1);
    EXPECT_EQ(m_window->windowTitle(), "Velmora 3");

    // The first start left no LastLaunch: the log of two days ago is named after its last
    // change by the second start; the third start of the same day appends.
    const std::time_t twoDaysAgo = std::time(nullptr) - 2 * 24 * 60 * 60;
    // Each round ends the previous window completely before the next start, as a real restart
    // would. Only round 2 ages the log; round 3 finds one written moments ago and must leave it in
    // place.
    for (int start = 2; start <= 3; ++start) {
        m_window->close();
        m_window.reset();
        // The time is set back after the window has closed, because closing writes the exit line
        // and that would make the file's last change recent again.
        if (start == 2)
            fs::last_write_time(m_data / "Log/Day.log",
                                fs::file_time_type::clock::now() - std::chrono::hours(48));
        StartWindow();
    }
    // tm_mon counts from 0 and tm_year from 1900, and nothing is padded with zeros: 5 March 2024
    // gives "5-3-2024.log".
    std::tm then{};
    localtime_r(&twoDaysAgo, &then);
    const std::string dated = std::to_string(then.tm_mday) + "-" + std::to_string(then.tm_mon + 1) +
                              "-" + std::to_string(then.tm_year + 1900) + ".log";
    EXPECT_TRUE(fs::exists(m_data / "Log" / dated)) << dated;
    // A dated name built from an empty date would come out as ".log".
    EXPECT_FALSE(fs::exists(m_data / "Log/.log"));
    // Two starts are in the current log, the second and the third. The one exit line below is the
    // second window's: the first window's went away with the dated file and the third window is
    // still open.
    EXPECT_EQ(CountInLog("<->Velmora3 Started<->"), 2);
    EXPECT_EQ(CountInLog("<--------->EXITING VELMORA<-------->"), 1);
}

// The order of the list matters to other tests: "Auto" is entry 0 and the first simulated
// instrument is entry 1, which is what setCurrentIndex(1) relies on.
TEST_F(MainWindow, StartUpScanListsAutoThenTheSimulatedPorts) {
    InstrumentSimulator& first = AddInstrument(VardexIIProfile());
    InstrumentSimulator& second = AddInstrument(VardexHDProfile());
    StartWindow();
    EXPECT_EQ(PortListEntries(),
              (std::vector<std::string>{"Auto", first.SlavePath(), second.SlavePath()}));
    EXPECT_EQ(m_window->PortCombo()->currentText(), "Auto");
    EXPECT_TRUE(IsEnabled(Child("Detect")));
    EXPECT_TRUE(m_window->PortCombo()->isEnabled());
    // After a scan alone no instrument is identified, so the family buttons are still off although
    // Detect is usable.
    EXPECT_FALSE(IsEnabled(Child("AutomaticUpdate")));
    EXPECT_FALSE(m_window->IsBlinking());
    EXPECT_TRUE(m_window->StatusLine().isEmpty());
}

// Windows without a view of their own (the resource window's pre-check) reach the main
// window's status texts through the installed view.
TEST_F(MainWindow, TheInstalledDetectionViewIsTheMainWindows) {
    StartWindow();
    // The text goes in through the global view, not through m_window, so it reaches the label only
    // if the window has installed its own view.
    DetectionView().SetStatusText("Newer firmware on the server");
    auto* statusText = m_window->findChild<QLabel*>("StatusText");
    ASSERT_NE(statusText, nullptr);
    EXPECT_TRUE(
        WaitUntil([statusText] { return statusText->text() == "Newer firmware on the server"; }));
}

TEST_F(MainWindow, DetectWithAutoShowsTheInstrumentAndEnablesFamilyButtons) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->OnDetect();
    // These three checks run straight after the call, while the detection is still under way;
    // after WaitForDetection the blinker has already stopped.
    EXPECT_TRUE(m_window->IsDetecting());
    EXPECT_TRUE(m_window->IsBlinking());
    EXPECT_EQ(m_window->StatusLine().toStdString(), LanguageText(TextId{152}));
    WaitForDetection();
    EXPECT_EQ(ValueText("ModelValue"), "TV-VARDEX-II");
    EXPECT_EQ(ValueText("ProductNoValue"), "2003417");
    EXPECT_EQ(ValueText("VersionValue"), "3.10");
    EXPECT_EQ(ValueText("PortValue"), instrument.SlavePath());
    for (const char* button : {"AutomaticUpdate", "ManualUpdate", "ResourceUpdate", "Detect",
                               "RunProFile", "AdvancedUtilities"})
        EXPECT_TRUE(IsEnabled(Child(button))) << button;
    // The detection began with "Auto" and leaves the list on the port where the instrument
    // answered. Later steps that need "Auto" must select it again.
    EXPECT_EQ(m_window->PortCombo()->currentText().toStdString(), instrument.SlavePath());
    EXPECT_FALSE(m_window->IsBlinking());
    EXPECT_TRUE(BoxTexts().empty());
}

// Tab to Detect and Return: the focused button is pressed, as with Space.
TEST_F(MainWindow, ReturnOnTheFocusedDetectButtonDetects) {
    AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->activateWindow();
    auto* detect = m_window->findChild<QPushButton*>("Detect");
    detect->setFocus(Qt::TabFocusReason);
    // The key event is sent to the button itself, so the test covers what the button does with
    // Return and not how the desktop routes keys.
    QTest::keyClick(detect, Qt::Key_Return);
    EXPECT_TRUE(m_window->IsDetecting());
    WaitForDetection();
    EXPECT_EQ(ValueText("ModelValue"), "TV-VARDEX-II");
}

TEST_F(MainWindow, AFamilyOutsideTheThreeDisablesTheFamilyButtons) {
    SimProfile odd = VardexIIProfile();
    // Only the id word differs from the normal profile. The model is therefore still recognised
    // and shown, and the family alone decides that the buttons stay off.
    odd.idWord = "99.F.3";
    AddInstrument(odd);
    StartWindow();
    m_window->OnDetect();
    WaitForDetection();
    EXPECT_EQ(ValueText("ModelValue"), "TV-VARDEX-II");
    for (const char* button : {"AutomaticUpdate", "ManualUpdate", "ResourceUpdate"})
        EXPECT_FALSE(IsEnabled(Child(button))) << button;

    // The same record shown again (the window comes back) keeps them disabled.
    m_window->hide();
    m_window->show();
    EXPECT_FALSE(IsEnabled(Child("AutomaticUpdate")));
    EXPECT_EQ(ValueText("ModelValue"), "TV-VARDEX-II");

    // Reached anyway, the automatic update refuses the family with box 142.
    ASSERT_NE(m_window->PortCombo()->currentText(), "Auto");
    // With "Auto" selected this handler shows box 466 instead, which is why the port list is
    // checked just before.
    m_window->OnAutomaticUpdate();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId{142})});
    EXPECT_EQ(m_prompts->Boxes()[0].caption, LanguageText(TextId{99}));
    // The reminder check after the detection wrote its own line, naming the check.
    EXPECT_EQ(CountInLog("Wrong family ID found in CheckServerVersion()"), 1);
    // The trailing "<-->" keeps this count apart from the line above: that one goes on with " in
    // CheckServerVersion()" and so does not match.
    EXPECT_EQ(CountInLog("Wrong family ID found<-->"), 1);
    EXPECT_EQ(CountInLog("Automatic Update window invoked from main window"), 0);
}

TEST_F(MainWindow, ASilentInstrumentShowsBox59AndTheScanRunsAgain) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    StartWindow();
    // The instrument still answers during the start-up scan, so its port gets listed. Silenced
    // before that, there would be no entry 1 to select.
    ASSERT_EQ(PortListEntries().size(), 2u);
    m_window->PortCombo()->setCurrentIndex(1);
    instrument.SetNoXoff(true);
    m_window->OnDetect();
    // The order follows the window: the detection fails first and then sets off the new scan, so
    // waiting for the scan comes second.
    WaitForDetection();
    WaitForScan();
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LanguageText(TextId{59}));
    EXPECT_EQ(m_prompts->Boxes()[0].caption, LanguageText(TextId{99}));
    // One scan at start-up and one after the failed detection. The second finds the port silent,
    // which leaves "Auto" alone in the list.
    EXPECT_EQ(CountInLog("Worker thread created to check for available ports"), 2);
    EXPECT_EQ(PortListEntries(), std::vector<std::string>{"Auto"});
    EXPECT_TRUE(ValueText("ModelValue").empty());
}

// "Detect" and "Automatic" have texts of their own; the empty word and one without its own text
// both fall back to 167. The word is used up by the start, so it cannot leak into the next blink.
TEST_F(MainWindow, TheBlinkerTakesItsTextFromTheActionWordAndEmptiesIt) {
    StartWindow();
    const struct {
        const char* word;
        int text;
    } cases[] = {{"Detect", 152}, {"Automatic", 189}, {"", 167}, {"ManualUpdate", 167}};
    for (const auto& c : cases) {
        // A running blinker ignores a new start, so without this stop the second case would still
        // show the text of the first.
        m_window->StopStatusBlinker();
        g_strActionWord.Set(c.word);
        m_window->StartStatusBlinker();
        EXPECT_EQ(m_window->StatusLine().toStdString(), LanguageText(TextId{c.text})) << c.word;
        EXPECT_EQ(g_strActionWord.Get(), "") << c.word;
    }
    // A running blinker is not started again: the word stays for the next one.
    g_strActionWord.Set("Automatic");
    m_window->StartStatusBlinker();
    EXPECT_EQ(m_window->StatusLine().toStdString(), LanguageText(TextId{167}));
    EXPECT_EQ(g_strActionWord.Get(), "Automatic");
    // Blinking means the line alternates between its text and nothing. Waiting for empty and then
    // for filled again proves a full cycle, where either check alone could pass on a steady line.
    EXPECT_TRUE(WaitUntil([this] { return m_window->StatusLine().isEmpty(); }));
    EXPECT_TRUE(WaitUntil([this] { return !m_window->StatusLine().isEmpty(); }));
    m_window->StopStatusBlinker();
}

TEST_F(MainWindow, ASecondDetectWhileOneRunsStartsNothing) {
    AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->OnDetect();
    m_window->OnDetect();
    WaitForDetection();
    EXPECT_EQ(CountInLog("Detection of models started"), 1);
    // The first detection left the list on the found port, so "Auto" is selected again. The second
    // count then shows that the refused press did not block later detections.
    m_window->PortCombo()->setCurrentIndex(0);
    m_window->OnDetect();
    WaitForDetection();
    EXPECT_EQ(CountInLog("Detection of models started"), 2);
}

TEST_F(MainWindow, HideOnTheCommandLineStartsInTheBackground) {
    // Must be set before StartWindow. The start uses the flag up, so a later show of the window is
    // not hidden by it.
    g_bStartHidden = true;
    StartWindow();
    ASSERT_TRUE(WaitUntil([this] { return g_bInTray.load(); }));
    EXPECT_FALSE(g_bStartHidden);
    // Whether a tray icon is available depends on the desktop the test runs on. Without one the
    // window is minimized, since a hidden window would leave the user no way back to it.
    if (m_window->Tray()->IsActive())
        EXPECT_FALSE(m_window->isVisible());
    else
        EXPECT_TRUE(m_window->isMinimized());
}

TEST_F(MainWindow, LanguageSwitchRebuildsTheMenuWithOneCheckAndRetitlesControls) {
    StartWindow();
    QMenu* languages = m_window->LanguageMenu();
    ASSERT_EQ(languages->actions().size(), 2);
    // Reads the actions afresh on each call, because a language switch rebuilds the menu and a
    // QAction pointer kept from before may no longer be valid.
    auto checked = [&] {
        std::vector<int> positions;
        for (int i = 0; i < languages->actions().size(); ++i)
            if (languages->actions()[i]->isChecked())
                positions.push_back(i);
        return positions;
    };
    EXPECT_EQ(checked(), std::vector<int>{0});
    const std::string englishDetect = ButtonText(Child("Detect"));

    languages->actions()[1]->trigger();
    EXPECT_EQ(checked(), std::vector<int>{1});
    EXPECT_EQ(GetSelectedLanguage(), "Pseudo");
    // The pseudo language puts "[P] " before the English text, so a control that was not retitled
    // shows at once.
    EXPECT_EQ(ButtonText(Child("Detect")), "[P] " + englishDetect);
    EXPECT_EQ(m_window->StartUpAction()->text().toStdString(), LanguageText(TextId{181}));
    EXPECT_EQ(CountInLog("Pseudo Language Selected"), 1);

    // Switching by position takes the same effect as the menu entry, and the exact English caption
    // must return without a leftover prefix.
    m_window->OnLanguage(0);
    EXPECT_EQ(checked(), std::vector<int>{0});
    EXPECT_EQ(ButtonText(Child("Detect")), englishDetect);
}

TEST_F(MainWindow, TrayMenuGreysTheLoggingCommandInForce) {
    StartWindow();
    auto find = [](QMenu* menu, const char* name) { return menu->findChild<QAction*>(name); };
    // The enabled state is decided when the menu is built, so the test creates a new menu after
    // each switch instead of looking at the old one again.
    std::unique_ptr<QMenu> menu = m_window->CreateTrayMenu();
    EXPECT_FALSE(find(menu.get(), "LoggingOn")->isEnabled());
    EXPECT_TRUE(find(menu.get(), "LoggingOff")->isEnabled());
    EXPECT_EQ(menu->actions().size(), 4);

    find(menu.get(), "LoggingOff")->trigger();
    EXPECT_FALSE(g_bLogEnabled);
    menu = m_window->CreateTrayMenu();
    EXPECT_TRUE(find(menu.get(), "LoggingOn")->isEnabled());
    EXPECT_FALSE(find(menu.get(), "LoggingOff")->isEnabled());
    WriteLog("written while off");

    find(menu.get(), "LoggingOn")->trigger();
    EXPECT_TRUE(g_bLogEnabled);
    // Both switching notices are in the log, the OFF one included, while the line written between
    // them is missing.
    EXPECT_EQ(CountInLog("Log File is OFF"), 1);
    EXPECT_EQ(CountInLog("Log File is ON"), 1);
    EXPECT_EQ(CountInLog("written while off"), 0);
}

TEST_F(MainWindow, StartUpMenuItemWritesAndRemovesTheAutostartEntry) {
    StartWindow();
    QAction* item = m_window->StartUpAction();
    EXPECT_FALSE(item->isChecked());
    // The check mark, the "StartUp" setting and the desktop entry must change together, in both
    // directions; one of them alone would show the user a state that does not hold at the next
    // login.
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(GetClientSetting("StartUp"), "True");
    ASSERT_TRUE(fs::exists(m_root / "config/autostart/velmora3.desktop"));
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(GetClientSetting("StartUp"), "False");
    EXPECT_FALSE(fs::exists(m_root / "config/autostart/velmora3.desktop"));
}

TEST_F(MainWindow, UpdateButtonsWithAutoSelectedShowBox466AndOpenNothing) {
    StartWindow();
    QWidget& manual = *m_window->ManualWindow();
    // Right after the start "Auto" is selected, so neither button knows a port to reopen. Each
    // call adds its own box, hence two equal texts below.
    m_window->OnManualUpdate();
    m_window->OnAutomaticUpdate();
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{LanguageText(TextId{466}), LanguageText(TextId{466})}));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(manual.isVisible());
}

// The update buttons reopen the port through the link session from a job: while another job
// holds the link the window neither opens the port itself nor waits; the port opens once the
// link is free.
TEST_F(MainWindow, TheUpdateButtonsReopenThePortOnceTheLinkIsFree) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->OnDetect();
    WaitForDetection();
    ASSERT_EQ(ValueText("PortValue"), instrument.SlavePath());
    // The detection may leave the port open. Closing it first makes the later IsOpen checks speak
    // of the reopen alone.
    LinkSession::Instance().Close();
    LinkLease held = LinkSession::Instance().TryAcquire("another window's job");
    ASSERT_TRUE(held);

    m_window->OnManualUpdate();
    // The hand-over to the manual window does not wait for the link; only the reopening of the
    // port does.
    EXPECT_TRUE(m_window->ManualWindow()->isVisible());
    EXPECT_FALSE(g_SerialPort.IsOpen());
    held.Release();
    EXPECT_TRUE(WaitUntil([] { return g_SerialPort.IsOpen(); }));
    // An empty holder shows that the reopening job gave the link back after the port was open, so
    // the next job can take it.
    EXPECT_TRUE(WaitUntil([] { return LinkSession::Instance().Holder().empty(); }));
}

TEST_F(MainWindow, HandOverShowsTheWindowFoundByNameAndAdvancedUtilitiesReturns) {
    StartWindow();
    QWidget& manual = *m_window->ManualWindow();
    QWidget& resource = *m_window->ResourceWindow();
    m_window->OnResourceUpdate();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(resource.isVisible());
    // Shown, the resource window takes its title text.
    EXPECT_EQ(resource.windowTitle(),
              QString::fromStdString(LanguageText(TextId::ResourceTransferTitle)));
    EXPECT_EQ(CountInLog("Resource Update window invoked from main window"), 1);
    // Undoes the hand-over by hand, so that the next part starts from a visible main window again.
    resource.hide();
    m_window->show();

    // A stale mark from an earlier visit: OnAdvancedUtilities must clear it, so that closing the
    // utilities leads back to the main window.
    m_window->Marks().m_bReturnToProfile = true;
    m_window->OnAdvancedUtilities();
    BrantixGui* advanced = m_window->Brantix();
    EXPECT_FALSE(m_window->Marks().m_bReturnToProfile);
    EXPECT_TRUE(advanced->isVisible());
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(CountInLog("              Advanced utilities started"), 1);
    advanced->close();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(advanced->isVisible());
    EXPECT_EQ(advanced->windowTitle(), "Brantix");

    m_window->Marks().m_bReturnToManual = true; // as the manual window sets it
    // Handed over directly by window name, without OnAdvancedUtilities. The mark set above then
    // decides that closing leads to the manual window and not to the main one.
    HandOverTo(m_window.get(), "Brantix");
    advanced->close();
    EXPECT_TRUE(manual.isVisible());
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(CountInLog("Advanced utilities exited"), 2);
}

TEST_F(MainWindow, ComingBackWithRedetectEmptiesTheIdentityAndScansAgain) {
    AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->OnDetect();
    WaitForDetection();
    ASSERT_FALSE(ValueText("ModelValue").empty());
    m_window->hide();
    // Set while the window is hidden, because it is the coming back that reads the flag and clears
    // it.
    g_bRedetectOnShow = true;
    m_window->show();
    EXPECT_FALSE(g_bRedetectOnShow);
    // Checked before waiting for the scan: the old identity must go with the show itself, or the
    // user would see the data of an instrument that may no longer be connected.
    EXPECT_TRUE(ValueText("ModelValue").empty());
    EXPECT_TRUE(g_pEquipmentInfo->Identity().name.empty());
    EXPECT_FALSE(IsEnabled(Child("AutomaticUpdate")));
    WaitForScan();
    EXPECT_EQ(PortListEntries().size(), 2u);
    EXPECT_EQ(CountInLog("Worker thread created to check for available ports"), 2);
}

TEST_F(MainWindow, ClosingDuringATransferAsksAndStopsItOnYes) {
    StartWindow();
    // No transfer really runs; the flag is what the window goes by when it decides whether to ask.
    g_bTransferRunning = true;
    // No answer is queued, so the question ends without a Yes and the close is refused with the
    // transfer flag untouched.
    EXPECT_FALSE(m_window->close());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(g_bTransferRunning);
    ASSERT_EQ(m_prompts->Boxes().size(), 1u);
    EXPECT_EQ(m_prompts->Boxes()[0].text, LanguageText(TextId{656}));
    EXPECT_EQ(m_prompts->Boxes()[0].buttons, BoxButtons::YesNo);

    // The answer has to be queued before close(), since the question is asked and answered inside
    // that call.
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    EXPECT_TRUE(m_window->close());
    EXPECT_FALSE(g_bTransferRunning);
    EXPECT_EQ(CountInLog("<--------->EXITING VELMORA<-------->"), 1);
}

TEST_F(MainWindow, TrayExitDuringATransferAsksAndNoKeepsEverythingRunning) {
    StartWindow();
    g_bTransferRunning = true;
    // The tray's Exit follows the same rule as closing the window: one question, and without a Yes
    // nothing ends.
    m_window->OnTrayExit();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(g_bTransferRunning);
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId{656})});
}

// The reminder question runs modally for the detect worker; Exit chosen from the tray while it
// is open must close it and end, not wait for ever for a worker that waits for the dialog.
TEST_F(MainWindow, TrayExitWhileTheDetectWorkerWaitsOnADialogClosesItAndEnds) {
    AddInstrument(VardexIIProfile());
    StartWindow();
    // Replaces the usual check with one that always asks, so the detect worker is sure to end up
    // waiting on a modal dialog, whatever versions are at hand.
    m_window->SetReminderCheck(
        [] { ReminderPrompt()->ShowForEquipment("TV-VARDEX-II", "2003417", "3.20"); });
    bool exitChosen = false;
    QTimer tray;
    tray.setInterval(20);
    // The dialog runs its own event loop, so the test body cannot act while it is open. The timer
    // polls from within that loop and chooses Exit once a modal window is up.
    QObject::connect(&tray, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget()) {
            // Stopped before OnTrayExit, so that another tick cannot choose Exit a second time
            // while the first is still being worked off.
            tray.stop();
            exitChosen = true;
            m_window->OnTrayExit();
        }
    });
    tray.start();
    m_window->OnDetect();
    ASSERT_TRUE(WaitUntil(
        [&] { return exitChosen && !m_window->isVisible() && !m_window->IsDetecting(); }, 20000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(fs::exists(m_data / "Reminder/2003417.txt")); // closed like OK: choice saved
}

TEST_F(MainWindow, TheClosingSplashShowsOnceTheWindowHasGone) {
    // Built by hand because this test needs a window option that differs from the other tests;
    // OnInitDialog, show and the wait for the scan follow in the usual order.
    m_window = std::make_unique<CVelmora30Dlg>(WindowOptionsForTests(200));
    ASSERT_TRUE(m_window->OnInitDialog());
    m_window->show();
    WaitForScan();
    bool sawSplash = false, windowUnderSplash = false;
    QTimer probe;
    probe.setInterval(10);
    // The splash comes and goes inside close(), so only a timer that fires during that call can
    // see it. The main window's visibility is noted at the first sight of the splash.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QWidget* splash = FindWindowByName("Splash");
        if (splash && splash->isVisible()) {
            probe.stop();
            sawSplash = true;
            windowUnderSplash = m_window->isVisible();
        }
    });
    probe.start();
    m_window->close();
    EXPECT_TRUE(sawSplash);
    EXPECT_FALSE(windowUnderSplash);
}

TEST_F(MainWindow, ClosingWhileADetectionRunsStopsItBeforeTheWindowGoes) {
    AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->OnDetect();
    ASSERT_TRUE(m_window->IsDetecting());
    // The close waits for the stopping detection without holding up the event loop: the window
    // goes when the detection has reported.
    m_window->close();
    // close() returns before the window has gone, so the visible window here is expected and the
    // wait below is what proves the end.
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_TRUE(WaitUntil([this] { return !m_window->isVisible(); }));
    EXPECT_FALSE(m_window->IsDetecting());
    EXPECT_FALSE(m_window->IsScanning());
    EXPECT_EQ(CountInLog("<--------->EXITING VELMORA<-------->"), 1);
}

TEST_F(MainWindow, DueRemindersShowAtStartAndDetectSavesThem) {
    // The reminder file must exist before the start, which is when due reminders are looked up. A
    // date in 2020 is long past and therefore due.
    fs::create_directories(m_data / "Reminder");
    std::ofstream(m_data / "Reminder/2003417.txt", std::ios::binary)
        << FormatReminderText("2003417", "3.20", "TV-VARDEX-II", {1, 1, 2020});
    StartWindow();
    CVM3ReminderDlg* reminders = m_window->StartupReminders();
    ASSERT_TRUE(reminders->isVisible());
    EXPECT_TRUE(reminders->IsListPending());
    // Detect counts as an answer to the open list: it hides it and saves the one-day-later choice.
    m_window->OnDetect();
    EXPECT_FALSE(reminders->isVisible());
    EXPECT_FALSE(reminders->IsListPending());
    std::ifstream file(m_data / "Reminder/2003417.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The new date is counted from today, not from the stored one: the entry of 1 January 2020
    // becomes due tomorrow, not on 2 January 2020.
    EXPECT_EQ(ParseReminderText(text.str()).date,
              NextDueDate(ReminderChoice::OneDayLater, std::time(nullptr)));
    // The same press also started a detection, which has to end before the fixture takes the
    // window down.
    WaitForDetection();
}

TEST_F(MainWindow, HelpOpensTheLanguageManualAndNewsTheConfiguredAddress) {
    StartWindow();
    // Each recorder collects the opened addresses of one scheme, so the test can tell local files
    // from web pages.
    UrlRecorder files("file"), web("https");
    BrantixGui::OnHelpManual();
    ASSERT_EQ(files.urls.size(), 1);
    EXPECT_EQ(files.urls[0].toLocalFile().toStdString(),
              (m_program / "Help/English.html").string());

    SetClientSetting("https://news.example/", "zorvik_weburl");
    m_window->OnNews();
    // A file address in the news setting must not be opened: after both calls the web list still
    // has one entry and the file list only the manual.
    SetClientSetting("file:///etc/passwd", "zorvik_weburl");
    m_window->OnNews();
    ASSERT_EQ(web.urls.size(), 1);
    EXPECT_EQ(web.urls[0].toString(), "https://news.example/");
    EXPECT_EQ(files.urls.size(), 1);
    ASSERT_EQ(BoxTexts().size(), 1u); // the refused address is named, not dropped
    EXPECT_NE(BoxTexts()[0].find("file:///etc/passwd"), std::string::npos);
    SetClientSetting("", "zorvik_weburl"); // the shipped built-in address
    m_window->OnNews();
    ASSERT_EQ(web.urls.size(), 2);
    EXPECT_EQ(web.urls[1].toString().toStdString(), GetServerSetting("zorvik_weburl"));
    // Without this check, two empty texts would satisfy the comparison above.
    EXPECT_FALSE(GetServerSetting("zorvik_weburl").empty());

    // The day log opens in the program's own editor, not on the desktop.
    QString editorTitle;
    DialogScript editor;
    // The step is prepared before OnLoggingOpen, because the editor is dealt with inside that
    // call. OnExit closes it so that the call can return.
    editor.Then<CTextEditor>([&](CTextEditor* dialog) {
        editorTitle = dialog->windowTitle();
        dialog->OnExit();
    });
    m_window->OnLoggingOpen();
    EXPECT_TRUE(editor.Done());
    EXPECT_EQ(editorTitle.toStdString(), (m_data / "Log/Day.log").string());
    EXPECT_EQ(files.urls.size(), 1);
}

TEST_F(MainWindow, TrayTipTellsOfARunningScan) {
    AddInstrument(VardexIIProfile()).SetNoXoff(true); // every probe waits its full time
    // StartWindow would return only after the scan, too late to see the tip of a running one, so
    // the window is created and initialised here.
    m_window = std::make_unique<CVelmora30Dlg>(WindowOptionsForTests());
    ASSERT_TRUE(m_window->OnInitDialog());
    const QString scanning =
        QString::fromStdString(LanguageText(TextId{130}) + "." + LanguageText(TextId{167}));
    EXPECT_TRUE(WaitUntil([&] { return m_window->Tray()->Tip() == scanning; }));
    WaitForScan();
    // Once the scan is over the tip falls back to the plain program name, written without the
    // space that the window title has.
    EXPECT_EQ(m_window->Tray()->Tip(), "Velmora3");
}
