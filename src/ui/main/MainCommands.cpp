/*
 * Carries out the main window's buttons and menu entries. Slow work such as detecting, reopening
 * the port or asking the server runs in job slots, whose reports come back through OnJobReported;
 * commands for other windows log a line and hand over to a window by name. The selected port gates
 * both updates: with no selection they do nothing, and with Auto they ask for a real port. The
 * shared action word is set before a job starts, so it is in place when the job runs.
 */
#include "ui/main/Velmora30Dlg.h"

#include "core/AppFlags.h"
#include "core/Autostart.h"
#include "core/DayLog.h"
#include "core/EquipmentFamily.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/LanguageList.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "link/DetectionJobs.h"
#include "ui/editors/TextEditor.h"
#include "ui/main/AboutDlg.h"
#include "ui/main/AutoUpdateCheckJob.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/MainDetectionView.h"
#include "ui/main/VM3ReminderDlg.h"
#include "ui/main/WindowDirectory.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/WindowModal.h"

#include <QComboBox>
#include <QCoreApplication>

namespace {

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

} // namespace

// A detection never starts beside a scan: both work on the one instrument link.
void CVelmora30Dlg::OnDetect() {
    if (m_bClosing || m_scanJob.IsRunning())
        return;
    // A reminder list still pending from start-up is closed first, so it doesn't come up over the
    // detection.
    if (m_startupReminders && m_startupReminders->IsListPending())
        m_startupReminders->reject();
    if (m_portCombo->currentText() == "Auto")
        g_strActionWord.Set("Detect");
    StartStatusBlinker();
    m_detectJob.Start(std::make_unique<DetectJob>(m_view, m_reminderCheck),
                      [this](DetectJob& job, JobOutcome outcome) {
                          OnJobReported(job, outcome);
                          // A port scan can't run beside a detection, so one asked for meanwhile
                          // waits for this report.
                          StartPendingRescan();
                      });
}

// Through the link session, from a job: a job of another window may hold the port.
void CVelmora30Dlg::ReopenSharedPort() {
    m_reopenJob.Start(
        std::make_unique<ReopenPortJob>(),
        [this](ReopenPortJob& job, JobOutcome outcome) { OnJobReported(job, outcome); });
}

void CVelmora30Dlg::OnAutomaticUpdate() {
    // Nothing is selected when the list is empty, and then the press is ignored without a message.
    if (m_portCombo->currentIndex() < 0)
        return;
    if (m_portCombo->currentText() == "Auto") {
        ShowError(TextId::PleaseSelectSerialPort);
        return;
    }
    // Only this update checks the family; OnManualUpdate opens its window for any instrument.
    if (!IsFirmwareFamily(g_pEquipmentInfo->Identity().familyId)) {
        ShowError(TextId::ModelNotSupported);
        WriteLog("Wrong family ID found");
        return;
    }
    WriteLog("Automatic Update window invoked from main window");
    // Only starts the reopening as a job; the lines below go on without waiting for it.
    ReopenSharedPort();
    // Without an installed check the press ends here, before the blinker starts; calling an empty
    // function would throw in the job.
    if (!m_autoUpdateCheck)
        return;
    g_strActionWord.Set("Automatic");
    StartStatusBlinker();
    m_autoCheckJob.Start(
        std::make_unique<AutoUpdateCheckJob>(m_view, m_autoUpdateCheck),
        [this](AutoUpdateCheckJob& job, JobOutcome outcome) { OnJobReported(job, outcome); });
}

void CVelmora30Dlg::HandOver(const char* logLine, const QString& name) {
    WriteLog(logLine);
    // Captions are put back before the hand-over, which looks for its target by name.
    ResetFindingCaptions();
    HandOverTo(this, name);
}

void CVelmora30Dlg::OnManualUpdate() {
    if (m_portCombo->currentIndex() < 0)
        return;
    if (m_portCombo->currentText() == "Auto") {
        ShowError(TextId::PleaseSelectSerialPort);
        return;
    }
    WriteLog("Manual Update window invoked from main window");
    // The port is reopened between the log line and the hand-over, which is why HandOver isn't
    // used here.
    ReopenSharedPort();
    ResetFindingCaptions();
    HandOverTo(this, "Manual");
}

void CVelmora30Dlg::OnResourceUpdate() {
    HandOver("Resource Update window invoked from main window", "Resource");
}

void CVelmora30Dlg::OnRunProFile() {
    HandOver("PRO file Update window invoked from main window", "Profile");
}

void CVelmora30Dlg::OnAdvancedUtilities() {
    WriteLog("----------------------------------------------- \n"
             "              Advanced utilities started\n"
             "------------------------------------------------");
    // The Advanced-utilities window reads its return target from marks when it closes; marks of an
    // earlier visit must not decide where this one returns.
    m_marks.Clear();
    HandOverTo(this, "Brantix");
}

void CVelmora30Dlg::OnLanguage(int position) {
    // The list is read again from the program folder, so the position must refer to the same order
    // as the menu; with three languages 0 to 2 are accepted.
    const std::vector<std::string> languages = ReadLanguageList(g_strProgramFolder);
    if (position < 0 || position >= static_cast<int>(languages.size()))
        return;
    const std::string& name = languages[static_cast<size_t>(position)];
    // Stored first, since the menu, tips and captions built next take their texts from the
    // selected language.
    SetSelectedLanguage(name);
    BuildMainMenu();
    CreateToolTips();
    UpdateControlTexts();
    WriteLog(name + " Language Selected");
    // Comes after BuildMainMenu, as the rebuilt menu needs its start-up tick set again.
    UpdateStartUpMenuCheck();
}

void CVelmora30Dlg::OnToggleStartUp() {
    const std::string program = g_strProgramFolder + "/velmora3";
    // The tick follows the result of the toggle, not the click.
    m_startUpAction->setChecked(ToggleStartUp(program));
}

void CVelmora30Dlg::OnNews() {
    std::string address = GetClientSetting("zorvik_weburl");
    if (address.empty())
        address = GetServerSetting("zorvik_weburl");
    OpenAddressWithDesktop(address);
}

void CVelmora30Dlg::OnLoggingOn() {
    m_bLoggingOn = true;
    // Enabled before the line is written, and in OnLoggingOff disabled after it, so both lines
    // reach the log.
    g_bLogEnabled = true;
    WriteLog("Log File is ON");
}

void CVelmora30Dlg::OnLoggingOff() {
    m_bLoggingOn = false;
    WriteLog("Log File is OFF");
    g_bLogEnabled = false;
}

void CVelmora30Dlg::OnLoggingOpen() {
    CTextEditor editor(this, g_strUserFolder + "/Log/Day.log");
    ExecModalToItsWindow(editor);
}

void CVelmora30Dlg::OnAbout() {
    CAboutDlg about(this);
    ExecModalToItsWindow(about);
}
