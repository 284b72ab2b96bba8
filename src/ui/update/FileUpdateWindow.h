#pragma once
// What the manual and the PRO-file update windows share: the file row with Browse, the chosen
// file, the server check behind their Automatic button, and the end of a run by the window's
// column of the result table. The windows differ in data (texts, log lines, the file choice)
// and in the jobs their Update starts.
#include "ui/update/TextBlinker.h"
#include "ui/update/UpdateWindowBase.h"
#include "ui/widgets/JobSlot.h"
#include "update/RunResult.h"

#include <optional>
#include <string>

class FirmwareCheckJob;
class QLineEdit;

struct FileWindowSetup {
    TextId fileCaption;
    const char* browseLogLine;
    const char* automaticLogLine;
    const char* resourceLogLine;
    int bannerIndent; // blanks before the words of the Advanced-utilities banner
};

class FileUpdateWindow : public UpdateWindowBase {
    Q_OBJECT
public:
    FileUpdateWindow(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router,
                     UpdateWindowSetup setup, FileWindowSetup fileSetup);

    QLineEdit* FileEdit() const { return m_fileEdit; }
    ThemeButton* BrowseButton() const { return m_browse; }
    const std::optional<ChosenFile>& Chosen() const { return m_chosen; }
    bool IsChecking() const { return m_checkJob.IsRunning() || m_upToDateBlinker.IsRunning(); }
    // A job of the Update button has not reported yet.
    virtual bool IsUpdating() const { return m_runJob.IsRunning(); }

    void OnBrowse();
    // The Automatic button: asks the server whether newer firmware exists.
    void OnCheckServer();

protected:
    // The folder the file choice opens in; empty (after its log line) when Browse must not open.
    virtual std::string BrowseStartFolder() const = 0;
    virtual std::optional<std::string> ChooseFile(const std::string& startFolder) = 0;

    void ApplyTexts() override;
    void OnNavigate(UpdateNav target) override;
    std::string NavigationLogLine(UpdateNav target) const override;
    std::string AdvancedBanner() const override;
    void StopJobs() override;
    void OnExitIdle() override;

    // While a run works: Update, Browse and the navigation row disabled, Exit reads Cancel.
    void SetRunBusy(bool busy);
    // The end of a run: controls back, the chosen file forgotten, and what the action says
    // (nothing more for a run that never reached the engine).
    void FinishUpdate(const ResultAction* action, int code);
    // The end of a run that failed: the controls and the progress page back, then why.
    void FinishFailedRun(const Job& job);
    JobSlot& RunSlot() { return m_runJob; }
    void ForgetChosenFile();

private:
    void OnCheckReported(const FirmwareCheckJob& job, JobOutcome outcome);
    void BlinkUpToDate();
    void EndUpToDateBlink();
    void EndCheck();

    FileWindowSetup m_fileSetup;
    QLabel* m_fileCaption;
    QLineEdit* m_fileEdit;
    ThemeButton* m_browse;
    std::optional<ChosenFile> m_chosen;
    TextBlinker m_checkBlinker;
    TextBlinker m_upToDateBlinker;
    JobSlot m_checkJob{this};
    JobSlot m_runJob{this};
};
