#include "link/EquipmentCommands.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "link/Handshake.h"
#include "link/LinkIo.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"

namespace {

// Results of the routines that report a failed step by the PROT words.
const HandshakeFailures kProtocolFailures{"PROTXON", "PROTXFF", "NAK", ""};
const HandshakeFailures kCommandFailures{"PROTXON", "PROTXFF", "NAK", "ERR"};
const HandshakeFailures kQueryFailures{"PROTXON", "PROTXFF", "NAK", "NAK"};
const HandshakeFailures kValueFailures{"ERR", "ERR", "ERR", "ERR", AckErrorLog::NakLine};
const HandshakeFailures kDataLineFailures{
    "PROTXON", "PROTXOFF", "NAK", "", AckErrorLog::SerialPortError, false};

const HandshakeCounts kCommandCounts{0, 50, 0};
const HandshakeCounts kAskCounts{25, 150, 10};

std::string RecordPort() {
    return g_pEquipmentInfo->Identity().port;
}

void OpenWhenClosed() {
    if (!g_SerialPort.IsOpen()) {
        CEquipmentCommands().OpenPort(RecordPort());
    }
}

std::string CommandLine(const std::string& command) {
    return WireBytes(command) + kCr;
}

// The answer read after an acknowledged query: pause, one read, cleaned.
std::string ReadCleanedAnswer(int pauseMs, size_t maxBytes) {
    PauseMs(pauseMs);
    return CleanedAnswer(AnswerText(ReadOnce(maxBytes)));
}

} // namespace

std::string CEquipmentCommands::SendTestCommand(const std::string& command) {
    OpenWhenClosed();
    const HandshakeOutcome outcome = RunHandshake(CommandLine(command), kCommandCounts);
    return FailureResult(outcome, kProtocolFailures, command).value_or("ACK");
}

std::string CEquipmentCommands::AskEquipment(const std::string& command) {
    OpenWhenClosed();
    const std::string trimmed = TrimmedText(command);
    const HandshakeOutcome outcome = RunHandshake(CommandLine(trimmed), kAskCounts);
    if (auto failure = FailureResult(outcome, kProtocolFailures, trimmed)) {
        return *failure;
    }
    const std::string answer = ReadCleanedAnswer(CurrentLinkTiming().answerPauseMs, 30);
    if (answer.empty()) {
        LogLinkLine("Serial port error for the command : " + trimmed);
        return "NAK";
    }
    LogCommandResult(trimmed, answer);
    return EchoRemoved(answer);
}

std::string CEquipmentCommands::SendCommand(const std::string& command) {
    OpenWhenClosed();
    const std::string trimmed = TrimmedText(command);
    const HandshakeOutcome outcome = RunHandshake(CommandLine(trimmed), kCommandCounts);
    if (auto failure = FailureResult(outcome, kCommandFailures, trimmed)) {
        return *failure;
    }
    LogCommandResult(trimmed, "SUCCESS");
    return "SUCCESS";
}

std::string CEquipmentCommands::QueryEquipment(const std::string& command) {
    OpenWhenClosed();
    const std::string trimmed = TrimmedText(command);
    const HandshakeOutcome outcome = RunHandshake(CommandLine(trimmed), kCommandCounts);
    if (auto failure = FailureResult(outcome, kQueryFailures, trimmed)) {
        return *failure;
    }
    const std::string answer = ReadCleanedAnswer(CurrentLinkTiming().queryEquipmentPauseMs, 15);
    LogCommandResult(trimmed, answer);
    return answer;
}

std::string CEquipmentCommands::QueryValue(const std::string& command) {
    OpenWhenClosed();
    const std::string trimmed = TrimmedText(command);
    const HandshakeOutcome outcome = RunHandshake(CommandLine(trimmed), kCommandCounts);
    if (auto failure = FailureResult(outcome, kValueFailures, trimmed)) {
        return *failure;
    }
    const std::string answer = ReadCleanedAnswer(CurrentLinkTiming().answerPauseMs, 50);
    if (answer.empty()) {
        LogLinkLine("NULL value received for the command :" + trimmed);
        return "ERR";
    }
    LogCommandResult(trimmed, answer);
    return EchoRemoved(answer);
}

