/*
 * Feeds the base window's file flow with the firmware folder of the instrument's family and an
 * injected chooser, and runs the chosen file as a ManualUpdateJob. Browse calls BrowseStartFolder
 * first and passes a non-empty result to ChooseFile. The callback in OnUpdate tells three endings
 * apart: a failure, a run with a result, and a job that ended without a run.
 */
#include "ui/update/ManualUpdate.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "ui/widgets/ThemeButton.h"
#include "update/ManualUpdateJob.h"
#include "update/ServerRules.h"

#include <filesystem>

Manual_Update::Manual_Update(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router,
                             PackageChooser chooser)
    : FileUpdateWindow(mainWindow, marks, router,
                       {"Manual", TextId::ManualUpdateTitle, UpdatePage::Manual, UpdateNav::Manual,
                        TextId::CloseThisWindow, &ReturnMarks::m_bReturnToManual},
                       {TextId::IniFileCaption, "Browse button clicked in Manual Update",
                        "Automatic Update invoked from Manual Update",
                        "Resource Update invoked from Manual Update", 13}),
      m_chooser(std::move(chooser)) {
    FinishLayout();
}

std::string Manual_Update::BrowseStartFolder() const {
    const std::string folder =
        FirmwareFolderFor(g_strUserFolder, g_pEquipmentInfo->Identity().familyId);
    if (folder.empty()) {
        WriteLog("Wrong family ID. found while downloading firmware file from the server");
        return {};
    }
    std::error_code ignored;
    // A failure to create the folder is ignored; the path is returned all the same.
    std::filesystem::create_directories(folder, ignored);
    return folder + "/";
}

std::optional<std::string> Manual_Update::ChooseFile(const std::string& startFolder) {
    return m_chooser ? m_chooser(this, startFolder) : std::nullopt;
}

void Manual_Update::OnUpdate() {
    if (!Chosen())
        return;
    auto job = std::make_unique<ManualUpdateJob>(*Chosen());
    if (!RunSlot().Start(std::move(job), [this](ManualUpdateJob& finished, JobOutcome outcome) {
            if (outcome == JobOutcome::Failed) {
                FinishFailedRun(finished);
                return;
            }
            if (finished.Ran()) {
                FinishUpdate(finished.Action(), finished.Result());
                return;
            }
            // Nothing was run, so the chosen file is kept and Update is offered again;
            // FinishUpdate would have forgotten the file.
            SetRunBusy(false);
            UpdateButton()->setEnabled(Chosen().has_value());
        }))
        return;
    // Reached only when the job was started; a refused start leaves the controls as they are.
    SetRunBusy(true);
}
