/*
 * Decides what a chosen pane item leads to and reads folder contents from the instrument.
 * BrowseEquipmentItem uses neither the link nor the view: it returns a step holding the rows to
 * show or the action a job must run. ListKindFolder sets up and restores the window around
 * ListEquipmentFolder, which checks the link, adds up the entry counts and then reads each folder
 * code through ListCodeTwice and ListFolderCode. Failures reach the user through FailListing,
 * while a requested stop ends without a box. The progress counter, the rows added by the current
 * attempt and the video index names are state shared by these methods.
 */
#include "resources/EquipmentListing.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "core/UserPrompts.h"
#include "link/LinkIo.h"
#include "resources/FolderCode.h"
#include "resources/ResourceLink.h"
#include "resources/ResourceStore.h"

namespace {

// An answer other than the two XON/XOFF errors is logged as a NAK.
std::string ListingFailureLine(const std::string& answer) {
    if (answer == "ErrXON")
        return "XON not received for the command : ";
    if (answer == "ErrXOFF")
        return "XOFF not received for the command : ";
    return "NAK  for the command : ";
}

std::string Text(TextId id) {
    return LanguageText(id);
}

PaneItem FolderItem(const std::string& text) {
    PaneItem item;
    item.text = text;
    item.icon = PaneIcon::Folder;
    return item;
}

// A channel plan kind is spread over two folder codes, other kinds have one. The queries must keep
// the four-character prefix "*?FI", because ListFolderCode gets the folder code back with
// substr(4).
std::vector<std::string> CountQueries(const std::string& kind) {
    if (kind == "Ter")
        return {"*?FI01", "*?FI02"};
    if (kind == "Sat")
        return {"*?FI04", "*?FI05"};
    return {"*?FI" + std::string(FolderCodeForKind(kind))};
}

std::string InstrumentName() {
    return g_pEquipmentInfo->Identity().name;
}

} // namespace

std::string KindPathLabel(const std::string& kind) {
    return kind == "Sat" || kind == "Ter" ? "ChannelPlan/" + kind : kind;
}

// An empty result, without even the ".." row, means that the family has no folders.
// BrowseEquipmentItem then asks for a detection, and DetectAtRoot reports that no equipment is
// connected.
std::vector<PaneItem> KindItems(int familyId) {
    const std::vector<std::string> kinds = KindsForFamily(familyId);
    if (kinds.empty())
        return {};
    std::vector<PaneItem> items{FolderItem("..")};
    for (const std::string& kind : kinds)
        items.push_back(FolderItem(kind));
    return items;
}

// The state's parent is the folder above the one shown and decides where ".." leads. A text that
// matches no branch returns the state unchanged.
BrowseStep BrowseEquipmentItem(const std::string& text, const EquipmentPaneState& state,
                               int familyId) {
    const std::string family = std::to_string(familyId);
    BrowseStep step;
    step.state = state;
    const auto showKinds = [&] {
        step.items = KindItems(familyId);
        // Without folders for this family there is nothing to show, so the instrument has to be
        // detected first.
        if (step.items.empty()) {
            step.action = BrowseAction::Detect;
            return;
        }
        step.action = BrowseAction::Show;
        step.state = {"Equipment", state.kind};
        step.progressRange = familyId == 10 ? 3 : 15;
    };
    const auto showPlans = [&] {
        step.action = BrowseAction::Show;
        step.items = {FolderItem(".."), FolderItem("Sat"), FolderItem("Ter")};
        step.pathLabel = "ChannelPlan";
        step.state = {family, "ChannelPlan"};
        step.progressRange = 3;
    };
    if (text == "Equipment") {
        showKinds();
    } else if (text == "ChannelPlan") {
        showPlans();
    } else if (text == "Sat" || text == "Ter") {
        step.action = BrowseAction::ListKind;
        // The parent is "ChannelPlan" and not the family, so that ".." returns to the choice of
        // plans instead of the list of kinds.
        step.state = {"ChannelPlan", text};
        step.pathLabel = KindPathLabel(text);
    } else if (text != "ChannelPlan" && IsKindFolderName(text)) {
        step.action = BrowseAction::ListKind;
        step.state = {family, text};
        step.pathLabel = KindPathLabel(text);
    } else if (text == "..") {
        // Going up from "Sat", where the parent is "ChannelPlan", shows the plans and makes the
        // family number the parent. The next ".." therefore lands in the last branch and shows the
        // kinds with the parent "Equipment", and one more shows the root.
        if (state.parent == "Equipment") {
            step.action = BrowseAction::Show;
            PaneItem root = FolderItem("Equipment");
            root.icon = PaneIcon::Root;
            step.items = {root};
            step.state = {"", state.kind};
            step.progressRange = 1;
        } else if (state.parent == "ChannelPlan") {
            showPlans();
        } else {
            showKinds();
        }
    }
    return step;
}

