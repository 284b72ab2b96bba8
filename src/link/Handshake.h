#pragma once
// One handshaked exchange (XON, write, XOFF, ACK) and the mapping of its outcome to a routine's
// result word and log line, for the link and resource routines. What differs between the
// routines (where the XON wait stands, how many reads each wait makes, the longest line, a flag
// that cuts the waits short, the words and log lines of each failed step) is passed in.
#include "link/EquipmentCommands.h"

#include <atomic>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

enum class HandshakeOutcome { TooLong, NoXon, NoXoff, Nak, AckError, Acked };

enum class XonStep {
    BeforeWrite, // wait for XON, then write
    AfterWrite,  // write, then wait for XON (a query whose answer may already hold the next XON)
    None,        // no XON wait
};

struct HandshakeSteps {
    XonStep xon = XonStep::BeforeWrite;
    // Counts passed to the waits: each makes at most count + 1 reads.
    int xonCount = 0;
    int xoffCount = 50;
    int ackCount = 0;
    // A longer line is not sent.
    size_t maxLineBytes = kMaxCommandBytes + 1;
    // When given, the waits also give up once this flag is cleared.
    const std::atomic<bool>* keepWaiting = nullptr;
};

// Blocks of data go whole, whatever their length.
inline constexpr size_t kNoLineLimit = std::numeric_limits<size_t>::max();

// Makes the steps in order and stops at the first that fails. Nothing is written once the job on
// this thread is asked to stop; its waits then fail at once.
HandshakeOutcome RunHandshake(const std::string& wireLine, const HandshakeSteps& steps);

// The line a failed ACK step writes.
enum class AckStepLine { NakReceived, SerialPortError, None };

// What a routine returns and logs for each failed step.
struct HandshakeFailures {
    std::string noXon = {}; // also the result for a line too long to be sent
    std::string noXoff = {};
    std::string nak = {};
    std::string ackError = {};
    AckStepLine ackErrorLine = AckStepLine::SerialPortError;
    AckStepLine nakLine = AckStepLine::NakReceived;
    bool logXonXoff = true;
    std::string tooLongLine = "Command too long to be sent to the equipment : ";
};

// The failure's result word after its log line, or nothing when the command was acknowledged.
// A step cut short by the job's stop is not logged: it says nothing about the instrument.
std::optional<std::string> FailureResult(HandshakeOutcome outcome,
                                         const HandshakeFailures& failures,
                                         const std::string& command);

// RunHandshake, then FailureResult with the command as it is to stand in log lines.
std::optional<std::string> HandshakeFailure(const std::string& wireLine, const std::string& logged,
                                            const HandshakeSteps& steps,
                                            const HandshakeFailures& failures);

// XON, the bytes of a data block, XOFF, ACK; a failed step is logged with the block's text up to
// its first zero byte in the place of the command. True when acknowledged.
bool SendHandshakedBlock(const std::string& block, const std::atomic<bool>* keepWaiting = nullptr);
