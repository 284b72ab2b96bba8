#include "ui/main/Velmora30Dlg.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/JobFailure.h"
#include "core/ServerCheckView.h"
#include "core/Settings.h"
#include "core/UnsavedWork.h"
#include "core/UserPrompts.h"
#include "link/DetectionJobs.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/MainDetectionView.h"
#include "ui/main/MainServerCheckView.h"
#include "ui/main/ProgramVersionJob.h"
#include "ui/main/ReminderPromptDialogs.h"
#include "ui/main/Splash.h"
#include "ui/main/VM3ReminderDlg.h"
#include "ui/reports/ReportWriteJob.h"
#include "ui/resources/Resource_Update.h"
#include "ui/update/TextBlinker.h"
#include "ui/widgets/JobRunner.h"
#include "ui/widgets/RunningWorkQuestion.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/TrayNot.h"
#include "ui/widgets/UiText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

const char* const kBannerStars = "***************************************************************";

void WriteStartBanner() {
    WriteLog(std::string(kBannerStars) + "\n\t\t\t\t\t<->Velmora3 Started<->\t\t\t\t\t\n" +
             kBannerStars);
    WriteLog(std::string("Velmora3 Software version is : ") + kProgramVersion);
}

// The box alone does not say why the start failed: the reason also goes to standard error and,
// when a data folder was chosen, to its log (whose own failure shows the log's box).
void ReportFailedStart(const DataFolderSetup& dataFolder) {
    std::fprintf(stderr, "Velmora3: %s\n", dataFolder.failure.c_str());
    std::fflush(stderr);
    if (dataFolder.folder.empty()) {
        // The user learns why as well, e.g. which folders were searched for the template.
        Prompts().ShowMessage("Installation files corrupted. Try re-installing Velmora3\n" +
                                  dataFolder.failure,
                              "ZORVIK", BoxKind::Error, BoxButtons::Ok);
        return;
    }
    WriteLog(dataFolder.failure);
}

} // namespace

bool CVelmora30Dlg::OnInitDialog() {
    const DataFolderSetup dataFolder = SetupUserDataFolder();
    g_strUserFolder = dataFolder.folder;
    if (!dataFolder.failure.empty()) {
        ReportFailedStart(dataFolder);
        return false;
    }
    ShowSplash();
    if (std::filesystem::exists(g_strUserFolder + "/Log/Day.log"))
        RotateDayLog();
    LoadLanguageTexts(*g_pEquipmentInfo, GetSelectedLanguage());
    WriteStartBanner();
    const std::string reminderFolder = g_strUserFolder + "/Reminder";
    m_startupReminders = new CVM3ReminderDlg(this, reminderFolder);
    m_reminderPrompt = std::make_unique<CReminderPromptDialogs>(this, reminderFolder);
    m_startupReminders->LoadDueReminders(LocalDate(std::time(nullptr)));
    StartUp();
    if (g_bStartHidden.exchange(false))
        QTimer::singleShot(100, this, &CVelmora30Dlg::HideToTray);
    return true;
}

void CVelmora30Dlg::StartUp() {
    StartProgramVersionCheck();
    ReadLinkTimeouts();
    InitResourceDefaults();
    CreateUserFolders();
    ApplySkin();
    CreateTray();
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CVelmora30Dlg::OnSessionEnd,
            Qt::DirectConnection);
    BuildMainMenu();
    CreateChildWindows();
    LoadLogo();
    StartStatusBlinker();
    WriteLog("Worker thread created to check for available ports");
    StartPortScan();
    CreateToolTips();
    UpdateControlTexts();
    UpdateStartUpMenuCheck();
}

void CVelmora30Dlg::ShowSplash() {
    if (m_options.splashMs <= 0)
        return;
    Splash1 splash(m_options.splashMs);
    splash.exec();
}

void CVelmora30Dlg::SetAutoUpdateCheck(std::function<void(std::stop_token)> check) {
    m_autoUpdateCheck = std::move(check);
}

// The checks ask the server from their jobs, which observe the jobs' stop requests.
void CVelmora30Dlg::InstallServerChecks() {
    m_upToDateBlinker = new TextBlinker(this);
    m_serverCheckView = std::make_shared<CMainServerCheckView>(*this);
    SetServerCheckView(m_serverCheckView.get());
    SetAutoUpdateCheck([](std::stop_token) { CheckFirmwareForAutomaticUpdate(); });
    SetReminderCheck([] { CheckReminder(); });
}

void CVelmora30Dlg::SetProgramVersionOffer(std::function<void(const ServerReply&)> offer) {
    m_programVersionOffer = std::move(offer);
}

