#include "resources/ResourceLink.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/TextCodec.h"
#include "link/EquipmentCommands.h"
#include "link/LinkTiming.h"
#include "link/PasswordCommands.h"
#include "link/Serial.h"

#include <functional>
#include <optional>

std::atomic<bool> g_bResTransferActive{false};
std::atomic<bool> g_bResXonSeen{false};

namespace {

constexpr int kXonTimeoutMode = 3;
constexpr int kShortReadMode = 0;
constexpr int kAckTimeoutMode = 4;
constexpr int kXoffReads = 51;
constexpr size_t kQueryAnswerBytes = 50;

// One single-byte read under the time-outs in force; nothing when no byte came.
std::optional<char> ReadOneByte() {
    char byte = 0;
    uint32_t count = 0;
    g_SerialPort.Read(&byte, 1, &count);
    if (count != 1)
        return std::nullopt;
    return byte;
}

// Reads single bytes until the wanted one, at most `reads` reads; keepGoing is asked before
// every read after the first.
bool WaitForByte(char wanted, int reads, const std::function<bool()>& keepGoing) {
    for (int i = 0; i < reads; ++i) {
        if (i > 0 && !keepGoing())
            return false;
        if (ReadOneByte() == wanted)
            return true;
    }
    return false;
}

bool TransferActive() {
    return g_bResTransferActive.load();
}

std::string AckWord(std::optional<char> byte) {
    if (byte == kAck)
        return "ACK";
    if (byte == kNak)
        return "NAK";
    return "ERR";
}

void WriteBytes(const std::string& bytes) {
    g_SerialPort.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool FitsSendBuffer(const std::string& line, const std::string& command) {
    if (line.size() <= kMaxResourceCommandBytes)
        return true;
    WriteLog(MaskPasswordCommands("Command too long for the send buffer, not sent :" + command));
    return false;
}

// The block as text up to its first zero byte, standing for the command in log lines.
std::string BlockLogText(size_t count, const unsigned char* buffer) {
    std::string text;
    for (size_t i = 0; i <= count && buffer[i] != 0; ++i)
        text.push_back(static_cast<char>(buffer[i]));
    return Cp1252ToUtf8(text);
}

struct BlockWaits {
    std::function<std::string()> xon;
    std::function<std::string()> xoff;
    std::function<std::string()> ack;
};

bool SendBlockWith(const BlockWaits& waits, size_t count, const unsigned char* buffer) {
    CEquipmentCommands commands;
    if (waits.xon() != "XON") {
        commands.LogXonNotReceived(BlockLogText(count, buffer));
        return false;
    }
    g_SerialPort.Write(buffer, static_cast<uint32_t>(count + 1));
    if (waits.xoff() != "XOFF") {
        commands.LogXoffNotReceived(BlockLogText(count, buffer));
        return false;
    }
    if (waits.ack() != "ACK") {
        commands.LogNakReceived(BlockLogText(count, buffer));
        return false;
    }
    return true;
}

// How the shared handshake of commands and queries differs between them.
struct SendRule {
    bool skipXon;
    bool logAckFailure;
    const char* ackFailure;
};

// XON (unless skipped), the line, XOFF, then ACK: the word of the step that failed, or empty.
std::string SendLineSteps(const std::string& command, const std::string& text, SendRule rule) {
    CEquipmentCommands commands;
    std::string line = Utf8ToCp1252(text) + kCr;
    if (!FitsSendBuffer(line, command))
        return "ErrXON";
    if (!rule.skipXon && ResWaitForXon() != "XON") {
        commands.LogXonNotReceived(command);
        return "ErrXON";
    }
    WriteBytes(line);
    if (WaitForXoff() != "XOFF") {
        commands.LogXoffNotReceived(command);
        return "ErrXOFF";
    }
    if (WaitForAckNak() != "ACK") {
        if (rule.logAckFailure)
            commands.LogNakReceived(command);
        return rule.ackFailure;
    }
    return {};
}

// The handshake of ResSendCommand; logAckFailure says whether a refused command is logged.
std::string SendCommandSteps(const std::string& command, bool logAckFailure) {
    std::string failure = SendLineSteps(command, command, {false, logAckFailure, "ErrACK"});
    if (!failure.empty())
        return failure;
    LogCommandResult(command, "Success");
    return "ACK";
}

// Each CR read sets the flag to whether XON follows it; the last CR decides.
void NoteTrailingXon(const std::string& bytes) {
    size_t cr = bytes.rfind(kCr);
    if (cr != std::string::npos)
        g_bResXonSeen = cr + 1 < bytes.size() && bytes[cr + 1] == kXon;
}

void OpenConfigured(int baud) {
    std::string port = g_pEquipmentInfo->Identity().port;
    g_SerialPort.Open(port, 0, 0, true);
    g_SerialPort.Configure(baud, 8, 0, 0);
    g_SerialPort.Purge();
}

int StoredBaud() {
    int baud = g_pEquipmentInfo->Identity().baudRate;
    return baud == 9600 || baud == 19200 || baud == 230400 ? baud : 115200;
}

} // namespace

std::string ResWaitForXon() {
    g_SerialPort.SetReadTimeoutMode(kXonTimeoutMode);
    return ReadOneByte() == kXon ? "XON" : "ERR";
}

std::string ResWaitForXonAbortable(int count) {
    g_SerialPort.SetReadTimeoutMode(kXonTimeoutMode);
    return WaitForByte(kXon, count + 1, TransferActive) ? "XON" : "ERR";
}

std::string ResWaitForXoffAbortable() {
    g_SerialPort.SetReadTimeoutMode(kShortReadMode);
    return WaitForByte(kXoff, kXoffReads, TransferActive) ? "XOFF" : "ERR";
}

std::string ResWaitForAck() {
    g_SerialPort.SetReadTimeoutMode(kAckTimeoutMode);
    return AckWord(ReadOneByte());
}

std::string ResSendQuery(const std::string& command) {
    std::string failure = SendLineSteps(command, std::string(TrimWhitespace(command)),
                                        {g_bResXonSeen, true, "ErrNAK"});
    if (!failure.empty())
        return failure;
    PauseMs(CurrentLinkTiming().answerPauseMs);
    std::string bytes(kQueryAnswerBytes, '\0');
    uint32_t count = 0;
    g_SerialPort.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &count);
    bytes.resize(count);
    NoteTrailingXon(bytes);
    LogCommandResult(command, "SUCCESS");
    std::string answer;
    for (char c : bytes)
        if (c != kCr && c != kXon)
            answer.push_back(c);
    answer = Cp1252ToUtf8(answer.substr(0, answer.find('\0')));
    WriteLog("Result is : " + answer);
    return answer;
}

std::string ResSendCommand(const std::string& command) {
    return SendCommandSteps(command, true);
}

bool ResSendCommandChecked(const std::string& command) {
    return SendCommandSteps(command, false) == "ACK";
}

bool ResSendBlock(size_t count, const unsigned char* buffer) {
    BlockWaits waits{ResWaitForXon, [] { return WaitForXoff(); }, [] { return WaitForAckNak(); }};
    return SendBlockWith(waits, count, buffer);
}

bool ResSendBlockAbortable(size_t count, const unsigned char* buffer) {
    BlockWaits waits{[] { return ResWaitForXonAbortable(0); }, ResWaitForXoffAbortable,
                     ResWaitForAck};
    return SendBlockWith(waits, count, buffer);
}

void ResOpenPort() {
    if (!g_SerialPort.IsOpen())
        OpenConfigured(StoredBaud());
}

int ResReopenAt230400() {
    ResClosePort();
    OpenConfigured(230400);
    return g_SerialPort.GetBaudRate();
}

void ResClosePort() {
    if (g_SerialPort.IsOpen())
        g_SerialPort.Close();
}
