#include "link/EquipmentCommands.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "link/Handshake.h"
#include "link/LinkIo.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"

#include <cstdint>
#include <optional>

namespace {

// Results of the routines that report a failed step by the PROT words.
const HandshakeFailures kProtocolFailures{"PROTXON", "PROTXFF", "NAK", ""};
const HandshakeFailures kCommandFailures{"PROTXON", "PROTXFF", "NAK", "ERR"};
const HandshakeFailures kQueryFailures{"PROTXON", "PROTXFF", "NAK", "NAK"};
const HandshakeFailures kQuietQueryFailures{"PROTXON",         "PROTXFF",         "NAK", "NAK",
                                            AckStepLine::None, AckStepLine::None, false};
const HandshakeFailures kValueFailures{"ERR", "ERR", "ERR", "ERR", AckStepLine::NakReceived};
const HandshakeFailures kDataLineFailures{.noXon = "PROTXON",
                                          .noXoff = "PROTXOFF",
                                          .nak = "NAK",
                                          .ackError = "",
                                          .nakLine = AckStepLine::None,
                                          .logXonXoff = false};

const HandshakeSteps kCommandSteps{};
const HandshakeSteps kAskSteps{.xonCount = 25, .xoffCount = 150, .ackCount = 10};
const HandshakeSteps kForcedSteps{.xon = XonStep::None};

std::string RecordPort() {
    return g_pEquipmentInfo->Identity().port;
}

// A port the job could not open is tried again, never replaced by the record's.
void OpenWhenClosed() {
    LinkSession::Instance().ReopenWhenClosed();
}

std::string CommandLine(const std::string& command) {
    return WireBytes(command) + kCr;
}

// Opens the port when it is closed, then the handshake of the line: the failure's result word,
// or nothing when the command was acknowledged.
std::optional<std::string> SendOpened(const std::string& command, const HandshakeSteps& steps,
                                      const HandshakeFailures& failures) {
    OpenWhenClosed();
    return HandshakeFailure(CommandLine(command), command, steps, failures);
}

// A query whose cleaned answer, empty or not, is the result; with a check, only an answer that
// ends with its CR and passes the check is.
std::string QueryCleaned(const std::string& command, int pauseMs, size_t maxBytes,
                         const HandshakeFailures& failures = kQueryFailures,
                         const AnswerCheck& check = {}) {
    const std::string trimmed = TrimmedText(command);
    if (auto failure = SendOpened(trimmed, kCommandSteps, failures)) {
        return *failure;
    }
    PauseMs(pauseMs);
    const std::string raw = AnswerText(ReadOnce(maxBytes));
    const std::string answer = CleanedAnswer(raw);
    if (check && (!EndsWithItsCr(raw) || !check(answer))) {
        if (failures.logXonXoff) {
            LogLinkLine("Garbled answer received for the command :" + trimmed);
        }
        return {};
    }
    LogCommandResult(trimmed, answer);
    return answer;
}

// A query whose answer, read after the answer pause, loses the instrument's echo.
struct EchoQuery {
    HandshakeSteps steps;
    HandshakeFailures failures;
    size_t maxBytes;
    const char* emptyLine;   // logged, with the command, for an empty answer...
    const char* emptyResult; // ...which gives this result, as does a garbled answer
};

ValueAnswer QueryWithoutEcho(const std::string& command, const EchoQuery& query) {
    const std::string trimmed = TrimmedText(command);
    OpenWhenClosed();
    const HandshakeOutcome outcome = RunHandshake(CommandLine(trimmed), query.steps);
    if (auto failure = FailureResult(outcome, query.failures, trimmed)) {
        return {*failure,
                outcome == HandshakeOutcome::Nak ? ValueFault::Refused : ValueFault::NoValue};
    }
    PauseMs(CurrentLinkTiming().answerPauseMs);
    const std::string raw = AnswerText(ReadOnce(query.maxBytes));
    const std::string answer = CleanedAnswer(raw);
    if (answer.empty()) {
        LogLinkLine(query.emptyLine + trimmed);
        return {query.emptyResult, ValueFault::NoValue};
    }
    LogCommandResult(trimmed, answer);
    std::optional<std::string> value = AnswerValue(raw, trimmed);
    if (!value) {
        LogLinkLine("Garbled answer received for the command :" + trimmed);
        return {query.emptyResult, ValueFault::NoValue};
    }
    return {std::move(*value), ValueFault::None};
}

// A command whose success is logged as SUCCESS.
std::string CommandWithSuccess(const std::string& command, const HandshakeSteps& steps) {
    const std::string trimmed = TrimmedText(command);
    if (auto failure = SendOpened(trimmed, steps, kCommandFailures)) {
        return *failure;
    }
    LogCommandResult(trimmed, "SUCCESS");
    return "SUCCESS";
}

} // namespace

