/*
 * Sends the day log as an e-mail attachment and tells the user how it went. SendLogByEmail reads
 * the mail settings, checks them, connects and fills in the message; SendMessageWithLog then finds
 * the log, attaches it and sends. Each way out writes to the day log, shows one box and returns
 * its own LogMailResult. The password is wiped before the first box on every path.
 */
#include "core/LogMail.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

void ShowBox(const std::string& text, TextId caption, BoxKind kind) {
    Prompts().ShowMessage(text, LanguageText(caption), kind, BoxButtons::Ok);
}

// A detail goes on a line of its own under the text.
void ShowError(TextId text, const std::string& detail = {}) {
    ShowBox(LanguageText(text) + (detail.empty() ? std::string() : "\n" + detail), TextId::Error,
            BoxKind::Error);
}

// The name in the Log folder that reads "Day.log" once blanks are trimmed (case counts); empty
// when none is a plain file.
std::string FindDayLogName(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        struct stat status {};
        // " Day.log " matches and "day.log" does not. stat needs the name as it stands on disk,
        // and the untrimmed name is also what the caller gets to build its path.
        if (TrimCharacters(name, " ") == "Day.log" &&
            ::stat((folder + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            found = name;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// A header value with a line break would let Client.xml add header lines or commands.
bool SettingsAreSafe(const std::string& to, const std::string& from, const std::string& subject) {
    // The pairs hold references to the caller's strings, so no value is copied. The log line names
    // the key but not the value, which would carry its control character into the log.
    for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"To", to},
                                     {"From", from},
                                     {"Subject", subject}}) {
        if (HasControlCharacter(value)) {
            WriteLog(std::string("The Client.xml key ") + key +
                     " holds a control character, the e-mail is not sent");
            return false;
        }
    }
    return true;
}

// Expects an open connection and a message that already has its sender, recipient, subject and
// body; only the attachment is added here.
LogMailResult SendMessageWithLog(CSMTPConnection& connection, CSMTPMessage& message) {
    const std::string name = FindDayLogName(LogFolder());
    if (name.empty()) {
        WriteLog("Log file not found");
        ShowError(TextId::NoDayLogFound);
        return LogMailResult::NoDayLog;
    }
    // The message is given the address of this local object, so it is declared at function level
    // to stay alive until SendMessage has returned.
    CSMTPAttachment attachment;
    if (!attachment.Attach(LogFolder() + "/" + name)) {
        WriteLog("Failed to attach Log file");
        ShowError(TextId::LogCannotBeAttached);
        return LogMailResult::AttachFailed;
    }
    message.AddAttachment(&attachment);
    if (!connection.SendMessage(message)) {
        WriteLog("Failed to send Log file");
        ShowError(TextId::SendingLogFailed);
        return LogMailResult::SendFailed;
    }
    // Written after the sending, so the log that the recipient gets does not contain this line.
    WriteLog("Log file has been sent successfully");
    ShowBox(LanguageText(TextId::LogSentSuccessfully), TextId::Information, BoxKind::Information);
    return LogMailResult::Sent;
}

} // namespace

bool HasControlCharacter(const std::string& text) {
    // Reading the bytes as unsigned keeps those of UTF-8 characters, 0x80 and up, from counting as
    // below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Returns the text to show, or nothing when the address is accepted. An empty field gets a text of
// its own and must be tested first, or it would be reported as invalid.
std::optional<TextId> CheckTypedMailAddress(const std::string& address) {
    if (address.empty())
        return TextId::EnterEmailAddress;
    // Only the presence of both characters is tested, not their places, so this catches typing
    // slips and does not prove that the address exists.
    const bool marked =
        address.find('@') != std::string::npos && address.find('.') != std::string::npos;
    if (!marked || HasControlCharacter(address) ||
        address.find_first_of(" <>") != std::string::npos)
        return TextId::EnterValidEmailAddress;
    return std::nullopt;
}

std::string MailBodyText(const std::string& description) {
    // The order counts. Line ends become CR LF before the encoding, which treats line breaks
    // differently from other characters. Dots come last because the encoding can break long lines
    // and so create new line starts; in SMTP a line with a single dot ends the message.
    std::string body = EncodeQuotedPrintable(WithCrLfLineEnds(description));
    CSMTPMessage::EscapeLeadingDots(body);
    return body;
}

// The request is changed: its password is gone afterwards whatever the result, so a second attempt
// needs it filled in again.
LogMailResult SendLogByEmail(LogMailRequest& request) {
    WriteLog("Started sending log file as e-mail");
    const std::string server = GetClientSetting("MailServer");
    const std::string to = GetClientSetting("To");
    const std::string from = GetClientSetting("From");
    const std::string subject = GetClientSetting("Subject");
    if (!SettingsAreSafe(to, from, subject)) {
        // Wiped before the box, which may stay open for as long as the user likes.
        request.account.password.Wipe();
        ShowError(TextId::SendingLogFailed);
        return LogMailResult::Refused;
    }
    CSMTPConnection connection(request.timeouts);
    const bool connected = connection.Connect(server, request.account);
    // Connect is the last step that needs the password, so it goes before the result is even
    // looked at, on success and failure alike.
    request.account.password.Wipe();
    if (!connected) {
        WriteLog("Problem in connecting with server");
        // The box tells why: the day log, where the steps are written, is the very file the user
        // could not send.
        ShowError(TextId::CannotConnectToServer, connection.FailureReason());
        return LogMailResult::NotConnected;
    }
    // The message is built only once the connection stands; the log file is looked up later still,
    // so a missing log is noticed after connecting.
    CSMTPMessage message;
    message.AddRecipient(CSMTPAddress(to));
    message.m_From = CSMTPAddress(from);
    message.m_sSubject = subject;
    message.m_sBody = MailBodyText(request.description);
    // The connection ends (QUIT) only after the box has been closed.
    return SendMessageWithLog(connection, message);
}
