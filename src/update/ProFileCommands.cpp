/*
 * Sends package files to the instrument and receives files from it for the PRO file commands. The
 * send commands check their words, look for the file in the run state's package folder, and only
 * then hand it to the transfer code. Image commands return the transfer's own code, while the two
 * resource sends go through FinishResourceSend, which turns the answer text into a code.
 * GETRESOURCE runs the other way and polls for a stop itself.
 */
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/FolderFiles.h"
#include "core/UpdateProgress.h"
#include "update/PackageFiles.h"
#include "update/ProCommands.h"
#include "update/ProInterpreter.h"
#include "update/ProgressSteps.h"
#include "update/ScriptLog.h"
#include "update/ScriptText.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"
#include "update/UpdateStop.h"

#include <initializer_list>
#include <string_view>

namespace {

// File name and folder code, and for GETRESOURCE a third word that is passed to the link.
constexpr size_t kMaxResourceWords = 3;

std::string WordAt(const std::vector<std::string>& words, size_t index) {
    return index < words.size() ? words[index] : std::string();
}

// The file names, folder codes and line prefixes of a file command (its words without the
// separators) go into local paths and onto the wire.
bool AnyControlCharacter(std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
        if (HasControlCharacter(word))
            return true;
    return false;
}

// The log line is written here, so RunLines, which sees kUpdateAborted as the result, adds none of
// its own.
int AbortResourceReceive() {
    ResetUpdateProgress();
    WriteScriptLog("User abort while getting resource file");
    return kUpdateAborted;
}

} // namespace

int CProCommands::SendMoto(const std::string& argument) {
    if (const auto [fileName, prefix] = SplitFirstWord(argument);
        AnyControlCharacter({fileName, prefix}))
        return RefuseArgument("SENDMOTO", argument);
    WriteScriptLog("Command executed : SENDMOTO  " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    const std::string& folder = m_interpreter.State().packageFolder;
    // The count itself is not used here; the call finds out whether the image can be read before
    // the transfer starts.
    if (CountImageLines(argument, folder) == kUpdateImageUnreadable)
        return kUpdateImageUnreadable;
    // The code also goes into g_nUpdateStatus, which RunLines sets to the same value once the
    // command returns.
    g_nUpdateStatus = m_update.TransmitMotorolaFile(argument, folder);
    return g_nUpdateStatus;
}

int CProCommands::SendHex(const std::string& argument) {
    if (const auto [fileName, prefix] = SplitFirstWord(argument);
        AnyControlCharacter({fileName, prefix}))
        return RefuseArgument("SENDHEX", argument);
    WriteScriptLog("Command executed : SENDHEX  " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    const std::string& folder = m_interpreter.State().packageFolder;
    if (CountImageLines(argument, folder) == kUpdateImageUnreadable)
        return kUpdateImageUnreadable;
    g_nUpdateStatus = m_update.TransmitIntelHexFile(argument, folder);
    return g_nUpdateStatus;
}

int CProCommands::SendResource(const std::string& argument) {
    if (argument.empty())
        return kUpdateBadArgument;
    std::vector<std::string> words = SplitWords(argument, kMaxResourceWords);
    std::string fileName = WordAt(words, 0);
    std::string folderCode = WordAt(words, 1);
    if (AnyControlCharacter({fileName, folderCode}))
        return RefuseArgument("SENDRESOURCE", argument);
    WriteScriptLog("Command executed : SENDRESOURCE  " + argument);
    const std::string& folder = m_interpreter.State().packageFolder;
    // path names the file found on disk, fileName stays as the script wrote it; the transfer gets
    // both.
    auto path = FindFileInFolder(folder, fileName);
    if (!path) {
        WriteScriptLog("Resource file not found :" + JoinPath(folder, fileName));
        return kUpdateResourceMissing;
    }
    return FinishResourceSend(m_update.SendResourceFile(*path, fileName, folderCode), *path,
                              fileName, " file sent successfully to the equipment");
}

int CProCommands::SendBootRes(const std::string& argument) {
    std::vector<std::string> words = SplitWords(argument, kMaxResourceWords);
    // The words stand the other way round than in SENDRESOURCE: folder code first, then file name.
    std::string folderCode = WordAt(words, 0);
    std::string fileName = WordAt(words, 1);
    if (AnyControlCharacter({folderCode, fileName}))
        return RefuseArgument("SENDBOOTRES", argument);
    WriteScriptLog("Command executed : " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    const std::string& folder = m_interpreter.State().packageFolder;
    auto path = FindFileInFolder(folder, fileName);
    if (!path) {
        WriteScriptLog("Resource file not found :" + JoinPath(folder, fileName));
        return kUpdateResourceMissing;
    }
    // Comes after the file lookup, so a missing file is reported without this step; any code but
    // kUpdateOk goes back unchanged and the file is not sent.
    if (const int confirmed = m_update.ConfirmTarget(); confirmed != kUpdateOk)
        return confirmed;
    return FinishResourceSend(m_update.SendResourceFileBootMode(folderCode, fileName, *path), *path,
                              fileName, " file send sucessfully to the equipment");
}

int CProCommands::FinishResourceSend(const std::string& answer, const std::string& path,
                                     const std::string& fileName, const std::string& successText) {
    // Only the exact text "Success" counts after trimming; the "SUCCESS" that the link gives to
    // SEND and GETRESOURCE would end here as a failure.
    std::string result = TrimText(answer);
    if (result == "Success") {
        ClearUpdateStatusLine();
        WriteScriptLog(fileName + successText);
        return kUpdateOk;
    }
    // A stop is no failed file: no error line is written and kUpdateAborted ends the run.
    if (result == "UPDATE_STOP")
        return kUpdateAborted;
    WriteScriptLog("Error in sending resource file :" + path);
    ClearUpdateStatusLine();
    return kUpdateResourceFailed;
}

int CProCommands::GetResource(const std::string& argument) {
    std::vector<std::string> words = SplitWords(argument, kMaxResourceWords);
    std::string fileName = WordAt(words, 0);
    std::string folderCode = WordAt(words, 1);
    if (AnyControlCharacter({fileName, folderCode}))
        return RefuseArgument("GETRESOURCE", argument);
    WriteScriptLog("Command executed : GETRESOURCE  " + argument);
    if (fileName.empty() || folderCode.empty())
        return kUpdateBadArgument;
    // The name comes from the script and is given to the link as it stands, with no folder lookup
    // before it, so one that is not a plain file name is refused here.
    if (!IsPlainFileName(fileName)) {
        WriteScriptLog("Resource file name refused, not a plain file name : " + fileName);
        return kUpdateBadArgument;
    }
    std::string status = LanguageText(TextId::Receiving) + " " + fileName;
    if (UpdateStopRequested())
        return AbortResourceReceive();
    if (auto page = CurrentUpdatePage(); page && page != UpdatePage::Bootmode)
        UpdateProgress().SetStatusLine(*page, status);
    std::string answer = m_link.ReceiveFile(fileName, folderCode, WordAt(words, 2));
    // Tested before the answer is judged: a stop can cut the receive short, and its answer would
    // otherwise be reported as a link failure.
    if (UpdateStopRequested())
        return AbortResourceReceive();
    if (answer == "SUCCESS") {
        WriteScriptLog("File received successfully : " + fileName);
        return kUpdateOk;
    }
    return MapLinkResult(answer);
}
