/*
 * Moves raw bytes to and from the serial port and converts between them and the program's UTF-8
 * text. Commands pass through WireBytes and WriteWire; answers come from ReadOnce and are then
 * judged or stripped by the text helpers, which touch no shared state apart from the command type
 * AnswerValue reads.
 */
#include "link/LinkIo.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/TextCodec.h"
#include "link/EquipmentCommands.h"
#include "link/LinkSession.h"
#include "link/PasswordCommands.h"
#include "link/Serial.h"

#include <algorithm>

std::string WireBytes(const std::string& command) {
    return Utf8ToCp1252(command);
}

std::string TrimmedText(const std::string& text) {
    return std::string(TrimWhitespace(text));
}

void WriteWire(const std::string& bytes) {
    // The quiet-line wait comes before the stop check because it can last a while: a stop
    // requested during it still prevents the write.
    LinkSession::Instance().AwaitQuietLineWhenMarked();
    if (CurrentJobStopRequested()) {
        return;
    }
    g_SerialPort.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string ReadOnce(size_t maxBytes) {
    std::string bytes(maxBytes, '\0');
    uint32_t count = 0;
    g_SerialPort.Read(bytes.data(), static_cast<uint32_t>(maxBytes), &count);
    // The count starts at zero, so a read that delivers nothing gives an empty string and not
    // maxBytes zero bytes.
    bytes.resize(count);
    return bytes;
}

std::string AnswerText(const std::string& bytes) {
    return Cp1252ToUtf8(bytes.substr(0, bytes.find('\0')));
}

std::string CleanedAnswer(std::string answer) {
    std::erase_if(answer, [](char c) { return c == kCr || c == kXon; });
    return answer;
}

std::optional<bool> XonAfterLastCr(const std::string& bytes) {
    const size_t lastCr = bytes.rfind(kCr);
    if (lastCr == std::string::npos) {
        return std::nullopt;
    }
    return lastCr + 1 < bytes.size() && bytes[lastCr + 1] == kXon;
}

bool EndsWithItsCr(const std::string& answer) {
    std::string text = answer;
    std::erase(text, kXon);
    // The first CR must also be the last character, which rules out a second one: "12" and CR pass
    // (position 2, size 3), while "1", CR, "2", CR fail (position 1, size 4).
    return !text.empty() && text.find(kCr) == text.size() - 1;
}

std::optional<std::string> AnswerValue(const std::string& answer, const std::string& command) {
    if (!EndsWithItsCr(answer)) {
        return std::nullopt;
    }
    std::string text = answer;
    std::erase(text, kXon);
    text.pop_back();
    const size_t echoLength = g_pEquipmentInfo->Identity().commandType == 0 ? 3 : 4;
    // Both sides are cut as UTF-16 so that the echo length counts characters, not UTF-8 bytes.
    // With an echo length of 3, command "ABC" and answer "ABC12" give "12"; a command shorter than
    // the echo length matches nothing.
    const std::u16string characters = Utf8ToUtf16(text);
    const std::u16string echo = Utf8ToUtf16(command).substr(0, echoLength);
    if (echo.size() < echoLength || !characters.starts_with(echo)) {
        return std::nullopt;
    }
    return Utf16ToUtf8(characters.substr(echoLength));
}

void LogLinkLine(const std::string& line) {
    WriteLog(MaskPasswordCommands(line));
}