// Timer 15: the reply goes to the offer once, a moment after the check has found it due.
void CVelmora30Dlg::StartProgramVersionCheck() {
    m_versionJob.Start(std::make_unique<ProgramVersionJob>(),
                       [this](ProgramVersionJob& job, JobOutcome outcome) {
                           OnJobReported(job, outcome);
                           m_programVersionReply = job.Check().reply;
                           if (!job.Check().offerDue)
                               return;
                           QTimer::singleShot(100, this, [this] {
                               if (!m_bClosing && m_programVersionOffer)
                                   m_programVersionOffer(m_programVersionReply);
                           });
                       });
}

void CVelmora30Dlg::StartPortScan() {
    if (m_bClosing)
        return;
    m_scanJob.Start(std::make_unique<PortScanJob>(m_view),
                    [this](PortScanJob& job, JobOutcome outcome) {
                        OnJobReported(job, outcome);
                        StartPendingRescan();
                    });
}

void CVelmora30Dlg::OnJobReported(const Job& job, JobOutcome outcome) {
    if (outcome == JobOutcome::Failed && !m_bClosing)
        RestoreAfterFailedJob(job);
}

void CVelmora30Dlg::RestoreAfterFailedJob(const Job& job) {
    StopStatusBlinker();
    m_statusLine->clear();
    m_bScanning = false;
    RefreshTrayTip();
    for (DetectionControl control :
         {DetectionControl::PortList, DetectionControl::MainMenu, DetectionControl::Detect,
          DetectionControl::RunProFile, DetectionControl::AdvancedUtilities,
          DetectionControl::AdvancedDetect})
        EnableControl(control, true);
    ShowIdentityFromRecord();
    ShowJobFailure(job);
}

void CVelmora30Dlg::RestartPortScan() {
    if (m_bClosing)
        return;
    m_bRescanPending = true;
    m_scanJob.RequestStop();
    StartPendingRescan();
}

// A rescan waits for the scan it replaces and for a detection that runs: the detection asks for
// it from its job and re-enables the controls on its way out, which must not land in the scan.
void CVelmora30Dlg::StartPendingRescan() {
    if (!m_bRescanPending || m_bClosing || m_detectJob.IsRunning() || m_scanJob.IsRunning())
        return;
    m_bRescanPending = false;
    StartPortScan();
}

void CVelmora30Dlg::ResetAndRescan() {
    m_automatic->setEnabled(false);
    m_manual->setEnabled(false);
    SetIdentityFields({});
    g_pEquipmentInfo->ResetIdentity();
    m_statusText->clear();
    if (m_brantix)
        m_brantix->StatusText()->clear();
    WriteLog("Worker thread created to check for available ports");
    RestartPortScan();
    m_portCombo->setCurrentIndex(m_portCombo->findText("Auto"));
}

void CVelmora30Dlg::StartStatusBlinker() {
    if (m_blinkTimer.isActive())
        return;
    const std::string word = g_strActionWord.Get();
    m_blinkText = UiText(word == "Detect"      ? TextId::DetectingEquipment
                         : word == "Automatic" ? TextId::CheckingServerForNewFirmware
                                               : TextId::PleaseWait);
    g_strActionWord.Set("");
    m_blinkShown = true;
    m_statusLine->setText(m_blinkText);
    m_blinkTimer.start();
}

void CVelmora30Dlg::StopStatusBlinker() {
    m_blinkTimer.stop();
    m_blinkShown = false;
}

void CVelmora30Dlg::CreateTray() {
    m_tray = new CTrayNot(this, windowIcon());
    m_trayMenu = new QMenu(this);
    m_tray->Icon()->setContextMenu(m_trayMenu);
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this] { FillTrayMenu(m_trayMenu); });
    FillTrayMenu(m_trayMenu);
    connect(m_tray, &CTrayNot::Activated, this, &CVelmora30Dlg::OnTrayActivated);
}

void CVelmora30Dlg::HideToTray() {
    g_bInTray = true;
    if (m_tray && m_tray->IsActive())
        hide();
    else
        showMinimized();
    RefreshTrayTip();
}

void CVelmora30Dlg::OnTrayActivated() {
    if (!g_bInTray)
        return;
    g_bInTray = false;
    showNormal();
    raise();
    activateWindow();
    RefreshTrayTip();
}

void CVelmora30Dlg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    ShowIdentityFromRecord();
    if (g_bRedetectOnShow.exchange(false))
        ResetAndRescan();
}

void CVelmora30Dlg::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!m_bClosing)
        ShowIdentityFromRecord();
}

// Without a notification area the window waits minimised; brought back from the task bar it is
// out of the background again.
void CVelmora30Dlg::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized() && m_tray && m_tray->IsActive()) {
        g_bInTray = true;
        QTimer::singleShot(0, this, &QWidget::hide);
    } else if (!isMinimized() && isVisible() && g_bInTray) {
        g_bInTray = false;
        RefreshTrayTip();
    }
}

