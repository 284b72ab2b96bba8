#pragma once
// One handshaked exchange (XON, write, XOFF, ACK) and the mapping of its outcome to a routine's
// result word and log line (not for use outside the link library).
#include <optional>
#include <string>

enum class HandshakeOutcome { TooLong, NoXon, NoXoff, Nak, AckError, Acked };

// Read counts passed to the waits (count + 1 reads are made); a negative XON count skips the step.
struct HandshakeCounts {
    int xon;
    int xoff;
    int ack;
};

// Waits for XON, writes the bytes, waits for XOFF and ACK; stops at the first step that fails.
// A line longer than the instrument's buffer is not sent.
HandshakeOutcome RunHandshake(const std::string& wireLine, HandshakeCounts counts);

enum class AckErrorLog { SerialPortError, NakLine };

// What a routine returns and logs for each failed step.
struct HandshakeFailures {
    std::string noXon;
    std::string noXoff;
    std::string nak;
    std::string ackError;
    AckErrorLog ackErrorLog = AckErrorLog::SerialPortError;
    bool logSteps = true; // the XON, XOFF and NAK lines
};

// The failure's result word after its log line, or nothing when the command was acknowledged.
std::optional<std::string> FailureResult(HandshakeOutcome outcome,
                                         const HandshakeFailures& failures,
                                         const std::string& command);
