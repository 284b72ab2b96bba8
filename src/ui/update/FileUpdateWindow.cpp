/*
 * Carries the file choice, the server check and the end of a run for the windows derived from it.
 * Browse leaves its result in m_chosen, which the derived OnUpdate reads before it starts its own
 * job in RunSlot. The server check locks the controls, blinks the status line and reports to
 * OnCheckReported, which ends the check, blinks the up-to-date text first, or leaves for the
 * automatic window. Derived classes hand a finished run to FinishUpdate or FinishFailedRun, which
 * restore the controls and forget the file.
 */
#include "ui/update/FileUpdateWindow.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "link/LinkTiming.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"
#include "update/FirmwareCheckJob.h"
#include "update/ServerChecks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// A base interval: both blinkers pass it through CurrentLinkTiming().ScaleMs before use.
constexpr int kBlinkMs = 500;
constexpr int kUpToDateBlinks = 10;
const char* const kUpToDateStyle = "color: rgb(255,0,0); background: rgb(192,192,192); "
                                   "font: bold 18px Arial;";
const char* const kStatusStyleAfterBlink = "color: rgb(0,0,255); background: rgb(192,192,192); "
                                           "font: bold 16px Arial;";

} // namespace

// Builds the file row but does not call FinishLayout; the derived constructors do that as their
// last step.
FileUpdateWindow::FileUpdateWindow(QWidget* mainWindow, ReturnMarks& marks,
                                   UpdateProgressRouter& router, UpdateWindowSetup setup,
                                   FileWindowSetup fileSetup)
    : UpdateWindowBase(mainWindow, marks, router, std::move(setup)), m_fileSetup(fileSetup),
      m_fileCaption(UpdateCaption(this)), m_fileEdit(new QLineEdit(this)),
      m_browse(new ThemeButton(this)) {
    m_fileEdit->setObjectName("FileEdit");
    m_fileEdit->setReadOnly(true);
    m_fileEdit->setStyleSheet("background: rgb(255,255,255);");
    m_browse->setObjectName("Browse");
    m_browse->setFixedSize(104, 30);
    m_browse->SetSkin("Tahoma", 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_fileCaption);
    row->addWidget(m_fileEdit, 1);
    row->addWidget(m_browse);
    ContentLayout()->addLayout(row);
    connect(m_browse, &QPushButton::clicked, this, &FileUpdateWindow::OnBrowse);
    connect(&m_upToDateBlinker, &TextBlinker::Finished, this, [this] { EndUpToDateBlink(); });
}

void FileUpdateWindow::ApplyTexts() {
    UpdateWindowBase::ApplyTexts();
    m_fileCaption->setText(UiText(m_fileSetup.fileCaption));
    m_browse->setText(UiText(TextId::BrowseButton));
}

void FileUpdateWindow::OnBrowse() {
    WriteLog(m_fileSetup.browseLogLine);
    // Dropped before the folder is asked for, so Update finds no file to run if the early return
    // below is taken.
    m_chosen.reset();
    const std::string folder = BrowseStartFolder();
    if (folder.empty())
        return;
    // A cancelled choice is passed on as an empty string; whenever ChosenFileOf yields nothing,
    // the window falls back to the state without a file.
    m_chosen = ChosenFileOf(ChooseFile(folder).value_or(std::string()));
    if (!m_chosen) {
        UpdateButton()->setEnabled(false);
        m_fileEdit->clear();
        WriteLog("File not selected");
        return;
    }
    WriteLog("File selected : " + m_chosen->path);
    UpdateButton()->setEnabled(true);
    m_fileEdit->setText(QString::fromStdString(m_chosen->name));
}

void FileUpdateWindow::ForgetChosenFile() {
    m_chosen.reset();
    m_fileEdit->clear();
    UpdateButton()->setEnabled(false);
}

// Automatic does not change the window at once: it starts the server check, and the window is left
// only when the verdict is Available.
void FileUpdateWindow::OnNavigate(UpdateNav target) {
    if (target == UpdateNav::Automatic)
        OnCheckServer();
    else
        NavigateTo(target);
}

// Only Resource has a line here; the one for Automatic is written by OnCheckServer itself.
std::string FileUpdateWindow::NavigationLogLine(UpdateNav target) const {
    return target == UpdateNav::Resource ? m_fileSetup.resourceLogLine : std::string();
}

std::string FileUpdateWindow::AdvancedBanner() const {
    return "----------------------------------------------- \n" +
           std::string(static_cast<size_t>(m_fileSetup.bannerIndent), ' ') +
           "Advanced utilities started\n"
           "------------------------------------------------";
}