void EquipmentListing::ListKindFolder(const std::string& kind, const std::string& pathLabel) {
    // The old rows go before the link is used, so entries of the previous folder are not left
    // under the new path; ".." stays as the way back.
    m_view.ShowPaneItems(ResourcePane::Equipment, {FolderItem("..")});
    m_view.SetTransferControlsEnabled(false);
    m_activity.listingRunning = true;
    m_view.SetStatus(Text(TextId::PleaseWait));
    m_view.SetPathLabel(ResourcePane::Equipment, pathLabel);
    // Success, failure and stop all return here, so the lines below restore the flags and controls
    // in each case. The delete job also relies on this when it lists the folder again.
    ListEquipmentFolder(kind);
    m_view.SetStatus({});
    m_activity.listingRunning = false;
    m_activity.operationRunning = false;
    m_view.SetMessage(Text(TextId::ResourceIdle));
    m_view.SetProgress(0);
    m_view.SetTransferControlsEnabled(true);
    m_view.SetExitEnabled(true);
}

void EquipmentListing::DetectAtRoot() {
    m_view.SetTransferControlsEnabled(false);
    m_activity.operationRunning = true;
    m_view.SetExitEnabled(false);
    m_view.SetWindowEnabled(false);
    m_view.SetBlinking(true);
    const bool detected = m_detection.DetectEquipment();
    m_view.SetBlinking(false);
    m_view.SetWindowEnabled(true);
    m_view.SetExitEnabled(true);
    m_view.SetStatus({});
    // A stopped detection has no result worth reporting, so the boxes below are skipped.
    if (CurrentJobStopRequested())
        return;
    m_activity.operationRunning = false;
    m_view.SetTransferControlsEnabled(true);
    if (!detected) {
        // The exchange reads and clears the flag in one step, so one boot-mode sighting is
        // reported once.
        if (m_activity.bootMode.exchange(false)) {
            WriteLog("Equipment is in BOOT mode");
            Prompts().ShowMessage(Text(TextId::EquipmentInBootMode), Text(TextId::Information),
                                  BoxKind::Information, BoxButtons::Ok);
        } else {
            Prompts().ShowMessage(Text(TextId::NoEquipmentConnected) + "\n" +
                                      Text(TextId::SwitchOnAndConnectEquipment),
                                  Text(TextId::Information), BoxKind::Information, BoxButtons::Ok);
        }
        m_view.ShowPaneRoot(ResourcePane::Equipment);
        return;
    }
    const int family = g_pEquipmentInfo->Identity().familyId;
    const std::vector<PaneItem> kinds = KindItems(family);
    // An instrument that answers but whose family has no folders is reported as not connected.
    if (kinds.empty()) {
        Prompts().ShowMessage(Text(TextId::NoEquipmentConnected), Text(TextId::Error),
                              BoxKind::Error, BoxButtons::Ok);
        m_view.ShowPaneRoot(ResourcePane::Equipment);
        return;
    }
    m_view.SetProgressRange(family == 10 ? 3 : 15);
    m_view.ShowPaneItems(ResourcePane::Equipment, kinds);
    m_view.SetProgress(0);
}

