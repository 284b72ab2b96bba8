/*
 * Sends selected files from the local store to the instrument as a checksummed block transfer.
 * RunRoad checks the names and the connection, lets SendSelectedFiles work through the list, and
 * then calls LeaveTransfer whatever the result, before the user sees the outcome. SendOneFile
 * picks the ordinary road or the BOOT mode road; both send a header, wait for ACK and end in
 * SendBlocks. Two flags link these steps: m_midFile says the instrument still expects blocks, and
 * m_enteredBootMode says it has to be restarted. LeaveTransfer reads both, so a new way out of a
 * transfer must leave them true to the instrument's state.
 */
#include "resources/PcToEquipmentJob.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/FolderFiles.h"
#include "core/JobStop.h"
#include "core/RegularFile.h"
#include "core/TextCodec.h"
#include "core/UserPrompts.h"
#include "link/LinkWaits.h"
#include "link/PasswordCommands.h"
#include "resources/FolderCode.h"
#include "resources/ResourceLink.h"
#include "resources/ResourceStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t kSmallBlock = 50;
constexpr uint32_t kLargeBlock = 10240;
constexpr int kMaxRepetitions = 3;

// The digits are lower case and the width is a minimum: 1000 with width 8 gives "000003e8", while
// a value that needs more digits makes the field longer instead of being cut.
std::string Hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

bool IsVideoOrCapture(const std::string& extension) {
    return extension == "BMP" || extension == "TS";
}

// Call this only for a result other than ACK: whatever is neither "ErrXON" nor "ErrXOFF" is logged
// as a NAK.
void LogHeaderFailure(const std::string& result, const std::string& header) {
    if (result == "ErrXON")
        WriteLog("XON not received for the command :" + header + "<-->");
    else if (result == "ErrXOFF")
        WriteLog("XOFF not received for the command :" + header + "<-->");
    else
        WriteLog("NAK received for the command :" + header + "<-->");
}

// Call it straight after the failure, as the next library call may overwrite errno.
std::string SystemError() {
    return std::strerror(errno);
}

// Rounds up: at 50 bytes a block, 100 bytes make 149 / 50 = 2 blocks and 101 make 150 / 50 = 3. An
// empty file makes 0.
uint64_t BlockCount(uint64_t fileSize, uint32_t blockSize) {
    return (fileSize + blockSize - 1) / blockSize;
}

} // namespace