bool CVelmora30Dlg::IsWorkRunning() const {
    return g_bSoftwareDownloadActive || g_bTransferRunning || g_bPlanTransferBusy ||
           (m_resourceWindow && m_resourceWindow->IsBusy()) || ReportRuns::Instance().AnyRunning();
}

bool CVelmora30Dlg::UserLetsRunningWorkStop() {
    return !IsWorkRunning() || UserExitsDespiteRunningWork();
}

void CVelmora30Dlg::StopRunningWork() {
    if (g_bSoftwareDownloadActive) {
        g_bDownloadAbort = true;
        WriteLog("Velmora3 latest software download aborted");
    }
    g_bTransferRunning = false;
    if (m_resourceWindow && m_resourceWindow->IsBusy())
        m_resourceWindow->StopJobs();
}

void CVelmora30Dlg::CloseReminderDialogs() {
    if (m_startupReminders && m_startupReminders->IsListPending())
        m_startupReminders->reject();
    if (m_reminderPrompt)
        m_reminderPrompt->CloseOpenDialog();
}

// A job may wait for a box or dialog it asked for; closed as its close button would, it lets the
// job go on to its stop.
void CVelmora30Dlg::CloseModalDialogs() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window);
            dialog && dialog->isModal() && dialog->isVisible())
            dialog->reject();
}

// Both ways out ask every job of the program to stop and wait for their reports without
// holding up the event loop: the window is disabled (or, from the tray, hidden) meanwhile. No
// job starts and no box shows from here on.
void CVelmora30Dlg::BeginExit(ExitRoute route) {
    m_bClosing = true;
    m_exitRoute = route;
    if (route == ExitRoute::TrayExit)
        HideAllWindows();
    else
        setEnabled(false);
    StopStatusBlinker();
    CloseReminderDialogs();
    CloseModalDialogs();
    const std::chrono::milliseconds bound = StopWaitBound();
    JobRunner::Instance().ShutDown(this, bound,
                                   [this, bound](const std::vector<std::string>& stillRunning) {
                                       if (!stillRunning.empty())
                                           EndDespiteStuckJobs(stillRunning, bound);
                                       FinishExit();
                                   });
}

void CVelmora30Dlg::WriteExitLine() {
    if (m_exitRoute == ExitRoute::Close)
        WriteLog("<--------->EXITING VELMORA<-------->");
}

// The event loop ends here whatever the other windows would answer to a close: a window that
// keeps itself open on close (the update and resource windows do) never holds the process.
void CVelmora30Dlg::FinishExit() {
    WriteExitLine();
    m_bExited = true;
    HideAllWindows();
    ShowSplash();
    if (m_options.endsEventLoop)
        QCoreApplication::quit();
}

void CVelmora30Dlg::HideAllWindows() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->hide();
}

// A job that does not stop cannot be joined, and leaving main normally would destroy the serial
// port and the instrument record under it; the process ends here, without destructors.
void CVelmora30Dlg::EndDespiteStuckJobs(const std::vector<std::string>& stillRunning,
                                        std::chrono::milliseconds bound) {
    for (const std::string& job : stillRunning)
        WriteLog(job + " did not stop within " + std::to_string(bound.count()) + " ms");
    WriteExitLine();
    std::_Exit(m_options.stuckJobsExitStatus);
}

// Every road out asks here: whether the running work may stop, then every holder of unsaved
// work (the plans, an editor's text) with its own question. Nothing is stopped or let go before
// all are answered. Each box runs an event loop, in which another road out may have begun the
// exit.
bool CVelmora30Dlg::MayBeginExit() {
    if (m_bClosing || !UserLetsRunningWorkStop() || m_bClosing)
        return false;
    if (UserKeepsUnsavedWork() || m_bClosing)
        return false;
    StopRunningWork();
    return true;
}

void CVelmora30Dlg::closeEvent(QCloseEvent* event) {
    if (MayBeginExit())
        BeginExit(ExitRoute::Close);
    // Accepted once the exit has run (at once when no job was running); until then the exit
    // closes the window itself when the last job has reported.
    event->setAccepted(m_bExited);
}

void CVelmora30Dlg::OnTrayExit() {
    if (MayBeginExit())
        BeginExit(ExitRoute::TrayExit);
}

// The desktop ends the session. Where it lets the program ask, the answer that stays cancels the
// log-out; the exit itself runs from the event loop, outside the session manager's message.
void CVelmora30Dlg::OnSessionEnd(QSessionManager& manager) {
    if (m_bClosing)
        return;
    if (!manager.allowsInteraction()) {
        WriteLog("The desktop session ends without letting Velmora3 ask about unsaved work");
    } else if (!MayBeginExit()) {
        manager.cancel();
        return;
    }
    manager.release();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_bClosing)
                BeginExit(ExitRoute::Close);
        },
        Qt::QueuedConnection);
}
