/*
 * Sends a firmware image to the equipment one text line at a time, each line waiting for its
 * answer before the next goes out. The two format methods end in TransmitImage, which opens the
 * file, has ImageIsWhole read it through once, confirms the target and then reads it again to send
 * it. FailedLine turns a bad answer into the return code, while a stop request leaves through
 * AbortImage. The loop raises the shared g_nUpdateProgress and ShowLineProgress draws it.
 */
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/UpdateProgress.h"
#include "update/EquipmentUpdate.h"
#include "update/ImageLines.h"
#include "update/PackageFiles.h"
#include "update/ProgressSteps.h"
#include "update/ScriptLog.h"
#include "update/ScriptText.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"
#include "update/UpdateStop.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

// Filled once before the send loop, so that the words and the total are not fetched again for each
// line.
struct LineTexts {
    std::string lineWord = LanguageText(TextId::Line);
    std::string ofWord = LanguageText(TextId::Of);
    std::string progressText = LanguageText(TextId::UpdatingFirmware);
    std::string total = g_strImageLineCount.Get();
};

// Without a current update page nothing is drawn and the send goes on.
void ShowLineProgress(const LineTexts& texts, int lineNumber) {
    auto page = CurrentUpdatePage();
    if (!page)
        return;
    UpdateProgress().SetStatusLine(*page, texts.lineWord + " " + std::to_string(lineNumber) + " " +
                                              texts.ofWord + " " + texts.total);
    UpdateProgress().SetProgressText(*page, texts.progressText);
    UpdateProgress().SetProgressBar(*page, g_nUpdateProgress);
}

// The code and log line of an answer that ends the send; nothing for "SUCCESS".
std::optional<int> FailedLine(const std::string& answer, const std::string& line, int number) {
    std::string where = line + " at line no. :" + std::to_string(number);
    if (answer == "NAK") {
        WriteScriptLog("NAK received for the command :" + where);
        return kUpdateNak;
    }
    if (answer == "PROTXON") {
        WriteScriptLog("XON not received for the command :" + where);
        return kUpdateNoXon;
    }
    if (answer == "PROTXOFF") {
        WriteScriptLog("XOFF not received for the command :" + where);
        return kUpdateNoXoff;
    }
    // Any other text, an empty answer included, counts as a missing acknowledgement.
    if (answer != "SUCCESS") {
        WriteScriptLog("No acknowledgement received for the command :" + where);
        WriteLog("Error in sending data to the equipment");
        return kUpdateImageNotAcknowledged;
    }
    return std::nullopt;
}

// An image cut short would be sent line by line, every line acknowledged, and the run would
// report success with part of the firmware missing: it is refused before its first line. The
// stream is put back at its start.
bool ImageIsWhole(std::ifstream& image, ImageFormatKind format, const std::string& path) {
    const ImageCompleteness completeness = CheckImageEnd(image, format);
    // The check may have run to the end of the file and set eofbit; flags and position are reset
    // so that the send loop starts at the first line.
    image.clear();
    image.seekg(0);
    if (completeness == ImageCompleteness::LineTooLong) {
        WriteLog("Line longer than " + std::to_string(kMaxImageLineBytes) +
                 " characters in the HEX file : " + path);
        return false;
    }
    if (completeness == ImageCompleteness::NoEndRecord) {
        WriteLog("The HEX file does not end with its end record : " + path);
        return false;
    }
    // NoRecords passes too: if the loop then sends no line, TransmitImage has no answer to go by
    // and returns kUpdateImageNotAcknowledged.
    return true;
}

} // namespace

int CEquipmentUpdate::TransmitMotorolaFile(const std::string& argument,
                                           const std::string& packageFolder) {
    return TransmitImage(ImageFormat::Motorola, argument, packageFolder);
}

int CEquipmentUpdate::TransmitIntelHexFile(const std::string& argument,
                                           const std::string& packageFolder) {
    return TransmitImage(ImageFormat::IntelHex, argument, packageFolder);
}

