/*
 * Gives the resource jobs their commands, queries, blocks and port changes on top of the shared
 * handshake and link session. Commands and queries return either their result or a short error
 * text from one common table. The abortable waits and block sends are handed g_bResTransferActive,
 * which a stopped job lowers, while g_bResXonSeen carries the XON state from one query to the
 * next.
 */
#include "resources/ResourceLink.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "link/EquipmentCommands.h"
#include "link/Handshake.h"
#include "link/LinkIo.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "link/LinkWaits.h"
#include "link/Serial.h"

std::atomic<bool> g_bResTransferActive{false};
std::atomic<bool> g_bResXonSeen{false};

namespace {

constexpr int kXoffCount = 50;
constexpr size_t kQueryAnswerBytes = 50;
constexpr const char* kTooLongLine = "Command too long for the send buffer, not sent :";

// A NAK and a failed wait for the ACK give the same text, so a caller cannot tell them apart by
// the result.
HandshakeFailures ResourceFailures(const char* ackFailure, AckStepLine ackLine) {
    return {.noXon = "ErrXON",
            .noXoff = "ErrXOFF",
            .nak = ackFailure,
            .ackError = ackFailure,
            .ackErrorLine = ackLine,
            .nakLine = ackLine,
            .tooLongLine = kTooLongLine};
}

HandshakeSteps ResourceSteps(XonStep xon) {
    return {.xon = xon, .maxLineBytes = kMaxResourceCommandBytes};
}

// The handshake of ResSendCommand; ackLine is what a refused command logs.
std::string SendCommandSteps(const std::string& command, AckStepLine ackLine) {
    if (auto failure =
            HandshakeFailure(WireBytes(command) + kCr, command, ResourceSteps(XonStep::BeforeWrite),
                             ResourceFailures("ErrACK", ackLine))) {
        return *failure;
    }
    LogCommandResult(command, "Success");
    return "ACK";
}

// Takes count + 1 bytes, so count is the index of the last byte sent: a count of 128 sends 129
// bytes, and the buffer must hold them all.
std::string BlockBytes(size_t count, const unsigned char* buffer) {
    return std::string(buffer, buffer + count + 1);
}

} // namespace

std::string ResWaitForXon() {
    return WaitForXon(0);
}

std::string ResWaitForXonAbortable(int count) {
    return AwaitXon(count, &g_bResTransferActive) ? "XON" : "ERR";
}

std::string ResWaitForXoffAbortable() {
    return AwaitXoff(kXoffCount, &g_bResTransferActive) ? "XOFF" : "ERR";
}

std::string ResWaitForAck() {
    return WaitForAckNak();
}

std::string ResSendQuery(const std::string& command) {
    // An XON that already came in behind the previous answer has been read from the port, so
    // waiting for another before writing would be waiting for one already consumed.
    const XonStep xon = g_bResXonSeen ? XonStep::None : XonStep::BeforeWrite;
    if (auto failure =
            HandshakeFailure(WireBytes(TrimmedText(command)) + kCr, command, ResourceSteps(xon),
                             ResourceFailures("ErrNAK", AckStepLine::NakReceived))) {
        return *failure;
    }
    PauseMs(CurrentLinkTiming().answerPauseMs);
    const std::string bytes = ReadOnce(kQueryAnswerBytes);
    // When XonAfterLastCr yields no value, the flag keeps its former state. A failed handshake
    // returns earlier and leaves it untouched as well.
    g_bResXonSeen = XonAfterLastCr(bytes).value_or(g_bResXonSeen.load());
    LogCommandResult(command, "SUCCESS");
    const std::string answer = CleanedAnswer(AnswerText(bytes));
    WriteLog("Result is : " + answer);
    return answer;
}

std::string ResSendCommand(const std::string& command) {
    return SendCommandSteps(command, AckStepLine::NakReceived);
}

// Differs from ResSendCommand in logging no acknowledge line on a refusal and in reducing the
// result to true or false.
bool ResSendCommandChecked(const std::string& command) {
    return SendCommandSteps(command, AckStepLine::None) == "ACK";
}

bool ResSendBlock(size_t count, const unsigned char* buffer) {
    return SendHandshakedBlock(BlockBytes(count, buffer));
}

bool ResSendBlockAbortable(size_t count, const unsigned char* buffer) {
    return SendHandshakedBlock(BlockBytes(count, buffer), &g_bResTransferActive);
}

void ResOpenPort() {
    LinkSession::Instance().OpenAtRecordWhenClosed();
}

// Returns the rate the port reports after opening, not a success flag, so the caller has to
// compare it with 230400.
int ResReopenAt230400() {
    LinkSession::Instance().Open(g_pEquipmentInfo->Identity().port, 230400);
    return g_SerialPort.GetBaudRate();
}

void ResClosePort() {
    LinkSession::Instance().Close();
}
