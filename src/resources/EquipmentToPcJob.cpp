/*
 * Receives the selected entries of one instrument folder, one after another, into the matching
 * local folder. RunRoad vets the selection and the instrument, locks the controls and hands over
 * to ReceiveEquipmentToPc, whose result picks the closing branch that unlocks them again. For each
 * entry ReceiveOne takes name and tag from the pane text, has a command built, derives the local
 * path from that command and runs the frame receive. Building a command also sets m_expectedSize,
 * which the next receive reads, so each build must come directly before its own receive. The first
 * entry that fails ends the run.
 */
#include "resources/EquipmentToPcJob.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "core/Numbers.h"
#include "core/UserPrompts.h"
#include "link/LinkIo.h"
#include "link/PasswordCommands.h"
#include "resources/EquipmentJobs.h"
#include "resources/EquipmentListing.h"
#include "resources/FolderCode.h"
#include "resources/ResourceLink.h"
#include "resources/ResourceStore.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

bool IsPlanKind(const std::string& kind) {
    return EqualsNoCase(kind, "Sat") || EqualsNoCase(kind, "Ter");
}

// Gives two upper-case digits, so 10 becomes "0A". Only the low byte goes out: 256 would become
// "00".
std::string HexIndex(int index) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02X", index & 0xFF);
    return digits;
}

// `part` must end in a space, as in "file : ", because the XOFF line cuts its last character off.
// Results other than the three tested here, such as "Error" or "ErrNAK", write no line.
void LogResultLine(const std::string& result, const std::string& name, const std::string& part) {
    if (result == "Abort")
        WriteLog("User abort in receiving file from equipment : " + name + "<-->");
    else if (result == "ErrXON")
        WriteLog("XON not received for the " + part + name + "<-->");
    else if (result == "ErrXOFF")
        WriteLog("XOFF not received for the " + part.substr(0, part.size() - 1) + name + "<-->");
}

// Whatever is not an XON or XOFF failure is logged as a NAK, so call this only for an answer that
// IsLinkFailure accepts.
void LogQueryFailure(const std::string& answer, const std::string& query) {
    if (answer == "ErrXON")
        WriteLog("XON not received for the command : " + query + "<-->");
    else if (answer == "ErrXOFF")
        WriteLog("XOFF not received for the command : " + query + "<-->");
    else
        WriteLog("NAK  for the command : " + query + "<-->");
}

bool IsLinkFailure(const std::string& answer) {
    return answer == "ErrXON" || answer == "ErrXOFF" || answer == "ErrNAK";
}

} // namespace

std::string ReceivedFilePath(const std::string& root, const std::string& model,
                             const std::string& kind, const std::string& tag,
                             const std::string& command) {
    // The name starts after the four characters of the command word and the two of the folder
    // code: "*?FL12clip.ts" gives "clip.ts". A command of six characters or fewer gives an empty
    // name.
    const std::string name = command.size() > 6 ? command.substr(6) : std::string();
    const std::string base = root + "/Resource/" + model + "/";
    // A plan goes below "ChannelPlan" only when the entry had a tag. Without one it falls through
    // to the plain kind folder and gets no ".CAN".
    if (!tag.empty() && IsPlanKind(kind))
        return base + "ChannelPlan/" + kind + "/" + name + ".CAN";
    const std::string folder = base + kind + "/";
    if (kind == "Datalogger")
        return folder + name + ".dl";
    if (kind == "Carrier")
        return folder + name + ".cr";
    if (kind == "Constellation")
        return folder + name + ".con";
    // Carrier and Constellation have returned by now, so they keep ".cr" and ".con" even for a
    // "CV" command. For the others the name is cut at its first dot: "*?CV14a.b.c" is stored as
    // "a.csv".
    if (command.size() >= 4 && EqualsNoCase(command.substr(2, 2), "CV"))
        return folder + name.substr(0, name.find('.')) + ".csv";
    return folder + name;
}

