#include "ui/main/Velmora30Dlg.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/ReminderPromptDialogs.h"
#include "ui/main/Splash.h"
#include "ui/main/VM3ReminderDlg.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/TrayNot.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <filesystem>

namespace {

QString Text(int number) {
    return QString::fromStdString(LanguageText(number));
}

const char* const kBannerStars = "***************************************************************";

void WriteStartBanner() {
    WriteLog(std::string(kBannerStars) + "\n\t\t\t\t\t<->Velmora3 Started<->\t\t\t\t\t\n" +
             kBannerStars);
    WriteLog(std::string("Velmora3 Software version is : ") + kProgramVersion);
}

} // namespace

bool CVelmora30Dlg::OnInitDialog() {
    g_strUserFolder = SetupUserDataFolder();
    if (g_strUserFolder == "Error") {
        Prompts().ShowMessage("Installation files corrupted. Try re-installing Velmora3", "ZORVIK",
                              BoxKind::Error, BoxButtons::Ok);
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
    ReadLinkTimeouts();
    InitResourceDefaults();
    CreateUserFolders();
    ApplySkin();
    m_tray = new CTrayNot(this, windowIcon());
    if (m_tray->IsActive()) {
        m_trayMenu = new QMenu(this);
        m_tray->Icon()->setContextMenu(m_trayMenu);
        connect(m_trayMenu, &QMenu::aboutToShow, this, [this] { FillTrayMenu(m_trayMenu); });
        FillTrayMenu(m_trayMenu);
        connect(m_tray, &CTrayNot::DoubleClicked, this, &CVelmora30Dlg::OnTrayDoubleClick);
    }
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

void CVelmora30Dlg::StartPortScan() {
    m_scanWorker.Start([this](std::stop_token stop) { m_detector->RunPortScanWorker(stop); });
}

void CVelmora30Dlg::RestartPortScan() {
    m_scanWorker.Stop();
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
    m_blinkText = Text(word == "Detect" ? 152 : word == "Automatic" ? 189 : 167);
    g_strActionWord.Set("");
    m_blinkShown = true;
    m_statusLine->setText(m_blinkText);
    m_blinkTimer.start();
}

void CVelmora30Dlg::StopStatusBlinker() {
    m_blinkTimer.stop();
    m_blinkShown = false;
}

void CVelmora30Dlg::HideToTray() {
    g_bInTray = true;
    if (m_tray && m_tray->IsActive())
        hide();
    else
        showMinimized();
    RefreshTrayTip();
}

void CVelmora30Dlg::OnTrayDoubleClick() {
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

void CVelmora30Dlg::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray &&
        m_tray->IsActive()) {
        g_bInTray = true;
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

bool CVelmora30Dlg::ConfirmExitWhileBusy() {
    const bool downloading = g_bSoftwareDownloadActive;
    if (!downloading && !g_bTransferRunning)
        return true;
    if (Prompts().ShowMessage(LanguageText(656), LanguageText(101), BoxKind::Question,
                              BoxButtons::YesNo) != BoxAnswer::Yes)
        return false;
    if (downloading) {
        g_bDownloadAbort = true;
        WriteLog("Velmora3 latest software download aborted");
    }
    g_bTransferRunning = false;
    return true;
}

void CVelmora30Dlg::CloseReminderDialogs() {
    if (m_startupReminders && m_startupReminders->IsListPending())
        m_startupReminders->reject();
    if (m_reminderPrompt)
        m_reminderPrompt->CloseOpenDialog();
}

void CVelmora30Dlg::ShutDownWorkers() {
    m_detectWorker.Stop();
    StopStatusBlinker();
    m_autoCheckWorker.Stop();
    m_scanWorker.Stop();
}

void CVelmora30Dlg::closeEvent(QCloseEvent* event) {
    if (m_bClosing) {
        event->accept();
        return;
    }
    if (!ConfirmExitWhileBusy()) {
        event->ignore();
        return;
    }
    m_bClosing = true;
    CloseReminderDialogs();
    WriteLog("<--------->EXITING VELMORA<-------->");
    ShutDownWorkers();
    event->accept();
    hide();
    ShowSplash();
    QCoreApplication::quit();
}

// A worker may be waiting for a box or dialog it asked for; waiting for that worker from inside
// the dialog's own loop would never end. The dialog is closed as its close button would, and the
// exit runs again once its loop has returned.
bool CVelmora30Dlg::DeferExitBehindModalDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    QTimer::singleShot(0, this, &CVelmora30Dlg::OnTrayExit);
    return true;
}

void CVelmora30Dlg::OnTrayExit() {
    if (DeferExitBehindModalDialog() || !ConfirmExitWhileBusy())
        return;
    m_bClosing = true;
    hide();
    ShutDownWorkers();
    ShowSplash();
    QCoreApplication::quit();
}
