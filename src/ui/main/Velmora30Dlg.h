#pragma once
// The main window: the detected instrument, the port list and Detect, the commands that open
// the other windows, the menus, the notification-area icon; it starts and ends the program.
#include "core/DetectionView.h"
#include "ui/main/ReturnMarks.h"
#include "ui/widgets/JobSlot.h"
#include "update/ServerQueries.h"

#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

class AutomaticUpdate;
class Manual_Update;
class ProfileUpdate;
class CBootMode;
class Resource_Update;
class BrantixGui;
class CMainServerCheckView;
class CMainDetectionView;
class CReminderPromptDialogs;
class CTrayNot;
class CVM3ReminderDlg;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSessionManager;
class TextBlinker;
class ThemeButton;
class UpdateProgressRouter;

struct MainWindowOptions {
    int splashMs = 2000; // 0: no splash box (tests)
    // The exit ends the application's event loop. Off for windows built inside a test program,
    // whose later event loops would all return at once after it.
    bool endsEventLoop = false;
    // The status the process ends with when a job has not stopped within the exit's bound.
    int stuckJobsExitStatus = 0;
};

class CVelmora30Dlg : public QMainWindow {
    Q_OBJECT
public:
    explicit CVelmora30Dlg(MainWindowOptions options = {});
    ~CVelmora30Dlg() override;

    // The initialisation: data folder, log banner, reminders, start-up sequence. False when the
    // data folder cannot be prepared (the error box has been shown; the program ends).
    bool OnInitDialog();

    // Commands.
    void OnDetect();
    void OnAutomaticUpdate();
    void OnManualUpdate();
    void OnResourceUpdate();
    void OnRunProFile();
    void OnAdvancedUtilities();
    void OnLanguage(int position);
    void OnToggleStartUp();
    void OnNews();
    void OnLoggingOn();
    void OnLoggingOff();
    void OnLoggingOpen();
    // Help -> EMail Log: the description, the account, then the sending as a job.
    void OnEmailLog();
    bool IsSendingEmail() const { return m_emailJob.IsRunning(); }
    void OnAbout();
    void OnTrayExit();
    // The notification-area icon clicked or double-clicked: the window comes back.
    void OnTrayActivated();

    // The jobs and the blinker.
    void ResetAndRescan();
    void StartPortScan();
    // Stops a scan that still runs and starts a new one once no scan or detection runs (a
    // detection that asks for it has reported first). Nothing while the program ends.
    void RestartPortScan();
    void StartStatusBlinker();
    void StopStatusBlinker();
    bool IsDetecting() const { return m_detectJob.IsRunning(); }
    bool IsScanning() const { return m_scanJob.IsRunning(); }
    bool IsBlinking() const { return m_blinkTimer.isActive(); }
    bool IsCheckingForFirmware() const { return m_autoCheckJob.IsRunning(); }
    // The firmware check of the automatic-update button, run as a job; the update engine
    // installs it.
    void SetAutoUpdateCheck(std::function<void(std::stop_token)> check);
    // The firmware reminder check run after a successful detection, in the detect job.
    void SetReminderCheck(std::function<void()> check) { m_reminderCheck = std::move(check); }
    // What timer 15 hands the program-version reply to, once, when the offer is due.
    void SetProgramVersionOffer(std::function<void(const ServerReply&)> offer);
    const ServerReply& ProgramVersionReply() const { return m_programVersionReply; }
    bool IsCheckingProgramVersion() const { return m_versionJob.IsRunning(); }

    void DisableMainMenu();
    void EnableMainMenu();
    void BuildMainMenu();
    void CheckLanguageMenuItem(int position);
    void UpdateControlTexts();
    void UpdateStartUpMenuCheck();
    void CreateToolTips();
    void LoadLogo();
    // A fresh notification-area menu with its captions and the logging state.
    std::unique_ptr<QMenu> CreateTrayMenu();
    void FillTrayMenu(QMenu* menu);

    ReturnMarks& Marks() { return m_marks; }
    BrantixGui* Brantix() const { return m_brantix; }
    AutomaticUpdate* AutomaticWindow() const { return m_automaticWindow; }
    Manual_Update* ManualWindow() const { return m_manualWindow; }
    ProfileUpdate* ProfileWindow() const { return m_profileWindow; }
    CBootMode* BootWindow() const { return m_bootWindow; }
    Resource_Update* ResourceWindow() const { return m_resourceWindow; }
    CVM3ReminderDlg* StartupReminders() const { return m_startupReminders; }
    CTrayNot* Tray() const { return m_tray; }
    QMenu* LanguageMenu() const { return m_languageMenu; }
    QAction* StartUpAction() const { return m_startUpAction; }
    QComboBox* PortCombo() const { return m_portCombo; }
    QString StatusLine() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CMainDetectionView;
    friend class CMainServerCheckView;

