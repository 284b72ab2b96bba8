/*
 * Carries one exchange with the instrument over the serial link and turns its outcome into a
 * result word and a log line. HandshakeFailure covers the whole path: RunHandshake makes the waits
 * and the write and gives a HandshakeOutcome, then FailureResult maps that to a word, or to
 * nothing after an ACK. SendHandshakedBlock takes the same path for raw data and reduces the
 * result to yes or no.
 */
#include "link/Handshake.h"

#include "core/JobStop.h"
#include "link/LinkIo.h"
#include "link/LinkWaits.h"

HandshakeOutcome RunHandshake(const std::string& wireLine, const HandshakeSteps& steps) {
    // The size includes the CR a caller has appended. With the default limit of kMaxCommandBytes +
    // 1, a command of exactly kMaxCommandBytes bytes and its CR still passes, and one byte more is
    // refused before any wait or write.
    if (wireLine.size() > steps.maxLineBytes) {
        return HandshakeOutcome::TooLong;
    }
    if (steps.xon == XonStep::BeforeWrite && !AwaitXon(steps.xonCount, steps.keepWaiting)) {
        return HandshakeOutcome::NoXon;
    }
    // WriteWire reports nothing back. When a stop suppresses the write, the exchange still goes on
    // to the next wait, so it ends as NoXon or NoXoff without the instrument having failed;
    // FailureResult keeps such an outcome out of the log.
    WriteWire(wireLine);
    if (steps.xon == XonStep::AfterWrite && !AwaitXon(steps.xonCount, steps.keepWaiting)) {
        return HandshakeOutcome::NoXon;
    }
    if (!AwaitXoff(steps.xoffCount, steps.keepWaiting)) {
        return HandshakeOutcome::NoXoff;
    }
    switch (AwaitAck(steps.ackCount, steps.keepWaiting)) {
    case AckAnswer::Ack:
        return HandshakeOutcome::Acked;
    case AckAnswer::Nak:
        return HandshakeOutcome::Nak;
    case AckAnswer::Error:
        break;
    }
    return HandshakeOutcome::AckError;
}

namespace {

void LogAckStep(AckStepLine line, const std::string& command) {
    switch (line) {
    case AckStepLine::NakReceived:
        CEquipmentCommands().LogNakReceived(command);
        break;
    case AckStepLine::SerialPortError:
        LogLinkLine("Serial port error for the command : " + command);
        break;
    case AckStepLine::None:
        break;
    }
}

void LogFailedStep(HandshakeOutcome outcome, const HandshakeFailures& failures,
                   const std::string& command) {
    CEquipmentCommands commands;
    switch (outcome) {
    case HandshakeOutcome::NoXon:
        if (failures.logXonXoff) {
            commands.LogXonNotReceived(command);
        }
        break;
    case HandshakeOutcome::NoXoff:
        if (failures.logXonXoff) {
            commands.LogXoffNotReceived(command);
        }
        break;
    case HandshakeOutcome::Nak:
        LogAckStep(failures.nakLine, command);
        break;
    case HandshakeOutcome::AckError:
        LogAckStep(failures.ackErrorLine, command);
        break;
    case HandshakeOutcome::TooLong:
    case HandshakeOutcome::Acked:
        break;
    }
}

std::string FailureWord(HandshakeOutcome outcome, const HandshakeFailures& failures) {
    switch (outcome) {
    case HandshakeOutcome::TooLong:
    case HandshakeOutcome::NoXon:
        return failures.noXon;
    case HandshakeOutcome::NoXoff:
        return failures.noXoff;
    case HandshakeOutcome::Nak:
        return failures.nak;
    case HandshakeOutcome::AckError:
    case HandshakeOutcome::Acked:
        break;
    }
    return failures.ackError;
}

} // namespace

std::optional<std::string> FailureResult(HandshakeOutcome outcome,
                                         const HandshakeFailures& failures,
                                         const std::string& command) {
    if (outcome == HandshakeOutcome::Acked) {
        return std::nullopt;
    }
    // The length is judged before any traffic, so this line holds, and is written, even while a
    // stop is pending. The outcomes of the later steps are not logged then.
    if (outcome == HandshakeOutcome::TooLong) {
        LogLinkLine(failures.tooLongLine + command);
    } else if (!CurrentJobStopRequested()) {
        LogFailedStep(outcome, failures, command);
    }
    return FailureWord(outcome, failures);
}

std::optional<std::string> HandshakeFailure(const std::string& wireLine, const std::string& logged,
                                            const HandshakeSteps& steps,
                                            const HandshakeFailures& failures) {
    return FailureResult(RunHandshake(wireLine, steps), failures, logged);
}

bool SendHandshakedBlock(const std::string& block, const std::atomic<bool>* keepWaiting) {
    HandshakeSteps steps;
    steps.maxLineBytes = kNoLineLimit;
    steps.keepWaiting = keepWaiting;
    // The result words can stay empty because has_value alone decides below: an optional that
    // holds an empty string still counts as a failure.
    const HandshakeFailures failures{.ackErrorLine = AckStepLine::NakReceived};
    return !HandshakeFailure(block, AnswerText(block), steps, failures).has_value();
}
