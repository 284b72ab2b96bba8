// The protocol routines that are free functions, for the plan, datalogger and update code.
#include "core/EquipmentInfo.h"
#include "link/EquipmentCommands.h"
#include "link/Handshake.h"
#include "link/LinkIo.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"

namespace {

const HandshakeFailures kCommandLineFailures{"ErrXON", "ErrXOFF", "ErrACK", "ErrACK",
                                             AckErrorLog::NakLine};
const HandshakeFailures kQueryWithAnswerFailures{"ErrXON", "ErrXOFF", "ErrNAK", "ErrNAK",
                                                 AckErrorLog::NakLine};
const HandshakeCounts kFreeCounts{0, 50, 0};

// The last CR among the bytes decides: XON right after it means the instrument is ready again.
void UpdateSkipXon(bool& skipXon, const std::string& bytes) {
    const size_t lastCr = bytes.rfind(kCr);
    if (lastCr != std::string::npos) {
        skipXon = lastCr + 1 < bytes.size() && bytes[lastCr + 1] == kXon;
    }
}

HandshakeOutcome QueryHandshake(const std::string& wireLine, bool skipXon) {
    if (wireLine.size() > kMaxCommandBytes + 1) {
        return HandshakeOutcome::TooLong;
    }
    WriteWire(wireLine);
    if (!skipXon && WaitForXon(0) != "XON") {
        return HandshakeOutcome::NoXon;
    }
    if (WaitForXoff() != "XOFF") {
        return HandshakeOutcome::NoXoff;
    }
    const std::string ack = WaitForAckNak();
    if (ack == "ACK") {
        return HandshakeOutcome::Acked;
    }
    return ack == "NAK" ? HandshakeOutcome::Nak : HandshakeOutcome::AckError;
}

} // namespace

int LinkBaudRate(int recordBaud) {
    switch (recordBaud) {
    case 9600:
    case 19200:
    case 115200:
    case 230400:
        return recordBaud;
    default:
        return 115200;
    }
}

std::string SendQueryWithAnswer(bool& skipXon, const std::string& command) {
    const HandshakeOutcome outcome = QueryHandshake(WireBytes(command) + kCr, skipXon);
    if (auto failure = FailureResult(outcome, kQueryWithAnswerFailures, command)) {
        return *failure;
    }
    PauseMs(CurrentLinkTiming().queryWithAnswerPauseMs);
    const std::string bytes = ReadOnce(50);
    UpdateSkipXon(skipXon, bytes);
    LogCommandResult(command, "SUCCESS");
    return AnswerText(bytes);
}

std::string SendCommandLine(const std::string& command) {
    const HandshakeOutcome outcome = RunHandshake(WireBytes(command) + kCr, kFreeCounts);
    if (auto failure = FailureResult(outcome, kCommandLineFailures, command)) {
        return *failure;
    }
    LogCommandResult(command, "Success");
    return "ACK";
}

bool SendFixedBlock(std::span<const unsigned char, kFixedBlockSize> block) {
    const std::string bytes(block.begin(), block.end());
    const HandshakeOutcome outcome = RunHandshake(bytes, kFreeCounts);
    const HandshakeFailures failures{"", "", "", "", AckErrorLog::NakLine};
    return !FailureResult(outcome, failures, AnswerText(bytes)).has_value();
}

void LogCommandResult(const std::string& command, const std::string& result) {
    LogLinkLine("Result for the command " + command + " : " + result);
}

void ReopenSerialPort() {
    if (g_SerialPort.IsOpen()) {
        g_SerialPort.Close();
    }
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    if (g_SerialPort.Open(identity.port, 0, 0, true) != SerialResult::Success) {
        return;
    }
    g_SerialPort.Configure(LinkBaudRate(identity.baudRate), 8, 0, 0);
    PurgeGlobalPort();
}