// Acts only for a Motorola image and equipment whose name contains "TV"; otherwise an abort leaves
// the link as it is. The raw command goes out after the rate switch, so the two calls must keep
// their order.
void CEquipmentUpdate::RestoreLinkAfterAbort(ImageFormat format) {
    if (format != ImageFormat::Motorola)
        return;
    if (g_pEquipmentInfo->Identity().name.find("TV") == std::string::npos)
        return;
    m_link.SwitchBaudRate(230400);
    m_link.SendRawCommand("*SB115200");
}

int CEquipmentUpdate::AbortImage(ImageFormat format) {
    RestoreLinkAfterAbort(format);
    WriteLog("User abort while reading HEX file");
    return kUpdateAborted;
}

// The first word of the argument names the file in the package folder; the rest, in capitals, is
// put in front of each line sent. The result is kUpdateOk only when at least one line was sent and
// every line sent was answered with "SUCCESS".
int CEquipmentUpdate::TransmitImage(ImageFormat format, const std::string& argument,
                                    const std::string& packageFolder) {
    WriteLog("Started reading HEX file");
    auto [fileName, prefixText] = SplitFirstWord(argument);
    const std::string prefix = ToUpperText(prefixText);
    const std::string path = PackageFilePath(packageFolder, fileName);
    std::error_code error;
    // Clears an older error, or sets EINVAL for a name that is not plain, so that the log line
    // below gives the reason for this file. EINVAL also keeps the file from being opened.
    errno = IsPlainFileName(fileName) ? 0 : EINVAL;
    std::ifstream image;
    // On some platforms a directory opens as a stream without an error, so it is ruled out first.
    if (errno == 0 && !std::filesystem::is_directory(path, error))
        image.open(path, std::ios::binary);
    if (!image.is_open()) {
        WriteLog(SystemErrorText() + " : " + path);
        return kUpdateImageUnreadable;
    }
    const ImageFormatKind kind =
        format == ImageFormat::IntelHex ? ImageFormatKind::IntelHex : ImageFormatKind::Motorola;
    // Comes before ConfirmTarget, so an image cut short is refused before any of its lines goes
    // out.
    if (!ImageIsWhole(image, kind, path))
        return kUpdateImageUnreadable;
    if (const int confirmed = ConfirmTarget(); confirmed != kUpdateOk)
        return confirmed;
    const LineTexts texts;
    std::string lastAnswer;
    int lineNumber = 0;
    std::string line;
    while (NextImageLine(image, line) == ImageLine::Line) {
        // Looked at before each line, so that no further line is sent once a stop is requested.
        if (UpdateStopRequested())
            return AbortImage(format);
        line = TrimText(line);
        // Intel-HEX lines without the leading colon are neither sent nor counted, so lineNumber is
        // the number of lines sent: with one remark line before two records, the records are 1 and
        // 2. Motorola lines are all sent, blank ones included.
        if (format == ImageFormat::IntelHex && (line.empty() || line[0] != ':'))
            continue;
        lastAnswer = TrimText(m_link.SendDataLine(prefix + line + "\r"));
        ++g_nUpdateProgress;
        ++lineNumber;
        // A stop ends the line's handshake wait: the missing byte is the stop's, not the link's.
        if (lastAnswer != "SUCCESS" && UpdateStopRequested())
            return AbortImage(format);
        if (auto failure = FailedLine(lastAnswer, prefix + line, lineNumber))
            return *failure;
        ShowLineProgress(texts, lineNumber);
    }
    // A failed line has already returned, so lastAnswer is either "SUCCESS" or still empty because
    // nothing was sent.
    if (lastAnswer == "SUCCESS") {
        WriteLog("Successfully sent data to the equipment");
        return kUpdateOk;
    }
    WriteLog("Error in sending data to the equipment");
    return kUpdateImageNotAcknowledged;
}
