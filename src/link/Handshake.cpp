#include "link/Handshake.h"

#include "link/EquipmentCommands.h"
#include "link/LinkIo.h"

HandshakeOutcome RunHandshake(const std::string& wireLine, HandshakeCounts counts) {
    if (wireLine.size() > kMaxCommandBytes + 1) {
        return HandshakeOutcome::TooLong;
    }
    if (counts.xon >= 0 && WaitForXon(counts.xon) != "XON") {
        return HandshakeOutcome::NoXon;
    }
    WriteWire(wireLine);
    CEquipmentCommands commands;
    if (commands.WaitForXoff(counts.xoff) != "XOFF") {
        return HandshakeOutcome::NoXoff;
    }
    const std::string ack = commands.WaitForAck(counts.ack);
    if (ack == "ACK") {
        return HandshakeOutcome::Acked;
    }
    return ack == "NAK" ? HandshakeOutcome::Nak : HandshakeOutcome::AckError;
}

std::optional<std::string> FailureResult(HandshakeOutcome outcome,
                                         const HandshakeFailures& failures,
                                         const std::string& command) {
    CEquipmentCommands commands;
    switch (outcome) {
    case HandshakeOutcome::Acked:
        return std::nullopt;
    case HandshakeOutcome::TooLong:
        LogLinkLine("Command too long to be sent to the equipment : " + command);
        return failures.noXon;
    case HandshakeOutcome::NoXon:
        if (failures.logSteps) {
            commands.LogXonNotReceived(command);
        }
        return failures.noXon;
    case HandshakeOutcome::NoXoff:
        if (failures.logSteps) {
            commands.LogXoffNotReceived(command);
        }
        return failures.noXoff;
    case HandshakeOutcome::Nak:
        if (failures.logSteps) {
            commands.LogNakReceived(command);
        }
        return failures.nak;
    case HandshakeOutcome::AckError:
        if (failures.ackErrorLog == AckErrorLog::NakLine) {
            commands.LogNakReceived(command);
        } else {
            LogLinkLine("Serial port error for the command : " + command);
        }
        return failures.ackError;
    }
    return failures.ackError;
}