std::string CEquipmentCommands::QueryMeasurement(const std::string& command) {
    OpenWhenClosed();
    const std::string trimmed = TrimmedText(command);
    const HandshakeOutcome outcome = RunHandshake(CommandLine(trimmed), kCommandCounts);
    if (auto failure = FailureResult(outcome, kQueryFailures, trimmed)) {
        return *failure;
    }
    const std::string answer = ReadCleanedAnswer(CurrentLinkTiming().measurementPauseMs, 21);
    LogCommandResult(trimmed, answer);
    return answer;
}

std::string CEquipmentCommands::SendDataLine(const std::string& line) {
    const HandshakeOutcome outcome = RunHandshake(line, kCommandCounts);
    return FailureResult(outcome, kDataLineFailures, line).value_or("SUCCESS");
}

std::string CEquipmentCommands::SendForcedCommand(const std::string& command) {
    OpenWhenClosed();
    const std::string trimmed = TrimmedText(command);
    const HandshakeOutcome outcome =
        RunHandshake(CommandLine(trimmed), {-1, kCommandCounts.xoff, kCommandCounts.ack});
    if (auto failure = FailureResult(outcome, kCommandFailures, trimmed)) {
        return *failure;
    }
    LogCommandResult(trimmed, "SUCCESS");
    return "SUCCESS";
}

bool CEquipmentCommands::CheckEquipmentResponds() {
    OpenWhenClosed();
    WriteCommand("*");
    if (WaitForXoff(20) != "XOFF") {
        const std::string port = g_SerialPort.IsOpen() ? g_SerialPort.GetPortPath() : RecordPort();
        LogLinkLine(
            "XOFF not received for the command :No response received from the port : " + port +
            ". Possibly equipment connectivity problem or equipment may be switched OFF.");
        return false;
    }
    WaitForAck(0);
    return true;
}

void CEquipmentCommands::WriteCommand(const std::string& command) {
    OpenWhenClosed();
    const std::string line = CommandLine(TrimmedText(command));
    if (line.size() > kMaxCommandBytes + 1) {
        LogLinkLine("Command too long to be sent to the equipment : " + command);
        return;
    }
    WriteWire(line);
}

void CEquipmentCommands::SendRawCommand(const std::string& command) {
    const std::string line = CommandLine(TrimmedText(command));
    OpenWhenClosed();
    if (line.size() > kMaxCommandBytes + 1) {
        LogLinkLine("Command too long to be sent to the equipment : " + command);
        return;
    }
    WriteWire(line);
    g_SerialPort.SetReadTimeoutMode(4);
    LogLinkLine("RAWTX command issued to the equipment");
    const std::string bytes = ReadOnce(4096);
    LogLinkLine("Value received from the equipment after RAWTX command is : ");
    WriteLogBytes(bytes.data(), bytes.size());
    PurgeGlobalPort();
}

void CEquipmentCommands::WaitFlushing(int seconds) {
    OpenWhenClosed();
    LogLinkLine("Delay introduced for " + std::to_string(seconds) + " seconds");
    PauseMs(seconds * CurrentLinkTiming().flushSecondMs);
    const std::string bytes = ReadOnce(4096);
    WriteLogBytes(bytes.data(), bytes.size());
}

void CEquipmentCommands::OpenPort(const std::string& port) {
    if (g_SerialPort.Open(port, 0, 0, true) != SerialResult::Success) {
        return;
    }
    PurgeGlobalPort();
    g_SerialPort.Configure(LinkBaudRate(g_pEquipmentInfo->Identity().baudRate), 8, 0, 0);
}

void CEquipmentCommands::ClosePort(const std::string&) {
    g_SerialPort.Close();
}

void CEquipmentCommands::SwitchBaudRate(int baud) {
    if (g_SerialPort.IsOpen()) {
        g_SerialPort.Close();
    }
    const std::string port = RecordPort();
    OpenPort(port);
    const int configured = baud == 230400 ? 230400 : 115200;
    g_SerialPort.Configure(configured, 8, 0, 0);
    if (baud == 115200 || baud == 230400) {
        LogLinkLine(std::to_string(baud) + " baud rate is assigned for the port :" + port +
                    " successfully");
    } else {
        LogLinkLine("115200 baud rate is assigned for the port by default");
    }
}

void CEquipmentCommands::LogXonNotReceived(const std::string& command) {
    LogLinkLine("XON not received for the command :" + command);
}

void CEquipmentCommands::LogXoffNotReceived(const std::string& command) {
    LogLinkLine("XOFF not received for the command :" + command);
}

void CEquipmentCommands::LogNakReceived(const std::string& command) {
    LogLinkLine("NAK received for the command :" + command);
}