    void BuildControls();
    void FixWindowSize(QWidget* central);
    void ApplySkin();
    void CreateChildWindows();
    void InstallServerChecks();
    void StartProgramVersionCheck();
    void StartUp();
    void ShowIdentityFromRecord();
    void SetFamilyButtons(bool enable);
    void SetIdentityFields(const IdentityFields& fields);
    void EnableControl(DetectionControl control, bool enable);
    void SetUpdateButtonTexts();
    void CreateTray();
    void HideToTray();
    void RefreshTrayTip();
    void ReopenSharedPort();
    void HandOver(const char* logLine, const QString& name);
    void StartPendingRescan();
    // A job of this window that ended with an error: the controls its run disables come back,
    // the blinker stops, and the user sees why.
    void RestoreAfterFailedJob(const Job& job);
    void OnJobReported(const Job& job, JobOutcome outcome);

    // The exit: asks what runs to stop, waits (the window stays responsive) and ends.
    enum class ExitRoute { Close, TrayExit };
    bool IsWorkRunning() const;
    bool UserLetsRunningWorkStop();
    void StopRunningWork();
    bool MayBeginExit();
    void OnSessionEnd(QSessionManager& manager);
    void BeginExit(ExitRoute route);
    void FinishExit();
    void HideAllWindows();
    [[noreturn]] void EndDespiteStuckJobs(const std::vector<std::string>& stillRunning,
                                          std::chrono::milliseconds bound);
    void WriteExitLine();
    void CloseReminderDialogs();
    void CloseModalDialogs();
    void ShowSplash();
    QWidget* Control(DetectionControl control) const;

    MainWindowOptions m_options;
    ReturnMarks m_marks;
    std::shared_ptr<CMainDetectionView> m_view;
    std::unique_ptr<CReminderPromptDialogs> m_reminderPrompt;
    std::function<void(std::stop_token)> m_autoUpdateCheck;
    std::function<void()> m_reminderCheck;
    std::shared_ptr<CMainServerCheckView> m_serverCheckView;
    std::function<void(const ServerReply&)> m_programVersionOffer;
    ServerReply m_programVersionReply;

    QComboBox* m_portCombo = nullptr;
    ThemeButton* m_detect = nullptr;
    ThemeButton* m_automatic = nullptr;
    ThemeButton* m_manual = nullptr;
    ThemeButton* m_runPro = nullptr;
    ThemeButton* m_resource = nullptr;
    ThemeButton* m_advanced = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_captions[4] = {};
    QLabel* m_values[4] = {};
    QLabel* m_portCaption = nullptr;
    QLabel* m_statusLine = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_logo = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_startUpAction = nullptr;
    QAction* m_emailAction = nullptr;
    QAction* m_manualAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QPixmap m_background;
    BrantixGui* m_brantix = nullptr;
    CVM3ReminderDlg* m_startupReminders = nullptr;
    UpdateProgressRouter* m_progressRouter = nullptr;
    AutomaticUpdate* m_automaticWindow = nullptr;
    Manual_Update* m_manualWindow = nullptr;
    ProfileUpdate* m_profileWindow = nullptr;
    CBootMode* m_bootWindow = nullptr;
    Resource_Update* m_resourceWindow = nullptr;
    TextBlinker* m_upToDateBlinker = nullptr;
    CTrayNot* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;

    JobSlot m_detectJob{this};
    JobSlot m_scanJob{this};
    JobSlot m_autoCheckJob{this};
    JobSlot m_emailJob{this};
    JobSlot m_versionJob{this};
    JobSlot m_reopenJob{this};
    QTimer m_blinkTimer;
    QString m_blinkText;
    bool m_blinkShown = false;
    bool m_bLoggingOn = true;
    bool m_bScanning = false;
    bool m_bRescanPending = false;
    bool m_bClosing = false;
    bool m_bExited = false;
    ExitRoute m_exitRoute = ExitRoute::Close;
};

// The version text of the program.
inline constexpr const char* kProgramVersion = "3.16";