void EquipmentToPcJob::RunRoad() {
    // One refused entry rejects the whole selection, before the link is used or the controls are
    // locked.
    if (m_items.empty() || std::any_of(m_items.begin(), m_items.end(), [](const PaneItem& item) {
            return IsRefusedEntryText(item.text);
        })) {
        ShowResourceError(ResourceText(TextId::SelectFilesFirst));
        return;
    }
    // The check can also fail because the job was stopped; the user asked for that, so no error
    // box follows.
    if (!Detection().CheckEquipmentBeforeTransfer()) {
        if (!CurrentJobStopRequested())
            ShowEquipmentFailure(TextId::ReceivingFilesFailed);
        return;
    }
    View().SetTransferControlsEnabled(false);
    Activity().operationRunning = true;
    RaiseTransferRunning();
    // Returns once every entry is done or one has failed. The controls stay locked until then, and
    // both closing branches must unlock them.
    m_succeeded = ReceiveEquipmentToPc();
    if (m_succeeded)
        FinishSucceeded();
    else
        FinishFailed();
}

void EquipmentToPcJob::FinishSucceeded() {
    View().SetProgress(0);
    View().SetMessage(ResourceText(TextId::ResourceIdle));
    // Unlocked before the family is looked up, so the early return below can't leave the pane
    // locked.
    View().SetTransferControlsEnabled(true);
    const std::string model = ModelFolderForFamily();
    if (model == "Error") {
        WriteLog("Wrong family ID. found in Equipment To PC");
        return;
    }
    const std::string display = model + "/" + LocalKindFolder(m_kind);
    const std::string folder = StoreResourceFolder() + "/" + display;
    const std::string extension = ExtensionForKind(m_kind, model);
    WriteLog("Checking the values of the arguments 1, 2 & 3 : " + folder + "," + display + "&" +
             extension);
    View().RefreshPc(folder, display, extension, model);
}

void EquipmentToPcJob::FinishFailed() {
    // A stop also comes back as a failed receive, and only the job's stop request tells the two
    // apart. An error shows its box, with the reader's refusal if there was one, and sends the
    // pane back to its root; a stop leaves the pane where it is.
    if (!CurrentJobStopRequested()) {
        View().SetMessage(ResourceText(TextId::EquipmentToPc) + "  " +
                          ResourceText(TextId::TransferFailed));
        ShowEquipmentFailure(TextId::ReceivingFilesFailed, RefusalLine(m_refusal));
        View().ShowPaneRoot(ResourcePane::Equipment);
    } else {
        FinishStopped();
    }
    View().SetProgress(0);
    View().SetMessage(ResourceText(TextId::ResourceIdle));
    View().SetTransferControlsEnabled(true);
}

// The link session has the next command wait until the instrument has sent the rest of the file.
// A stopped video receive says, as it always did, that the instrument is to be switched off and
// on.
void EquipmentToPcJob::FinishStopped() {
    if (m_kind != "Video")
        return;
    // The user must hear what the stop left behind, though the job was asked to stop.
    const ScopedJobStop tellRegardless{std::stop_token{}};
    g_strActionWord.Set({});
    ShowResourceInformation(ResourceText(TextId::ReceiveStopped) + "\n" +
                            ResourceText(TextId::ReceiveStoppedHint));
}

// Files received before a failure or a stop stay in the store. A stop noticed between two entries
// returns false like an error, which leads FinishFailed into its stop branch.
bool EquipmentToPcJob::ReceiveEquipmentToPc() {
    EnsureResourceFolders();
    const std::string model = ModelFolderForFamily();
    if (model == "Error") {
        WriteLog("Wrong family ID. found in Equipment To PC");
        return false;
    }
    RaiseResTransferActive();
    // Read once, so a change of the setting during the run can't mix text and binary receives
    // within one selection.
    const bool textTransfer = TextTransferSelected();
    for (const PaneItem& item : m_items) {
        if (CurrentJobStopRequested())
            return false;
        if (!ReceiveOne(item, model, textTransfer))
            return false;
    }
    return true;
}