std::string CEquipmentCommands::SendTestCommand(const std::string& command) {
    return SendOpened(command, kCommandSteps, kProtocolFailures).value_or("ACK");
}

std::string CEquipmentCommands::AskEquipment(const std::string& command) {
    return QueryWithoutEcho(command, {kAskSteps, kProtocolFailures, 30,
                                      "Serial port error for the command : ", "NAK"})
        .value;
}

std::string CEquipmentCommands::SendCommand(const std::string& command) {
    return CommandWithSuccess(command, kCommandSteps);
}

std::string CEquipmentCommands::QueryEquipment(const std::string& command) {
    return QueryCleaned(command, CurrentLinkTiming().queryEquipmentPauseMs, 15);
}

std::string CEquipmentCommands::QueryValue(const std::string& command) {
    return QueryValueAnswer(command).value;
}

std::string CEquipmentCommands::QueryName(const std::string& command) {
    return QueryWithoutEcho(command, {kCommandSteps, kQueryFailures, 50,
                                      "NULL value received for the command :", ""})
        .value;
}

ValueAnswer CEquipmentCommands::QueryValueAnswer(const std::string& command) {
    return QueryWithoutEcho(command, {kCommandSteps, kValueFailures, 50,
                                      "NULL value received for the command :", "ERR"});
}

// 23 bytes: the longest answer ("*?PE": echo and 18 digits) with its CR and XON, so that no byte
// of it is left for the next query's XON wait.
std::string CEquipmentCommands::QueryMeasurement(const std::string& command,
                                                 FailureLine failureLine,
                                                 const AnswerCheck& check) {
    return QueryCleaned(command, CurrentLinkTiming().measurementPauseMs, 23,
                        failureLine == FailureLine::Quiet ? kQuietQueryFailures : kQueryFailures,
                        check);
}

std::string CEquipmentCommands::SendDataLine(const std::string& line) {
    return HandshakeFailure(line, line, kCommandSteps, kDataLineFailures).value_or("SUCCESS");
}

std::string CEquipmentCommands::SendForcedCommand(const std::string& command) {
    return CommandWithSuccess(command, kForcedSteps);
}

bool CEquipmentCommands::CheckEquipmentResponds() {
    OpenWhenClosed();
    WriteCommand("*");
    if (WaitForXoff(20) != "XOFF") {
        if (CurrentJobStopRequested()) {
            return false;
        }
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
    // Not WriteWire: a raw command also serves the step that puts the instrument back to its
    // baud after an abort, so a stop holds back only the wait for what comes back.
    LinkSession::Instance().AwaitQuietLineWhenMarked();
    g_SerialPort.Write(line.data(), static_cast<uint32_t>(line.size()));
    g_SerialPort.SetReadTimeoutMode(4);
    LogLinkLine("RAWTX command issued to the equipment");
    const std::string bytes = ReadOnce(4096);
    LogLinkLine("Value received from the equipment after RAWTX command is : ");
    WriteLogBytes(bytes.data(), bytes.size());
    // A stopped read returns at once, maybe before the command has left the port: a purge then
    // would throw it away. The next open empties the queues anyway.
    if (!CurrentJobStopRequested()) {
        PurgeGlobalPort();
    }
}

void CEquipmentCommands::WaitFlushing(int seconds) {
    OpenWhenClosed();
    LogLinkLine("Delay introduced for " + std::to_string(seconds) + " seconds");
    if (!PauseMs(int64_t{seconds} * CurrentLinkTiming().flushSecondMs)) {
        return;
    }
    const std::string bytes = ReadOnce(4096);
    WriteLogBytes(bytes.data(), bytes.size());
}

void CEquipmentCommands::OpenPort(const std::string& port) {
    LinkSession::Instance().Open(port, LinkBaudRate(g_pEquipmentInfo->Identity().baudRate));
}

void CEquipmentCommands::ClosePort(const std::string&) {
    LinkSession::Instance().Close();
}

void CEquipmentCommands::SwitchBaudRate(int baud) {
    const std::string port = RecordPort();
    LinkSession::Instance().Open(port, baud == 230400 ? 230400 : 115200);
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
