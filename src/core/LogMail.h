#pragma once
// Mailing the day log with a description of a problem to the recipient of Client.xml.
#include "core/SmtpConnection.h"
#include "core/TextIds.h"

#include <optional>
#include <string>

struct LogMailRequest {
    std::string description; // as typed (UTF-8, any line ends)
    MailAccount account;     // the password is wiped once the login is done
    SmtpTimeouts timeouts;
};

enum class LogMailResult { Sent, Refused, NotConnected, NoDayLog, AttachFailed, SendFailed };

// Connects, logs in, attaches Log/Day.log and sends; every outcome is in the day log and in one
// box (texts 358 to 361, 65). Runs on the job thread.
LogMailResult SendLogByEmail(LogMailRequest& request);

// The check of a typed address: text 596 when empty, 595 when it lacks an at-sign or a point or
// holds a blank, a control character, "<" or ">".
std::optional<TextId> CheckTypedMailAddress(const std::string& address);
bool HasControlCharacter(const std::string& text);
// The body as it goes on the wire: CR LF line ends, quoted-printable, leading points doubled.
std::string MailBodyText(const std::string& description);