// The checksum brings the sum of the data bytes to a multiple of 256. Bytes 01 02 03 sum to 6 and
// give FA; a sum whose low byte is 0 gives 0x100, which the cast turns into 0.
uint8_t ResourceBlockChecksum(const unsigned char* bytes, size_t count) {
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

// Video and print screen files carry a four-digit block size and a full path; the other folders
// carry two digits and a folder code. A file of 1000 bytes in blocks of 50 starts "*FL000003e832",
// since 50 is 32 in hexadecimal, and the code and base name follow.
std::string SendHeader(uint64_t fileSize, uint32_t blockSize, const std::string& folderCode,
                       const std::string& baseName) {
    if (folderCode == FolderCode::Video)
        return "*LR" + Hex(fileSize, 8) + Hex(blockSize, 4) + "/USR/PVR/" + baseName + ".TS";
    if (folderCode == FolderCode::PrintScreen)
        return "*LR" + Hex(fileSize, 8) + Hex(blockSize, 4) + "/USR/VAR/TMP/" + baseName + ".BMP";
    return "*FL" + Hex(fileSize, 8) + Hex(blockSize, 2) + folderCode + baseName;
}

bool IsVideoFileListed(const std::string& fileName, const std::string& folder,
                       const std::string& model) {
    // The extension runs from the first dot, so "a.b.ts" has ".b.ts" and is not listed as a video.
    const size_t dot = fileName.find('.');
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
    if (EqualsNoCase(extension, ".tsi") || !EqualsNoCase(extension, ".ts"))
        return false;
    if (model == "VARDEX-II")
        return true;
    return model == "VARDEX-HD" && FindFileInFolder(folder, fileName + "i").has_value();
}

// The names are checked in full before the instrument is touched, so a bad one among several stops
// the job with nothing sent.
void PcToEquipmentJob::RunRoad() {
    if (!CollectNames()) {
        ShowResourceError(ResourceText(TextId::SelectFilesFirst));
        return;
    }
    for (const std::string& name : m_names)
        if (!CheckNameCharacters(name))
            return;
    View().SetWindowEnabled(false);
    const bool ready = Detection().CheckEquipmentBeforeTransfer();
    View().SetWindowEnabled(true);
    View().SetTransferControlsEnabled(false);
    if (!ready) {
        // The exchange reads the flag and clears it in one step, so the BOOT mode message is shown
        // once for one detection. A stop by the user gets no box.
        if (Activity().bootMode.exchange(false)) {
            WriteLog("Equipment is in BOOT mode");
            ShowResourceInformation(ResourceText(TextId::EquipmentInBootMode));
        } else if (!CurrentJobStopRequested()) {
            ShowResourceInformation(ResourceText(TextId::NoEquipmentConnected) + "\n" +
                                    ResourceText(TextId::SwitchOnAndConnectEquipment));
        }
        View().SetTransferControlsEnabled(true);
        return;
    }
    Activity().operationRunning = true;
    View().SetStatus(ResourceText(TextId::PleaseWait));
    m_succeeded = SendSelectedFiles();
    // This comes before the outcome box and before the controls are enabled again, so the
    // instrument has been settled or restarted by the time another transfer can be started.
    LeaveTransfer();
    // The outcome's box speaks of a finished send, so the lines of the send go first.
    View().SetStatus({});
    View().SetMessage(ResourceText(TextId::ResourceIdle));
    View().SetProgress(0);
    if (m_succeeded) {
        ShowResourceInformation(ResourceText(TextId::FilesSentSuccessfully));
        View().ShowPaneRoot(ResourcePane::Equipment);
    }
    View().SetTransferControlsEnabled(true);
}

// Names with a "." and not ".."; in a Generic folder any name but ".." and the empty text.
bool PcToEquipmentJob::CollectNames() {
    // One unfit name refuses the whole selection. Names collected before it stay in m_names, which
    // does no harm since RunRoad then returns.
    const bool generic = m_selection.folder.find("Generic") != std::string::npos;
    for (const std::string& name : m_selection.names) {
        const bool plain = !name.empty() && name != "..";
        if (!plain || (!generic && name.find('.') == std::string::npos))
            return false;
        m_names.push_back(name);
    }
    return !m_names.empty();
}

bool PcToEquipmentJob::SendSelectedFiles() {
    WriteLog("Send PC To Equipment invoked <-> ");
    m_filesSent = 0;
    const std::string root = EnsureResourceFolders();
    // The code is fixed once for the whole selection, so the file attribute is asked for once at
    // most. "Error" stands for a refusal that was already logged.
    const std::string code = FolderCodeForKind();
    if (code == "Error")
        return false;
    RaiseResTransferActive();
    for (const std::string& name : m_names) {
        if (CurrentJobStopRequested())
            return false;
        View().SetMessage(ResourceText(TextId::Sending) + " " + name + " " +
                          ResourceText(TextId::InProgressPleaseWait));
        const NameParts parts = SplitFileName(name);
        if (parts.extension == "TXT" || parts.extension == "CSV") {
            ShowResourceError(ResourceText(TextId::ModelNotSupported));
            WriteLog("Text files cannot be sent to the equipment --" + parts.base + " <-> ");
            View().SetMessage({});
            return false;
        }
        if (!CheckNameLength(parts.base))
            return false;
        // The path is rebuilt from the store's root, the model and the kind, not taken from the
        // folder text of the selection.
        const std::string path = root + "/Resource/" + m_selection.model + "/" +
                                 LocalKindFolder(m_selection.kind) + "/" + name;
        // On a VARDEX-HD the index follows its video at once, and the pair counts as one step: if
        // the index fails, the job ends as failed although the video has been counted and logged
        // as sent.
        bool sent = SendOneFile(path, name, code);
        if (sent) {
            ++m_filesSent;
            WriteLog("PC to Equipment : File sent :" + name + "  <-->Success<-->");
            if (code == FolderCode::Video && EqualsNoCase(m_selection.model, "VARDEX-HD"))
                sent = SendIndexOf(path, name);
        }
        // A stop ends the job quietly; the failure box and the reset of both panes are for real
        // failures. The files after the failed one are not tried.
        if (!sent) {
            if (CurrentJobStopRequested())
                return false;
            WriteLog("PC to Equipment: File sent :" + name + " <-->Failed<-->");
            View().SetMessage(ResourceText(TextId::TransferFailed));
            View().SetPathLabel(ResourcePane::Pc, {});
            ShowEquipmentFailure(TextId::SendingFilesFailed);
            View().ShowPaneRoot(ResourcePane::Pc);
            View().ShowPaneRoot(ResourcePane::Equipment);
            View().SetMessage(ResourceText(TextId::ResourceIdle));
            return false;
        }
    }
    return true;
}

// The index beside a video is found without regard to case.
bool PcToEquipmentJob::SendIndexOf(const std::string& videoPath, const std::string& videoName) {
    const std::string folder = videoPath.substr(0, videoPath.rfind('/'));
    const std::string indexName = UpperAscii(SplitFileName(videoName).base + ".tsi");
    // The local index may have any case, but the name sent is in capitals: "clip.ts" looks for
    // "clip.tsi" in any case and sends "CLIP.TSI".
    const std::optional<std::string> indexPath = FindFileInFolder(folder, videoName + "i");
    if (!indexPath) {
        WriteLog(std::string("No such file or directory : ") + videoPath + "i");
        return false;
    }
    if (!SendOneFile(*indexPath, indexName, std::string(FolderCode::VideoIndex)))
        return false;
    WriteLog("PC to Equipment : File sent :" + indexName + "  <-->Success<-->");
    return true;
}

std::string PcToEquipmentJob::FolderCodeForKind() {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    const int family = identity.familyId;
    const int modelFamily = FamilyForModelFolder(m_selection.model);
    if (modelFamily == -1) {
        WriteLog("Wrong family ID found in PC to Equipment");
        return "Error";
    }
    // The model folder the file comes from must belong to the family of the connected instrument;
    // otherwise nothing is sent.
    if (modelFamily != family) {
        WriteLog("Equipment not supported for sending the file from PC to Equipment");
        ShowResourceError(ResourceText(TextId::ModelNotSupported));
        return "Error";
    }
    const std::string kind = m_selection.kind;
    // These two kinds return from here with a code that depends on the attribute chosen, so the
    // version test below does not apply to them. Closing the choice without an attribute ends the
    // send.
    if (EqualsNoCase(kind, "Ter") || EqualsNoCase(kind, "Sat")) {
        const bool ter = EqualsNoCase(kind, "Ter");
        const FileAttribute attribute = View().ChooseFileAttribute();
        if (attribute == FileAttribute::None) {
            WriteLog(ter ? "Unknown file attribute  found while sending from PC to Equipment"
                         : "Unknown file attribute found while sending from PC to Equipment");
            return "Error";
        }
        return std::string(
            ::FolderCodeForKind(ter ? "Ter" : "Sat", attribute == FileAttribute::ReadOnly));
    }
    // ChannelPlan is passed over, so it ends at the wrong folder message like an unknown kind.
    for (const std::string& known : KindsForFamily(60)) {
        if (!EqualsNoCase(kind, known) || known == "ChannelPlan")
            continue;
        if (SendRefusedByVersion(family, known, identity.version)) {
            WriteLog("Equipment version is  not supported for sending the file from PC to "
                     "Equipment");
            ShowResourceError(ResourceText(TextId::VersionNotSupported));
            return "Error";
        }
        // The leading "::" is needed: inside the class the plain name means the member function
        // without arguments.
        return std::string(::FolderCodeForKind(known));
    }
    WriteLog("Wrong folder in the list : " + kind + "<--->");
    ShowResourceError(ResourceText(TextId::WrongResourceFolder));
    return "Error";
}

// A name goes on the wire inside a command line, one byte a character (Windows-1252): a control
// character would end the line early and start another command with the rest, and a character
// the code page lacks would arrive as "?".
bool PcToEquipmentJob::CheckNameCharacters(const std::string& name) const {
    // The control character test comes first, and its messages use the visible form of the name so
    // that the character does not reach the log or the box raw.
    if (HasControlCharacter(name)) {
        WriteLog("File name refused for a control character : " + VisibleText(name) + "<--->");
        ShowResourceError(ResourceText(TextId::NameHoldsControlCharacter) + VisibleText(name));
        return false;
    }
    const std::vector<std::string> outside = CharactersOutsideCp1252(name);
    if (outside.empty())
        return true;
    WriteLog("File name refused for characters outside Windows-1252 : " + name + "<--->");
    ShowResourceError(name + "\n" + ResourceText(TextId::CharactersCannotBeStored) +
                      CharacterList(outside));
    return false;
}

// Counted as the instrument counts: one byte a character on the wire.
bool PcToEquipmentJob::CheckNameLength(const std::string& baseName) const {
    const std::string& model = m_selection.model;
    // An "é" takes two bytes in UTF-8 but one on the wire, so it counts once. The extension is not
    // counted, and a base name of exactly 12 or 8 characters passes.
    const size_t length = Utf8ToCp1252(baseName).size();
    if ((model == "VARDEX" || model == "VARDEX-II") && length > 12) {
        WriteLog("File name should be less then 12 characters  :" + baseName + "<--->");
        ShowResourceError(ResourceText(TextId::NameLongerThan12));
        return false;
    }
    if (model == "VARDEX-HD" && length > 8) {
        WriteLog("File name should be less then 8 characters  :" + baseName + "<--->");
        ShowResourceError(ResourceText(TextId::NameLongerThan8));
        return false;
    }
    return true;
}

// Only a regular file is sent: opening a FIFO would hold the job for ever.
bool PcToEquipmentJob::SendOneFile(const std::string& localPath, const std::string& fileName,
                                   const std::string& folderCode) {
    if (const std::string problem = RegularFileProblem(localPath); !problem.empty()) {
        WriteLog(problem + " : " + localPath);
        return false;
    }
    // Opened at its end, the file gives its size as the read position. That size goes into the
    // header, and SendBlocks opens the file anew for the data.
    std::ifstream probe(localPath, std::ios::binary | std::ios::ate);
    if (!probe) {
        WriteLog(SystemError() + " : " + localPath);
        return false;
    }
    const auto size = static_cast<uint64_t>(probe.tellg());
    probe.close();
    const NameParts parts = SplitFileName(fileName);
    // All three conditions must hold: the model, the folder and the file type. Another file type
    // in a VARDEX-II video folder goes the ordinary road in small blocks.
    const bool bootRoad =
        EqualsNoCase(m_selection.model, "VARDEX-II") &&
        (folderCode == FolderCode::Video || folderCode == FolderCode::PrintScreen) &&
        IsVideoOrCapture(parts.extension);
    if (bootRoad) {
        g_strActionWord.Set("Video");
        View().SetProgressRange(ProgressValue(BlockCount(size, kLargeBlock)));
        return SendFileInBootMode(size, fileName,
                                  parts.extension == "TS" ? "/usr/pvr/" : "/usr/local/var/tmp/",
                                  localPath);
    }
    const uint32_t blockSize =
        EqualsNoCase(m_selection.model, "VARDEX-HD") && IsVideoOrCapture(parts.extension)
            ? kLargeBlock
            : kSmallBlock;
    // The position starts at 1 and grows with each block.
    View().SetProgressRange(ProgressValue(BlockCount(size, blockSize) + 1));
    return SendFileBlocks(size, blockSize, folderCode, parts.base, localPath);
}

bool PcToEquipmentJob::SendFileBlocks(uint64_t fileSize, uint32_t blockSize,
                                      const std::string& folderCode, const std::string& baseName,
                                      const std::string& localPath) {
    const std::string header = SendHeader(fileSize, blockSize, folderCode, baseName);
    const std::string result = ResSendCommand(header);
    if (result != "ACK") {
        LogHeaderFailure(result, header);
        return false;
    }
    // From the ACK on, the instrument waits for blocks, so the flag is set before anything else
    // can fail, the opening of the file included.
    m_midFile = true;
    return SendBlocks(localPath, blockSize, false, {});
}

bool PcToEquipmentJob::SendFileInBootMode(uint64_t fileSize, const std::string& fileName,
                                          const std::string& instrumentFolder,
                                          const std::string& localPath) {
    View().SetStatus(ResourceText(TextId::PleaseWait));
    const std::string totalText =
        ResourceText(TextId::Of) + " " + std::to_string(BlockCount(fileSize, kLargeBlock));
    View().SetWindowEnabled(false);
    // BOOT mode is entered while no file has been sent; later files of the selection find the
    // instrument already there and skip the long switch.
    if (m_filesSent == 0)
        EnterBootMode();
    // "2800" is the large block of 10240 bytes in hexadecimal and must change together with
    // kLargeBlock. Unlike SendHeader, this header takes the file name as it is, extension
    // included.
    const std::string header = "*LR" + Hex(fileSize, 8) + "2800" + instrumentFolder + fileName;
    // After a stop the header is not sent at all, so m_midFile stays false and LeaveTransfer has
    // no half-sent file to deal with.
    const std::string result =
        CurrentJobStopRequested() ? std::string("Abort") : ResSendCommand(header);
    View().SetWindowEnabled(true);
    if (result != "ACK") {
        if (!CurrentJobStopRequested())
            LogHeaderFailure(result, header);
        return false;
    }
    m_midFile = true;
    return SendBlocks(localPath, kLargeBlock, true, totalText);
}

void PcToEquipmentJob::EnterBootMode() {
    // Set before the first command, so that LeaveTransfer restarts the instrument even when the
    // switch is cut short.
    m_enteredBootMode = true;
    ResClosePort();
    ResOpenPort();
    ResSendCommand(ShortPasswordCommand());
    ResSendCommand("*BO");
    ResourcePauseMs(ResourcePause::BootModeEnterMs);
    ResClosePort();
    ResOpenPort();
    ResourcePauseMs(ResourcePause::BootModeReopenMs);
    // Stopped before the baud command went out, the instrument stays at its baud for the restart;
    // once it went, the port follows the instrument to 230400 when it has switched, stop or not.
    if (CurrentJobStopRequested())
        return;
    if (ResSendCommand("*SB230400") == "ErrXON" && CurrentJobStopRequested())
        return;
    {
        // A default stop token never reports a stop, so this pause runs to its end; cut short, it
        // would have the port reopened before the instrument has changed its baud.
        const ScopedJobStop switchRegardless{std::stop_token{}};
        ResourcePauseMs(ResourcePause::BootBaudSwitchMs);
    }
    ResReopenAt230400();
    ResourcePauseMs(ResourcePause::BootReopenedMs);
}

// The instrument is left ready for the next command: a file cut short is given up first, and a
// job that entered BOOT mode restarts the instrument and returns to the stored baud, also after a
// stop, which first gives the instrument the same settle time. An instrument that then refuses
// the next command is one the user must switch off and on, and is told so.
void PcToEquipmentJob::LeaveTransfer() {
    const bool cutShort = m_midFile;
    // The settling runs while the job's own stop still counts; the commands after it need the
    // scope below, or a stopped job could not send them.
    if (cutShort || (m_enteredBootMode && CurrentJobStopRequested())) {
        View().SetStatus(ResourceText(TextId::PleaseWait));
        SettleInterruptedSend();
    }
    const ScopedJobStop regardlessOfTheStop{std::stop_token{}};
    if (m_enteredBootMode) {
        // The restart covers a file cut short as well, so the password command is sent just on the
        // ordinary road, where its ACK shows that the instrument takes commands again.
        RestartInstrument();
    } else if (cutShort && ResSendCommand(ShortPasswordCommand()) != "ACK") {
        WriteLog("The equipment still waits for the rest of the file that was cut short");
        ShowSwitchOffAndOn(TextId::EquipmentWaitsForStoppedFile);
    }
}

void PcToEquipmentJob::RestartInstrument() {
    // The answer is read before the port is closed, and the port is reopened even without an ACK,
    // so later commands find it open.
    const bool restarted = ResSendCommand("*RA") == "ACK";
    ResClosePort();
    ResOpenPort();
    m_enteredBootMode = false;
    if (!restarted) {
        WriteLog("The equipment did not restart and stays in BOOT mode");
        ShowSwitchOffAndOn(TextId::EquipmentDidNotRestart);
    }
}

bool PcToEquipmentJob::SendBlocks(const std::string& localPath, uint32_t blockSize, bool bootStyle,
                                  const std::string& totalText) {
    std::ifstream file(localPath, std::ios::binary);
    if (!file) {
        WriteLog(SystemError() + " : " + localPath);
        return false;
    }
    View().SetProgress(1);
    // The buffer is reused: a short last block carries the previous block's bytes as filler.
    std::vector<unsigned char> buffer(blockSize + 1, 0);
    // The count runs over the whole file, not per block. If one block needs two repetitions, the
    // count stands at 3 and the rest of the file has one left; at 4 the next block refused ends
    // the send.
    int repetitions = 1;
    for (int block = 1;; ++block) {
        file.read(reinterpret_cast<char*>(buffer.data()), blockSize);
        const auto count = static_cast<size_t>(file.gcount());
        // Every block was acknowledged (none for an empty file, whose header the instrument took).
        if (count == 0) {
            m_midFile = false;
            return true;
        }
        const std::string blockText = std::to_string(block);
        View().SetStatus(ResourceText(TextId::SendingBlock) + " " + blockText +
                         (bootStyle ? " " + totalText : std::string()));
        if (CurrentJobStopRequested())
            return false;
        // The BOOT road shows the block being sent, 1 to N. The other road moves on after the ACK,
        // so 120 bytes in blocks of 50 end at 4, the range SendOneFile set.
        if (bootStyle)
            View().SetProgress(block);
        // The checksum covers the bytes just read and stands right behind them. For 120 bytes in
        // blocks of 50 the third read gives 20 bytes, so it lands at index 20 and the older bytes
        // after it stay in place.
        buffer[count] = ResourceBlockChecksum(buffer.data(), count);
        bool lastAcked = ResSendBlockAbortable(blockSize, buffer.data());
        while (!lastAcked && repetitions <= kMaxRepetitions) {
            // Leaving here keeps m_midFile true, which tells LeaveTransfer that the file was cut
            // short; the same holds for the other failing returns of this method.
            if (CurrentJobStopRequested())
                return false;
            View().SetStatus(ResourceText(TextId::Retrying) + " (" + std::to_string(repetitions) +
                             ")" + ResourceText(TextId::SendingBlock) + " " + blockText);
            lastAcked = ResSendBlockAbortable(blockSize, buffer.data());
            if (!lastAcked && repetitions == kMaxRepetitions)
                WriteLog("Error in sending block : " + blockText);
            ++repetitions;
        }
        if (!lastAcked) {
            if (count == blockSize)
                WriteLog("Error while sending the block : " + blockText);
            return false;
        }
        if (!bootStyle)
            View().SetProgress(block + 1);
    }
}
