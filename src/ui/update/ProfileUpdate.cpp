/*
 * Adapts the base window's file flow to PRO files and puts a support test in front of the run.
 * OnUpdate starts a ProfileSupportJob with the main view's port entry; if it reports support, its
 * callback calls StartRun, which starts the ProfileRunJob in the base's RunSlot. ApplyTexts does
 * more than set texts: it forgets the chosen file and sets the navigation buttons from the
 * equipment record.
 */
#include "ui/update/ProfileUpdate.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/UserPrompts.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"
#include "update/ProfileUpdateJobs.h"
#include "update/ServerRules.h"

#include <QLabel>

ProfileUpdate::ProfileUpdate(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router,
                             std::shared_ptr<IDetectionView> mainView)
    : FileUpdateWindow(mainWindow, marks, router,
                       {"Profile", TextId::ProFileUpdateTitle, UpdatePage::Profile,
                        UpdateNav::Profile, TextId::Exit, &ReturnMarks::m_bReturnToProfile},
                       {TextId::ProFileCaption, "Browse button clicked in PRO file Update",
                        "Automatic Update invoked from PRO file Update",
                        "Resource Update invoked from PRO file Update", 14}),
      m_mainView(std::move(mainView)) {
    FinishLayout();
}

// On every show and hide: a file chosen before must be chosen again.
void ProfileUpdate::ApplyTexts() {
    FileUpdateWindow::ApplyTexts();
    ExitButton()->setToolTip(UiText(TextId::Exit) + " " + UiText(TextId::RunProFile));
    ForgetChosenFile();
    EnableNavigationForRecord();
}

void ProfileUpdate::StopJobs() {
    FileUpdateWindow::StopJobs();
    // The support test runs in a slot of its own, which the base class does not stop.
    m_supportJob.RequestStop();
}

void ProfileUpdate::EnableNavigationForRecord() {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    // An instrument counts as detected only with name, port, version and a model ID other than -1.
    const bool detected = !identity.name.empty() && !identity.port.empty() &&
                          !identity.version.empty() && identity.modelId != -1;
    const bool firmware = detected && IsFirmwareFamily(identity.familyId);
    NavButton(UpdateNav::Automatic)->setEnabled(firmware);
    NavButton(UpdateNav::Manual)->setEnabled(firmware);
    // Resource is closed only to a detected instrument outside the firmware families. With nothing
    // detected, Resource alone of the three is enabled; with a firmware family, all three are.
    NavButton(UpdateNav::Resource)->setEnabled(firmware || !detected);
}

// Never returns an empty path, so Browse always opens. Without a name or port, or with an unknown
// family, it starts in the general Firmware folder; otherwise in the family's folder below it.
std::string ProfileUpdate::BrowseStartFolder() const {
    std::string folder = g_strUserFolder + "/Firmware";
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    if (identity.name.empty() || identity.port.empty())
        return folder + "/";
    const std::string family = FamilyFolderName(identity.familyId);
    if (family.empty())
        WriteLog("Wrong family ID. found while downloading firmware file from the server");
    else
        folder += "/" + family;
    return folder + "/";
}

std::optional<std::string> ProfileUpdate::ChooseFile(const std::string& startFolder) {
    return Prompts().ChooseOpenFile(
        {"Select .PRO  file", startFolder, "Zorvik PRO(*.pro *.PRO)", "pro"});
}

// The support test runs first; the window waits disabled, as it did while the link answered.
void ProfileUpdate::OnUpdate() {
    if (!Chosen() || IsUpdating())
        return;
    const std::string portEntry = m_mainView->SelectedPortListEntry();
    if (portEntry == "Auto")
        StatusLine()->setText(UiText(TextId::DetectingEquipment));
    auto job = std::make_unique<ProfileSupportJob>(portEntry, m_mainView);
    if (!m_supportJob.Start(std::move(job),
                            [this](ProfileSupportJob& finished, JobOutcome outcome) {
                                // Enabled again before the outcome is looked at, so every ending
                                // gives the window back. An unsupported instrument gets no message
                                // here, and the chosen file is kept.
                                setEnabled(true);
                                StatusLine()->clear();
                                if (outcome == JobOutcome::Failed) {
                                    ClearProgressPage();
                                    ShowJobFailureUnlessExiting(finished);
                                } else if (finished.Supported()) {
                                    StartRun();
                                }
                            }))
        return;
    // Only after a successful start: the job's callback is what enables the window again.
    setEnabled(false);
}

void ProfileUpdate::StartRun() {
    // Tested again because ApplyTexts may have forgotten the file while the support test was
    // running.
    if (!Chosen())
        return;
    auto job = std::make_unique<ProfileRunJob>(*Chosen());
    // The window turns busy only if the job was started; the callback's Finish call undoes it.
    if (RunSlot().Start(std::move(job), [this](ProfileRunJob& finished, JobOutcome outcome) {
            if (outcome == JobOutcome::Failed)
                FinishFailedRun(finished);
            else
                FinishUpdate(finished.Action(), finished.Result());
        }))
        SetRunBusy(true);
}
