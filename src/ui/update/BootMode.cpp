#include "ui/update/BootMode.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/UserPrompts.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"
#include "update/PackageRunJob.h"
#include "update/RecoveryFolder.h"
#include "update/RunResult.h"
#include "update/UpdateCodes.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

CBootMode::CBootMode(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router)
    : UpdateWindowBase(mainWindow, marks, router,
                       {"Boot", TextId::BootModeTitle, UpdatePage::Bootmode, UpdateNav::Automatic,
                        TextId::CloseThisWindow, &ReturnMarks::m_bReturnToAutomatic}),
      m_explanation(new QPlainTextEdit(this)) {
    m_explanation->setObjectName("Explanation");
    m_explanation->setReadOnly(true);
    m_explanation->setFixedHeight(80);
    m_explanation->setStyleSheet("background: white;");
    ContentLayout()->addWidget(m_explanation);
    // The close box is the way back; there is nowhere else to go from here.
    ExitButton()->hide();
    for (int i = 0; i < kUpdateNavCount; ++i)
        NavButton(static_cast<UpdateNav>(i))->hide();
    FinishLayout();
}

QString CBootMode::Explanation() const {
    return m_explanation->toPlainText();
}

void CBootMode::ApplyTexts() {
    UpdateWindowBase::ApplyTexts();
    const EquipmentIdentity identity =
        g_pEquipmentInfo ? g_pEquipmentInfo->Identity() : EquipmentIdentity{};
    m_explanation->setPlainText(QString::fromStdString(identity.name) + " " +
                                UiText(TextId::InBootModeMustReinstall) +
                                UiText(TextId::PressUpdateToRecover));
    UpdateButton()->setText(UiText(TextId::BootUpdateButton));
    UpdateButton()->setEnabled(!m_job.IsRunning());
}

void CBootMode::OnUpdate() {
    if (!m_job.IsRunning())
        RunBootUpdate();
}

// The recovery folder is the record's product-number field, which detection fills with the
// entry's "RecoveryFilePath".
namespace {

// The success text ends with a colon before the version the other windows name; a recovery
// package names none, so the sentence ends there.
std::string SuccessWithoutVersion() {
    std::string text = LanguageText(TextId::FirmwareUpdateSuccessful);
    while (!text.empty() && (text.back() == ':' || text.back() == ' '))
        text.pop_back();
    return text + ".";
}

} // namespace

void CBootMode::RunBootUpdate() {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    const std::string folder = ResolveRecoveryFolder(g_strProgramFolder, identity.productNumber);
    if (folder.empty()) {
        WriteLog("Recovery file path is not below the program folder : " + identity.productNumber);
        ReportResult(kUpdateIniNotFound);
        return;
    }
    g_strActionWord.Set("BootmodeUpdate");
    SetBusy(true);
    const bool started =
        m_job.Start(PackageRunJob::ForRecovery(folder, identity.name), [this](PackageRunJob& job,
                                                                              JobOutcome outcome) {
            g_strActionWord.Set("");
            SetBusy(false);
            if (outcome == JobOutcome::Failed)
                ReportFailure(job);
            else
                ReportResult(outcome == JobOutcome::Completed ? job.Result() : kUpdateAborted);
        });
    if (!started) {
        g_strActionWord.Set("");
        SetBusy(false);
    }
}

void CBootMode::ReportResult(int code) {
    const ResultAction& action =
        ReportRunResult(Prompts(), UpdatePage::Bootmode, code, "",
                        SuccessWithoutVersion() + "\n" + LanguageText(TextId::SwitchOffAndOn));
    if (action.follow == ResultFollow::ReturnAndRedetect)
        FinishBootUpdate();
    ShowLateResultBox(Prompts(), action, code);
    ReturnToMain();
}

// As after every result, back to the main window; it does not detect again.
void CBootMode::ReportFailure(const Job& job) {
    ClearProgressPage();
    ShowJobFailureUnlessExiting(job);
    ReturnToMain();
}

void CBootMode::FinishBootUpdate() {
    ClearProgressPage();
    g_bRedetectOnShow = true;
}

// A run that still waits for the link is asked to stop; the window leaves once it reports.
void CBootMode::OnExitIdle() {
    if (m_job.IsRunning()) {
        m_job.RequestStop();
        return;
    }
    ClearProgressPage();
    UpdateButton()->setEnabled(true);
    ReturnToMain();
}

void CBootMode::StopJobs() {
    m_job.RequestStop();
}