bool EquipmentToPcJob::ReceiveOne(const PaneItem& item, const std::string& model,
                                  bool textTransfer) {
    // The pane text is the name, then optional data in brackets: "Plan1(R,120)" gives the name
    // "Plan1" and the tag "R". The tag ends at the first comma, and the closing bracket is erased
    // for the form "Plan1(R)". Without a bracket the whole text is the name and the tag stays
    // empty.
    const size_t open = item.text.find('(');
    const std::string namePart = item.text.substr(0, open);
    std::string tag = open == std::string::npos ? std::string() : item.text.substr(open + 1);
    tag = tag.substr(0, tag.find(','));
    tag.erase(std::remove(tag.begin(), tag.end(), ')'), tag.end());
    // The name becomes part of a local path and of the command, so it must be a plain file name
    // without blanks at either end. It has to be tested before either is built.
    if (!IsPlainFileName(namePart) || TrimmedText(namePart) != namePart) {
        WriteLog("File name refused for a file from the equipment : " + VisibleText(namePart));
        return false;
    }
    // Built before the overwrite question because the local name depends on it: a "CV" command can
    // change the extension to ".csv". The size query therefore goes over the link even when the
    // user then declines.
    const std::string command = BuildReceiveCommand(item, namePart, tag, textTransfer);
    if (command == "Error")
        return false;
    const std::string path = ReceivedFilePath(StoreRoot(), model, m_kind, tag, command);
    const std::string fileName = path.substr(path.rfind('/') + 1);
    if (FileExistsInFolder(path.substr(0, path.rfind('/')), fileName)) {
        View().SetMessageVisible(false);
        View().SetProgress(0);
        const BoxAnswer answer = Prompts().ShowMessage(
            fileName + " " + ResourceText(TextId::OverwriteQuestion),
            ResourceText(TextId::Information), BoxKind::Question, BoxButtons::YesNo);
        View().SetMessageVisible(true);
        // Declining skips this entry but counts as success, so the loop goes on to the next one.
        // For an HD video the index is skipped as well.
        if (answer == BoxAnswer::No)
            return true;
    }
    // A video of family 60 consists of two files, the video and its index, and counts as received
    // only when both have arrived.
    const bool hdVideo = g_pEquipmentInfo->Identity().familyId == 60 && m_kind == "Video";
    const std::string name = command.substr(6);
    std::string result = ResReceiveFile(View(), m_expectedSize, command, model, tag, m_kind,
                                        ReaderOfKind(), &m_refusal);
    if (result != "Success") {
        LogResultLine(result, name, hdVideo ? "Vardex HD .ts file : " : "file : ");
        return false;
    }
    WriteLog("File sent successfully from Equipment To PC :" + name + "<-->");
    if (!hdVideo)
        return true;
    // Replaces m_expectedSize with the size of the index, so it must not run before the video
    // itself has been received. An empty command means the index was not found and is treated as a
    // failed receive.
    const std::string indexCommand = BuildIndexReceiveCommand(name);
    result = indexCommand.empty()
                 ? std::string("Error")
                 : ResReceiveFile(View(), m_expectedSize, indexCommand, model, tag, m_kind, {});
    if (result == "Success") {
        WriteLog("File sent successfully from Equipment To PC :" + name + "<-->");
        return true;
    }
    // Without its index the video is not kept, so the file just stored is deleted again. The error
    // code keeps a failed delete from throwing; the entry is reported as failed either way.
    std::error_code error;
    std::filesystem::remove(path, error);
    LogResultLine(result, name, "Vardex HD .tsi file : ");
    return false;
}

// An empty reader means that the content of the received file is not judged.
FrameContentCheck EquipmentToPcJob::ReaderOfKind() const {
    if (IsPlanKind(m_kind))
        return Readers().plan;
    return m_kind == "Datalogger" ? Readers().datalogger : FrameContentCheck();
}

// Returns the receive command or "Error" and leaves the size to expect in m_expectedSize. The
// entry "clip.ts" at list index 10 of "Video" is looked up with "*?FI120A" and fetched with
// "*?FL12clip.ts".
std::string EquipmentToPcJob::BuildReceiveCommand(const PaneItem& item, const std::string& namePart,
                                                  const std::string& tag, bool textTransfer) {
    m_expectedSize = 0;
    const bool plan = m_kind == "Sat" || m_kind == "Ter";
    std::string shown = item.text;
    if (m_kind == "Datalogger")
        shown += ".DL";
    else if (plan)
        shown = namePart + ".CAN";
    View().SetMessage(ResourceText(TextId::Receiving) + " " + shown);
    // The tag matters only for plans: "R" picks the read-only folder, and any other tag, even an
    // empty one, the read/write folder.
    const std::string code(FolderCodeForEntry(m_kind, tag));
    if (code.empty()) {
        WriteLog("Wrong folder type found : " + m_kind);
        return "Error";
    }
    // Plans are not looked up in the listing. Their length comes from the frame header, and the
    // value set here is the most a plan may announce. The other kinds need a listed size, and -1
    // ends the receive before a command is sent.
    m_expectedSize =
        plan ? kPlanBufferBytes : QueryFileSize("*?FI" + code, item.listIndex, namePart);
    if (m_expectedSize == -1)
        return "Error";
    // Only these four kinds can be fetched as text. The "CV" in the command is also what makes
    // ReceivedFilePath choose ".csv", so the two must stay in step.
    const bool capture = m_kind == "Carrier" || m_kind == "Constellation" || m_kind == "Generic" ||
                         m_kind == "Spectrum";
    if (capture && textTransfer)
        return "*?CV" + code + namePart;
    return "*?FL" + code + namePart;
}

