/*
 * Runs the instrument pane's browse and delete jobs over the link. Browsing is handed to
 * EquipmentListing; deleting checks the selection, asks the user, checks the instrument, sends a
 * delete command per entry and then lists the folder again. The helpers return false both for a
 * failure and for a stop, so RunRoad asks CurrentJobStopRequested to tell them apart and shows the
 * failure box for a real failure alone.
 */
#include "resources/EquipmentJobs.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "core/UserPrompts.h"
#include "resources/FolderCode.h"
#include "resources/ResourceLink.h"
#include "resources/ResourceStore.h"

#include <algorithm>

namespace {

// Counts the first sending too, so a command is repeated at most twice.
constexpr int kDeleteAttempts = 3;

} // namespace

bool IsRefusedEntryText(const std::string& text) {
    return text.empty() || text == ".." || text == "Equipment" || IsKindFolderName(text);
}

void EquipmentBrowseJob::RunRoad() {
    EquipmentListing listing(View(), Activity(), Detection());
    if (m_step.action == BrowseAction::Detect) {
        listing.DetectAtRoot();
        // Set whether or not an instrument was found, because DetectAtRoot returns no result.
        m_step.state = {"Equipment", {}};
        return;
    }
    listing.ListKindFolder(m_step.state.kind, m_step.pathLabel);
}

void EquipmentDeleteJob::RunRoad() {
    // One refused text turns down the whole selection before anything is asked or sent.
    if (m_names.empty() || std::any_of(m_names.begin(), m_names.end(), IsRefusedEntryText)) {
        ShowResourceError(ResourceText(TextId::SelectFilesFirst));
        return;
    }
    if (Prompts().ShowMessage(ResourceText(TextId::DeleteFilesQuestion),
                              ResourceText(TextId::ConfirmCaption), BoxKind::Question,
                              BoxButtons::YesNo) != BoxAnswer::Yes)
        return;
    if (!Detection().CheckEquipmentBeforeTransfer()) {
        if (!CurrentJobStopRequested())
            ShowEquipmentFailure(TextId::DeletingOnEquipmentFailed);
        return;
    }
    WriteLog("Equipment file delete operation is invoked");
    // The paths from here on must reach the end of the method, where the controls are enabled
    // again.
    View().SetTransferControlsEnabled(false);
    Activity().operationRunning = true;
    View().SetProgressRange(static_cast<int>(m_names.size()));
    m_succeeded = DeleteSelectedOnEquipment();
    if (m_succeeded) {
        Prompts().ShowMessage(ResourceText(TextId::FilesDeleted), ResourceText(TextId::DoneCaption),
                              BoxKind::Information, BoxButtons::Ok);
        View().SetMessage(ResourceText(TextId::ResourceIdle));
        // The instrument numbers its entries afresh: the rows kept must not point at others.
        EquipmentListing(View(), Activity(), Detection())
            .ListKindFolder(m_kind, KindPathLabel(m_kind));
    } else if (!CurrentJobStopRequested()) {
        View().SetMessage(ResourceText(TextId::DeleteFromEquipment) + " " +
                          ResourceText(TextId::Failed));
        ShowEquipmentFailure(TextId::DeletingOnEquipmentFailed);
        View().SetMessage(ResourceText(TextId::ResourceIdle));
        View().ShowPaneRoot(ResourcePane::Equipment);
    } else {
        View().SetMessage(ResourceText(TextId::ResourceIdle));
        View().SetProgress(0);
    }
    View().SetTransferControlsEnabled(true);
}

bool EquipmentDeleteJob::DeleteSelectedOnEquipment() {
    // On this family a video has a companion in the index folder, named with an added "I": "CLIP"
    // goes with "CLIPI". It is deleted after its video, and a failure of either ends the run.
    const bool hdVideo = m_kind == "Video" && g_pEquipmentInfo->Identity().familyId == 60;
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (CurrentJobStopRequested())
            return false;
        View().SetProgress(static_cast<int>(i + 1));
        const std::string command = BuildDeleteCommand(m_names[i]);
        if (command == "Error" || !SendDeleteCommand(command, m_names[i], {}))
            return false;
        if (hdVideo) {
            const std::string index = m_names[i] + "I";
            if (!SendDeleteCommand("*FD" + std::string(FolderCode::VideoIndex) + index, index,
                                   "TSI"))
                return false;
        }
    }
    View().SetProgress(0);
    return true;
}

std::string EquipmentDeleteJob::BuildDeleteCommand(const std::string& paneText) {
    // Splits the access mark from the name: "PLAN1(RW)" gives the name "PLAN1" and the tag "RW".
    // Without a "(" the position is npos, so substr keeps the whole text and the tag is empty.
    const size_t open = paneText.find('(');
    const std::string name = paneText.substr(0, open);
    std::string tag = open == std::string::npos ? std::string() : paneText.substr(open + 1);
    tag.erase(std::remove(tag.begin(), tag.end(), ')'), tag.end());
    const std::string_view code = FolderCodeForEntry(m_kind, tag);
    if (code.empty()) {
        WriteLog("Wrong folder type found in equipment file delete operation : " + m_kind);
        // The caller compares with this word and gives up before sending anything.
        return "Error";
    }
    View().SetMessage(ResourceText(TextId::Deleting) + " " + name + " " +
                      ResourceText(TextId::InProgressPleaseWait));
    return "*FD" + std::string(code) + name;
}

bool EquipmentDeleteJob::SendDeleteCommand(const std::string& command, const std::string& paneText,
                                           const std::string& extra) {
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        if (attempt > 0) {
            View().SetMessage(ResourceText(TextId::Retrying) + " " +
                              ResourceText(TextId::Deleting) + "( " + std::to_string(attempt) +
                              " )");
            // When the pause reports false, the tries end at once and no NAK line is logged.
            if (!ResourcePauseMs(ResourcePause::DeleteRetryMs))
                return false;
        }
        if (ResSendCommand(command) == "ACK") {
            WriteLog(m_kind + " resource files deleted successfully  :" + paneText);
            // The row goes as soon as the instrument confirms, so after a stop the pane no longer
            // shows entries already deleted. A non-empty extra marks an index entry, which has no
            // row of its own to remove.
            if (extra.empty())
                View().RemovePaneItem(ResourcePane::Equipment, paneText);
            return true;
        }
        // Tested after a failed answer, so a stop is neither retried nor logged as a NAK.
        if (CurrentJobStopRequested())
            return false;
    }
    WriteLog("NAK  for the command : " + command + "<-->");
    return false;
}