void EquipmentListing::FailListing(TextId text) {
    m_view.SetMessage(Text(TextId::ResourceIdle));
    m_view.ShowPaneRoot(ResourcePane::Equipment);
    // The XON text stands alone; other texts follow the instrument's name.
    Prompts().ShowMessage(text == TextId::XonNotReceived ? Text(text)
                                                         : InstrumentName() + " " + Text(text),
                          Text(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

void EquipmentListing::ListEquipmentFolder(const std::string& kind) {
    m_view.SetExitEnabled(false);
    if (!m_detection.CheckEquipmentBeforeTransfer()) {
        if (!CurrentJobStopRequested())
            FailListing(TextId::ListingEquipmentFailed);
        return;
    }
    if (ResWaitForXon() != "XON") {
        if (!CurrentJobStopRequested())
            FailListing(TextId::XonNotReceived);
        return;
    }
    WriteLog("Checking the content of Equipment  <--->");
    // An unknown kind ends the listing with a log line alone; the pane keeps its ".." row.
    if (FolderCodeForKind(kind, true).empty()) {
        WriteLog("Wrong folder type found : " + kind);
        return;
    }
    g_bResXonSeen = false;
    // The index names hold for one listing, so entries deleted or added since the last one are not
    // judged by old names.
    m_videoIndexNames.reset();
    const std::vector<std::string> queries = CountQueries(kind);
    // The counts of all codes are added before any entry is read, so the progress bar spans the
    // whole listing: plans with 3 and 5 entries give a range of 8.
    int total = 0;
    for (const std::string& query : queries) {
        const std::optional<int> count = ListingCount(ResSendQuery(query));
        if (!count) {
            if (!CurrentJobStopRequested())
                FailListing(TextId::ListingEquipmentFailed);
            return;
        }
        total += *count;
    }
    m_view.SetProgressRange(total);
    m_entryCounter = 0;
    m_activity.operationRunning = true;
    // With the counts known, the state changes from preparing to reading entries, and the exit is
    // enabled again while they arrive.
    m_activity.listingRunning = false;
    m_view.SetStatus({});
    m_view.SetExitEnabled(true);
    // ListCodeTwice has already shown the failure, so the remaining codes are just dropped.
    for (const std::string& query : queries)
        if (!ListCodeTwice(query))
            return;
}

// A code that fails is listed once more from its first entry, without the entries of the failed
// attempt; a second failure ends the listing with its message.
bool EquipmentListing::ListCodeTwice(const std::string& countQuery) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Holds the rows of one attempt at one code, so the removal below leaves the rows of an
        // earlier code in the pane.
        m_addedThisAttempt.clear();
        if (ListFolderCode(countQuery))
            return true;
        // Tested before the removal: after a stop the rows read so far stay.
        if (CurrentJobStopRequested())
            return false;
        for (const std::string& text : m_addedThisAttempt)
            m_view.RemovePaneItem(ResourcePane::Equipment, text);
        if (attempt == 1)
            m_view.SetMessage(Text(TextId::Retrying) + " " + Text(TextId::NoResponseFromEquipment) +
                              "(" + std::to_string(attempt) + ")");
    }
    m_view.SetMessage(Text(TextId::NoResponseFromEquipment) + " " + Text(TextId::Failed));
    FailListing(TextId::ListingEquipmentFailed);
    return false;
}

bool EquipmentListing::ListFolderCode(const std::string& countQuery) {
    // The count is asked again instead of passed in, so a second attempt works with a fresh
    // number.
    const std::string answer = ResSendQuery(countQuery);
    if (IsLinkFailureAnswer(answer)) {
        WriteLog(ListingFailureLine(answer) + countQuery + "<-->");
        return false;
    }
    const std::optional<int> count = ListingCount(answer);
    if (!count)
        return false;
    // Dropping the prefix "*?FI" leaves the folder code to compare.
    const bool hdVideo =
        g_pEquipmentInfo->Identity().familyId == 60 && countQuery.substr(4) == FolderCode::Video;
    for (int i = 0; i < *count; ++i) {
        if (CurrentJobStopRequested())
            return false;
        ++m_entryCounter;
        m_view.SetProgress(m_entryCounter);
        m_view.SetMessage(Text(TextId::ReadingEntry) + " " + std::to_string(m_entryCounter));
        const std::optional<ListedEntry> entry =
            ListingEntry(TrimmedText(ResSendQuery(EntryQuery(countQuery, i))));
        if (!entry)
            return false;
        PaneItem item;
        item.text = entry->name;
        item.code = countQuery.substr(4);
        item.listIndex = i;
        item.size = entry->size;
        // The access mark becomes part of the row's text, and EquipmentDeleteJob splits it off
        // again at the "(". Other codes leave the name bare.
        if (entry->code == 1 || entry->code == 4)
            item.text += "(R)";
        else if (entry->code == 2 || entry->code == 5)
            item.text += "(RW)";
        // Such a video is shown only if the index folder holds its companion entry. A failed
        // reading of that folder fails the whole attempt, while a missing companion just skips the
        // row.
        if (hdVideo && entry->code == 12) {
            const std::string index = VideoIndexExists(entry->name);
            if (index == "Error")
                return false;
            if (index.empty())
                continue;
        }
        m_view.AddPaneItem(ResourcePane::Equipment, item);
        m_addedThisAttempt.push_back(item.text);
    }
    return true;
}

// Folder "13" is listed once per listing, at the first video that needs it; a listing of it that
// fails or is stopped is not kept.
std::string EquipmentListing::VideoIndexExists(const std::string& videoName) {
    // An unset optional means not read yet; an index folder read and found empty is kept as an
    // empty set and not asked for again.
    if (!m_videoIndexNames) {
        std::unordered_set<std::string> names;
        if (!ListVideoIndex(names))
            return "Error";
        // ListVideoIndex returns true after a stop as well, so without this test a partial set
        // would be kept.
        if (CurrentJobStopRequested())
            return {};
        m_videoIndexNames = std::move(names);
    }
    // Both sides are in capitals, so "clip" finds the index entry "ClipI" as "CLIPI".
    return m_videoIndexNames->contains(UpperAscii(videoName + "I")) ? "Success" : std::string();
}

// The names of folder "13" in capitals, up to a stop; false when a query failed.
bool EquipmentListing::ListVideoIndex(std::unordered_set<std::string>& names) {
    const std::string query = "*?FI" + std::string(FolderCode::VideoIndex);
    const std::string answer = ResSendQuery(query);
    if (IsLinkFailureAnswer(answer)) {
        WriteLog(ListingFailureLine(answer) + query + "<-->");
        return false;
    }
    // An answer without a readable count is taken as an empty folder here, whereas ListFolderCode
    // treats it as a failure.
    const int count = ListingCount(answer).value_or(0);
    for (int i = 0; i < count && !CurrentJobStopRequested(); ++i) {
        ++m_entryCounter;
        const std::optional<ListedEntry> entry =
            ListingEntry(TrimmedText(ResSendQuery(EntryQuery(query, i))));
        if (!entry)
            return false;
        names.insert(UpperAscii(entry->name));
    }
    return true;
}