void FileUpdateWindow::OnCheckServer() {
    WriteLog(m_fileSetup.automaticLogLine);
    if (!IsFirmwareFamily(g_pEquipmentInfo->Identity().familyId)) {
        ShowUpdateError(Prompts(), LanguageText(TextId::ModelNotSupported));
        WriteLog("Wrong family ID found");
        return;
    }
    // IsChecking also covers the up-to-date blink after the job has reported, so a second check
    // cannot start during it.
    if (IsChecking())
        return;
    m_checkBlinker.Start(StatusLine(), UiText(TextId::CheckingServerForNewFirmware),
                         CurrentLinkTiming().ScaleMs(kBlinkMs));
    SetRunBusy(true);
    // SetRunBusy leaves Exit usable as Cancel for a run; a check cannot be cancelled with that
    // button, so it is disabled too until EndCheck.
    ExitButton()->setEnabled(false);
    m_checkJob.Start(
        std::make_unique<FirmwareCheckJob>(),
        [this](FirmwareCheckJob& job, JobOutcome outcome) { OnCheckReported(job, outcome); });
}

void FileUpdateWindow::OnCheckReported(const FirmwareCheckJob& job, JobOutcome outcome) {
    m_checkBlinker.Stop();
    if (outcome == JobOutcome::Failed) {
        EndCheck();
        ClearProgressPage();
        ShowJobFailureUnlessExiting(job);
        return;
    }
    // The verdict is read only after failure and a requested stop are ruled out; a stopped check
    // ends without a message.
    if (job.WasStopped()) {
        EndCheck();
        return;
    }
    switch (job.Verdict()) {
    case AvailabilityVerdict::ServerError:
    case AvailabilityVerdict::Unexpected:
    case AvailabilityVerdict::ServerProblem:
        ReportServerFailure(job.Verdict());
        break;
    case AvailabilityVerdict::UpToDate:
        WriteLog("Selected equipment is up-to date");
        BlinkUpToDate();
        // Returns past the EndCheck below; EndUpToDateBlink calls it once the blink is over or
        // StopJobs cuts it short.
        return;
    case AvailabilityVerdict::Available:
        WriteLog(" Automatic Update start : " + job.Reply());
        // EndCheck leaves the action word alone, whereas FinishUpdate clears it, so the word is
        // still set when LeaveFor is called.
        g_strActionWord.Set("Manual" + job.Reply());
        EndCheck();
        LeaveFor("Automatic");
        return;
    }
    EndCheck();
}

// The controls stay disabled while the up-to-date text blinks; then the check ends.
void FileUpdateWindow::BlinkUpToDate() {
    StatusLine()->setStyleSheet(kUpToDateStyle);
    m_upToDateBlinker.Start(StatusLine(), UiText(TextId::EquipmentUpToDate),
                            CurrentLinkTiming().ScaleMs(kBlinkMs), kUpToDateBlinks);
}

void FileUpdateWindow::EndUpToDateBlink() {
    StatusLine()->setStyleSheet(kStatusStyleAfterBlink);
    EndCheck();
}

// Update ends up disabled even if m_chosen still holds a file from before the check; a successful
// Browse enables it again.
void FileUpdateWindow::EndCheck() {
    StatusLine()->clear();
    SetRunBusy(false);
    UpdateButton()->setEnabled(false);
    ExitButton()->setEnabled(true);
}

void FileUpdateWindow::SetRunBusy(bool busy) {
    SetBusy(busy);
    m_browse->setEnabled(!busy);
}

void FileUpdateWindow::StopJobs() {
    m_checkJob.RequestStop();
    m_runJob.RequestStop();
    m_checkBlinker.Stop();
    // EndUpToDateBlink is called directly so that the status style and the controls come back even
    // when the blink is cut short.
    if (m_upToDateBlinker.IsRunning()) {
        m_upToDateBlinker.Stop();
        EndUpToDateBlink();
    }
}

void FileUpdateWindow::OnExitIdle() {
    StopJobs();
    FinishUpdate(nullptr, 0);
    ReturnToMain();
}

// Shared end of a run; a null action only resets the window. The steps after the reset depend on
// the action's follow: ReturnAndRedetect sets the flag, returns to the main window and then calls
// ShowLateResultBox, while StayAndRedetect sets the flag and calls it with this window still open.
void FileUpdateWindow::FinishUpdate(const ResultAction* action, int code) {
    g_bTransferRunning = false;
    g_strActionWord.Set("");
    SetRunBusy(false);
    ExitButton()->setEnabled(true);
    ForgetChosenFile();
    StatusLine()->clear();
    if (!action)
        return;
    const ResultFollow follow = action->follow;
    // Set before ReturnToMain, so the request is already in place when the main window comes back.
    if (follow == ResultFollow::StayAndRedetect || follow == ResultFollow::ReturnAndRedetect)
        g_bRedetectOnShow = true;
    if (follow == ResultFollow::Return || follow == ResultFollow::ReturnAndRedetect)
        ReturnToMain();
    ShowLateResultBox(Prompts(), *action, code);
}

// The message comes last, after the controls and the progress page have been reset.
void FileUpdateWindow::FinishFailedRun(const Job& job) {
    FinishUpdate(nullptr, 0);
    ClearProgressPage();
    ShowJobFailureUnlessExiting(job);
}
