/*
 * Sends one resource file to the equipment: the header first, then, once that is answered with
 * "ACK", the file block by block, each waiting for its acknowledgement. Normal and boot mode share
 * SendBlocks and differ in header, block size, status text and progress bar. The result is the
 * word "Success", "Error" or "UPDATE_STOP", the last one when a stop was requested, so that a
 * user's abort is not taken for a fault.
 */
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/UpdateProgress.h"
#include "update/BlockFraming.h"
#include "update/EquipmentUpdate.h"
#include "update/PackageFiles.h"
#include "update/ScriptText.h"
#include "update/UpdateLink.h"
#include "update/UpdateStop.h"

#include <cerrno>
#include <fstream>
#include <vector>

namespace {

constexpr uint64_t kLargestAnnouncedLength = 0xFFFFFFFFu;

struct OpenedFile {
    std::ifstream stream;
    uint64_t length = 0;
};

// Opens the file positioned at its end, where tellg() gives the length, and then goes back to the
// start for reading. errno is cleared first so that the logged reason is not one left over from an
// earlier call.
bool OpenRawFile(const std::string& path, OpenedFile& file) {
    errno = 0;
    file.stream.open(path, std::ios::binary | std::ios::ate);
    if (!file.stream) {
        WriteLog(SystemErrorText() + " : " + path);
        return false;
    }
    file.length = static_cast<uint64_t>(file.stream.tellg());
    file.stream.seekg(0);
    return true;
}

std::string AbortBlocks(const std::string& abortLine) {
    WriteLog(abortLine);
    return "UPDATE_STOP";
}

// Shows nothing when no update page is current; the sending itself does not depend on it.
void ShowBlockStatus(const std::string& status, bool showBar) {
    auto page = CurrentUpdatePage();
    if (!page)
        return;
    UpdateProgress().SetStatusLine(*page, status);
    if (showBar)
        UpdateProgress().SetProgressBar(*page, g_nUpdateProgress);
}

} // namespace

std::string CEquipmentUpdate::SendResourceFile(const std::string& path, const std::string& fileName,
                                               const std::string& folderCode) {
    return SendBlocks(BlockMode::Normal, path, fileName, folderCode);
}

std::string CEquipmentUpdate::SendResourceFileBootMode(const std::string& folderCode,
                                                       const std::string& fileName,
                                                       const std::string& path) {
    return SendBlocks(BlockMode::Boot, path, fileName, folderCode);
}

std::string CEquipmentUpdate::SendBlocks(BlockMode mode, const std::string& path,
                                         const std::string& fileName,
                                         const std::string& folderCode) {
    const bool boot = mode == BlockMode::Boot;
    // Both go into the header line, where a control character would start a second command.
    if (HasControlCharacter(folderCode) || HasControlCharacter(fileName)) {
        WriteLog(
            "Resource header refused, control character in the folder code or the file name : " +
            VisibleControlCharacters(folderCode) + " " + VisibleControlCharacters(fileName));
        return "Error";
    }
    OpenedFile file;
    if (!OpenRawFile(path, file))
        return "Error";
    // The header holds the length in eight hexadecimal digits.
    if (file.length > kLargestAnnouncedLength) {
        WriteLog("Resource file of 4 GiB or more, its length does not fit the header : " + path);
        return "Error";
    }
    const std::string abortLine = boot ? "User abort while sending resource file in BOOT mode"
                                       : "User abort while sending resource file";
    std::string header = boot ? BootModeHeader(file.length, folderCode, fileName)
                              : NormalModeHeader(file.length, folderCode, fileName);
    // A stop ends the handshake waits at once: a step that failed meanwhile was cut by the stop.
    if (m_link.SendResourceHeader(header) != "ACK")
        return UpdateStopRequested() ? AbortBlocks(abortLine) : "Error";
    const std::string status =
        LanguageText(TextId::Sending) + " " + fileName +
        (boot ? std::string() : " " + LanguageText(TextId::InProgressPleaseWait));
    const size_t blockSize = boot ? kBootBlockSize : kNormalBlockSize;
    // One byte longer than a block, since a full block of 50 bytes has its checksum at index 50.
    // The zeros are the filler when the very first block is already a short one.
    std::vector<uint8_t> block(blockSize + 1, 0);
    for (int blockNumber = 1;; ++blockNumber) {
        // Counts rounds, which come to length / block size + 1: both 20480 and 25000 bytes take
        // three, as the former needs one more read to find the end.
        if (boot)
            ++g_nUpdateProgress;
        if (UpdateStopRequested())
            return AbortBlocks(abortLine);
        ShowBlockStatus(status, boot);
        file.stream.read(reinterpret_cast<char*>(block.data()),
                         static_cast<std::streamsize>(blockSize));
        size_t count = static_cast<size_t>(file.stream.gcount());
        // Reached when the length is an exact multiple of the block size: 100 bytes in normal mode
        // go as two full blocks and the third read gets nothing. An empty file ends here with its
        // header alone sent.
        if (count == 0)
            return "Success";
        // A short last block keeps the previous block's bytes after its checksum as filler.
        block[count] = BlockChecksum(std::span(block.data(), count));
        bool acknowledged = m_link.SendResourceBlock(blockSize, block.data());
        // Checked before the error cases, since a stop can itself cut the wait for the
        // acknowledgement.
        if (!acknowledged && UpdateStopRequested())
            return AbortBlocks(abortLine);
        // A block that is not full is the last one. Once it is acknowledged the whole file has
        // arrived, so it counts as a success even if a stop came meanwhile.
        if (count < blockSize) {
            if (!acknowledged) {
                WriteLog("Error sending last block");
                return "Error";
            }
            return "Success";
        }
        if (!acknowledged) {
            WriteLog("Error while sending block : " + std::to_string(blockNumber));
            return "Error";
        }
        if (UpdateStopRequested())
            return AbortBlocks(abortLine);
    }
}
