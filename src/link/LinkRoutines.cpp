// The protocol routines that are free functions, for the plan, datalogger and update code.
#include "link/EquipmentCommands.h"
#include "link/Handshake.h"
#include "link/LinkIo.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"

namespace {

// The values are positional, in the order noXon, noXoff, nak, ackError, ackErrorLine. The last one
// makes an ACK error write the NAK line in place of the serial port line.
const HandshakeFailures kCommandLineFailures{"ErrXON", "ErrXOFF", "ErrACK", "ErrACK",
                                             AckStepLine::NakReceived};
const HandshakeFailures kQueryWithAnswerFailures{"ErrXON", "ErrXOFF", "ErrNAK", "ErrNAK",
                                                 AckStepLine::NakReceived};

// The command goes first; the XON wait follows unless the last answer already ended with it.
HandshakeSteps QueryWithAnswerSteps(bool skipXon) {
    HandshakeSteps steps;
    steps.xon = skipXon ? XonStep::None : XonStep::AfterWrite;
    return steps;
}

} // namespace

// skipXon carries state from one query to the next: it is read to choose the steps and updated
// from the answer. A failed handshake returns before the update, so the flag keeps its value.
std::string SendQueryWithAnswer(bool& skipXon, const std::string& command) {
    if (auto failure = HandshakeFailure(WireBytes(command) + kCr, command,
                                        QueryWithAnswerSteps(skipXon), kQueryWithAnswerFailures)) {
        return *failure;
    }
    PauseMs(CurrentLinkTiming().queryWithAnswerPauseMs);
    const std::string bytes = ReadOnce(50);
    // An answer ending in CR and XON sets the flag, so the next query does not wait for an XON
    // already consumed here. A CR without XON after it clears the flag, and an answer without CR
    // leaves it alone.
    skipXon = XonAfterLastCr(bytes).value_or(skipXon);
    LogCommandResult(command, "SUCCESS");
    return AnswerText(bytes);
}

std::string SendCommandLine(const std::string& command) {
    // The empty braces select the default HandshakeSteps, so unlike SendQueryWithAnswer this waits
    // for XON before it writes.
    if (auto failure =
            HandshakeFailure(WireBytes(command) + kCr, command, {}, kCommandLineFailures)) {
        return *failure;
    }
    LogCommandResult(command, "Success");
    return "ACK";
}

bool SendFixedBlock(std::span<const unsigned char, kFixedBlockSize> block) {
    // Building the string from the iterator range keeps zero bytes, so the full kFixedBlockSize
    // bytes are sent.
    return SendHandshakedBlock(std::string(block.begin(), block.end()));
}

void LogCommandResult(const std::string& command, const std::string& result) {
    LogLinkLine("Result for the command " + command + " : " + result);
}

void ReopenSerialPort() {
    LinkSession::Instance().OpenAtRecord();
}