// The entry at the listed place must still be the file asked for: a pane listed before a delete
// may point at the next file.
int64_t EquipmentToPcJob::QueryFileSize(const std::string& query, int listIndex,
                                        const std::string& name) {
    WriteLog("Determining the file size to be received from the equipment");
    const std::string sizeQuery = query + HexIndex(listIndex);
    // A failed password command is only logged. The size query is sent all the same, and its
    // answer decides.
    if (!ResSendCommandChecked(ShortPasswordCommand()))
        WriteLog("Error while issuing password command before determining the file size.");
    ResourcePauseMs(ResourcePause::SizeQueryMs);
    const std::string answer = ResSendQuery(sizeQuery);
    if (IsLinkFailure(answer)) {
        LogQueryFailure(answer, sizeQuery);
        WriteLog("File size cannot be determined.");
        return -1;
    }
    const std::string text = TrimmedText(answer);
    const std::optional<ListedEntry> entry = ListingEntry(text);
    if (!entry || !IsHexText(text.substr(5, 1))) {
        WriteLog("File size cannot be determined.");
        return -1;
    }
    // Compared with exact case. A mismatch gives -1, so the size of one file is never used to
    // receive another.
    if (entry->name != name) {
        WriteLog("The equipment lists another file at the place of " + name + " : " +
                 VisibleText(entry->name));
        return -1;
    }
    // Widened before the addition, so a large listed size can't overflow: 1000 listed gives 1004.
    return static_cast<int64_t>(entry->size) + 4;
}

// The index entry is found by its name in folder "13", not by the video's position.
std::string EquipmentToPcJob::BuildIndexReceiveCommand(const std::string& videoName) {
    const std::string query = "*?FI" + std::string(FolderCode::VideoIndex);
    // The query without an index asks for the number of entries; with an index added it asks for
    // one entry.
    const std::string countAnswer = ResSendQuery(query);
    const auto logFailure = [](const std::string& answer) {
        if (answer == "ErrXON")
            WriteLog("XON not received for the command while finding the TSI file size");
        else if (answer == "ErrXOFF")
            WriteLog("XOFF not received for the command while finding the TSI file size");
        else
            WriteLog("NAK  for the command while finding the TSI file size");
    };
    if (IsLinkFailure(countAnswer)) {
        logFailure(countAnswer);
        return {};
    }
    const int count = ListingCount(countAnswer).value_or(0);
    // An unreadable count was turned into 0 above, so the loop is skipped. That case, a stop and a
    // missing name all end in the log line below and an empty command.
    for (int i = 0; i < count && !CurrentJobStopRequested(); ++i) {
        const std::string answer = ResSendQuery(EntryQuery(query, i));
        if (IsLinkFailure(answer)) {
            logFailure(answer);
            return {};
        }
        const std::optional<ListedEntry> entry = ListingEntry(TrimmedText(answer));
        // The index is named like the video with an "I" added, so "CLIP.TS" also matches
        // "clip.tsi". The command uses the name as the instrument spells it, which is why that
        // name must pass the plain-name test too.
        if (entry && EqualsNoCase(entry->name, videoName + "I") && IsPlainFileName(entry->name)) {
            m_expectedSize = static_cast<int64_t>(entry->size) + 4;
            return "*?FL" + std::string(FolderCode::VideoIndex) + entry->name;
        }
    }
    WriteLog("File size cannot be determined for the TSI file.");
    return {};
}
