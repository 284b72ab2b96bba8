/*
 * Drives one SMTP dialogue: Connect opens the socket, upgrades it to TLS and logs in, SendMessage
 * transfers a message and Disconnect ends the session. Replies pass through ReadResponse, which
 * gathers bytes in m_received until a whole reply is there, and FinishReply, which cuts it off and
 * compares its code. A failing step returns false and leaves its cause in m_nLastError, which
 * StartTls and Login read to choose the reason shown to the user. The deadline set at the start of
 * Connect also bounds the sends and replies of SendMessage and of the final QUIT.
 */
#include "core/SmtpConnection.h"

#include "core/DayLog.h"
#include "core/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// In the body each part starts with "--" plus this text and the last delimiter adds a further
// "--". A multipart header has to declare the same boundary, or a mail reader cannot split the
// parts.
const std::string kBoundary = "#BOUNDARY#";
const std::string kNoEncryption = "The mail server does not offer an encrypted connection";
const std::string kAccountRefused = "The mail server refused the user name or password";

std::string LocalHostName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero-filled last byte still ends a name
    // that was cut short.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// "250-SIZE" gives 2 * 100 + 5 * 10 + 0 = 250. A line without three leading digits gives 0, which
// equals none of the codes expected here.
int ReplyCodeOf(std::string_view line) {
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) ||
        !std::isdigit(static_cast<unsigned char>(line[2])))
        return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

} // namespace

bool ReplyAdvertises(const std::string& reply, const std::string& extension) {
    const std::string wanted = Upper(extension);
    size_t start = 0;
    while (start < reply.size()) {
        size_t end = reply.find("\r\n", start);
        if (end == std::string::npos)
            end = reply.size();
        const std::string line = Upper(reply.substr(start, end - start));
        // Offset 4 skips the code and its separator. "250-STARTTLS" is 4 + 8 = 12 characters and
        // matches STARTTLS at its end; "250-STARTTLSX" does not, as the name must be followed by a
        // space or nothing. Both sides are upper case, so the server's spelling does not matter.
        if (line.size() >= 4 + wanted.size() && line.compare(4, wanted.size(), wanted) == 0 &&
            (line.size() == 4 + wanted.size() || line[4 + wanted.size()] == ' '))
            return true;
        start = end + 2;
    }
    return false;
}

// The QUIT may wait for its reply, so destruction can take up to the reply time-out or longer if
// the server answers in pieces. Virtual calls made from here reach this class's own
// ReadCommandResponse, not an override in a derived class.
CSMTPConnection::~CSMTPConnection() {
    if (m_bConnected)
        Disconnect();
    m_socket.Close();
}

std::string CSMTPConnection::WithError(const std::string& text) const {
    return text + ", GetLastError returns: " + std::to_string(m_nLastError) + "\n";
}

std::chrono::milliseconds CSMTPConnection::Within(std::chrono::milliseconds wait) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    // A wait of 10 s with 4 s left becomes 4 s; once the deadline has passed the result is 0,
    // never negative.
    return std::clamp(left, std::chrono::milliseconds(0), wait);
}

void CSMTPConnection::NoteTimeOut() {
    // A time-out before the deadline came from a shorter wait, such as the reply time-out, and is
    // left to the caller's own log line.
    if (m_deadlineLogged || Clock::now() < m_deadline)
        return;
    m_deadlineLogged = true;
    WriteLog("The SMTP dialogue did not end within " + std::to_string(m_timeouts.dialogue.count()) +
             " ms\n");
}

bool CSMTPConnection::Connect(const std::string& server, const MailAccount& account) {
    // Set before the socket is opened, so the time spent connecting counts against the whole
    // dialogue.
    m_deadline = Clock::now() + m_timeouts.dialogue;
    m_deadlineLogged = false;
    m_failureReason.clear();
    const MailServerAddress address = ParseMailServer(server);
    const OpenResult opened = m_socket.Open(address.host, address.port, Within(m_timeouts.connect));
    if (opened != OpenResult::Connected) {
        m_nLastError = m_socket.Error();
        if (opened == OpenResult::NoSocket)
            WriteLog(WithError("Failed to create client socket"));
        else
            WriteLog(WithError("Could not connect to the SMTP server " + address.host +
                               " on port " + std::to_string(address.port)));
        return false;
    }
    // Set before the greeting is read, because Disconnect sends QUIT only while this is true.
    m_bConnected = true;
    m_received.clear();
    if (!ReadCommandResponse(220))
        return Fail("An unexpected SMTP login response was received\n", OnFailure::Quit);
    if (!Hello())
        return false;
    // Looks at the EHLO reply, which stays in m_sLastCommandResponse only until the next complete
    // reply replaces it.
    if (!ReplyAdvertises(m_sLastCommandResponse, "STARTTLS")) {
        m_failureReason = kNoEncryption;
        return Fail("The SMTP server does not offer STARTTLS, the account is not sent\n",
                    OnFailure::Quit);
    }
    // The order matters: the account goes out only after the handshake has succeeded. EHLO is
    // repeated because what the server announced before TLS no longer counts once the session is
    // encrypted.
    return StartTls(address.host) && Hello() && Login(account);
}

bool CSMTPConnection::Hello() {
    return Command("EHLO " + LocalHostName() + "\r\n", 250,
                   "An unexpected error occurred while sending the HELO command\n",
                   "An unexpected HELO response was received\n", OnFailure::Quit);
}

bool CSMTPConnection::StartTls(const std::string& host) {
    if (!Command("STARTTLS\r\n", 220,
                 "An unexpected error occurred while sending the STARTTLS command\n",
                 "An unexpected STARTTLS response was received\n", OnFailure::Quit)) {
        // FinishReply sets this error when a complete reply carries another code, and Fail
        // restores it after the QUIT. A lost connection or a time-out while waiting for the reply
        // has a different error and gives no reason here.
        if (m_nLastError == EPROTONOSUPPORT)
            m_failureReason = kNoEncryption;
        return false;
    }
    // Bytes that came before the handshake were sent in clear and are not trusted.
    m_received.clear();
    std::string reason;
    const TlsOutcome outcome = m_socket.StartTls(host, Within(m_timeouts.tlsHandshake), reason);
    if (outcome == TlsOutcome::Encrypted)
        return true;
    m_failureReason = outcome == TlsOutcome::CertificateRefused
                          ? "The mail server's certificate is not trusted: " + reason
                          : "The encrypted connection to the mail server failed: " + reason;
    // The stream is neither clear nor encrypted any more: no QUIT can be sent.
    m_nLastError = m_socket.Error();
    // With the flag cleared, neither the destructor nor a later Disconnect tries to send on this
    // stream.
    m_bConnected = false;
    m_socket.Close();
    WriteLog("TLS negotiation with the SMTP server failed: " + reason + "\n");
    return false;
}

// Three exchanges: the command and the user name are each answered by 334, a request for more, and
// the password by 235. A refusal of the command itself returns early and leaves m_failureReason
// empty, since it says nothing about the account.
bool CSMTPConnection::Login(const MailAccount& account) {
    const std::string sendFailure =
        "An unexpected error occurred while sending the AUTH LOGIN command\n";
    const std::string replyFailure = "An unexpected AUTH LOGIN response was received\n";
    if (!Command("AUTH LOGIN\r\n", 334, sendFailure, replyFailure, OnFailure::Quit))
        return false;
    // Both in UTF-8, the encoding servers take for the account.
    const std::string user = EncodeBase64Line(account.user) + "\r\n";
    bool accepted = Command(user, 334, sendFailure, replyFailure, OnFailure::Quit);
    if (accepted) {
        std::string password = EncodeBase64Line(account.password.View());
        password += "\r\n";
        // The result is stored instead of returned at once, so that the wipe below runs after
        // acceptance and refusal alike.
        accepted = Command(password, 235, sendFailure, replyFailure, OnFailure::Quit);
        WipeString(password);
    }
    if (!accepted && m_nLastError == EPROTONOSUPPORT)
        m_failureReason = kAccountRefused;
    return accepted;
}

bool CSMTPConnection::Send(std::string_view bytes) {
    const SocketResult result = m_socket.Send(bytes, m_timeouts.sendStall, m_deadline);
    if (result == SocketResult::Ok)
        return true;
    if (result == SocketResult::TimedOut)
        NoteTimeOut();
    // A stopped socket is reported as ECANCELED; the other failures, a time-out included, take the
    // error the socket recorded.
    m_nLastError = result == SocketResult::Stopped ? ECANCELED : m_socket.Error();
    return false;
}

bool CSMTPConnection::Command(std::string_view command, int expectedCode,
                              const std::string& sendFailure, const std::string& replyFailure,
                              OnFailure onFailure) {
    if (!Send(command))
        return Fail(sendFailure, onFailure);
    if (!ReadCommandResponse(expectedCode))
        return Fail(replyFailure, onFailure);
    return true;
}

// Returns false so that a caller can log and leave in one statement. When QUIT is asked for, any
// line that Disconnect logs comes before logLine.
bool CSMTPConnection::Fail(const std::string& logLine, OnFailure onFailure) {
    // The error kept is the failed step's, not that of the QUIT after it.
    const int stepError = m_nLastError;
    if (onFailure == OnFailure::Quit)
        Disconnect();
    m_nLastError = stepError;
    WriteLog(logLine);
    return false;
}

bool CSMTPConnection::Disconnect() {
    if (!m_bConnected) {
        WriteLog("Already disconnected from SMTP server, doing nothing\n");
        m_socket.Close();
        return false;
    }
    bool acknowledged = false;
    if (!Send("QUIT\r\n")) {
        WriteLog(WithError("Failed in call to send QUIT command"));
    } else if (!ReadCommandResponse(221)) {
        WriteLog("An unexpected QUIT response was received\n");
        // Replaces the more precise error that ReadResponse left, such as ETIMEDOUT.
        m_nLastError = EBADMSG;
    } else {
        acknowledged = true;
    }
    m_bConnected = false;
    m_socket.Close();
    return acknowledged;
}

// Needs a successful Connect first. The envelope (MAIL, then one RCPT per recipient) comes before
// DATA; after the 354 the header, body and attachments are sent without any reply until the end
// mark.
bool CSMTPConnection::SendMessage(const CSMTPMessage& message) {
    const std::string mailFailure = "Failed in call to send MAIL command";
    if (!Send("MAIL FROM:<" + Utf8ToCp1252(message.m_From.Address()) + ">\r\n"))
        return Fail(WithError(mailFailure), OnFailure::KeepOpen);
    if (!ReadCommandResponse(250))
        return Fail("An unexpected MAIL response was received\n", OnFailure::KeepOpen);
    // Bcc recipients get a RCPT like the others. The first refused recipient ends the method
    // before DATA, so the message is then sent to nobody.
    for (RecipientType type : {RecipientType::To, RecipientType::Cc, RecipientType::Bcc})
        for (int i = 0; i < message.GetNumberOfRecipients(type); ++i)
            if (!SendRecipient(message.GetRecipient(i, type)))
                return false;
    if (!Send("DATA\r\n"))
        return Fail(WithError(mailFailure), OnFailure::KeepOpen);
    if (!ReadCommandResponse(354))
        return Fail("An unexpected DATA response was received\n", OnFailure::KeepOpen);

    // Without attachments the body follows the header directly, with no delimiters around it.
    const bool multipart = !message.Attachments().empty();
    const std::string bodyFailure = "Failed in call to send the header";
    if (!Send(Utf8ToCp1252(message.GetHeader())))
        return Fail(WithError(bodyFailure), OnFailure::KeepOpen);
    if (multipart && !Send("\r\n--" + kBoundary +
                           "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                           "Content-Transfer-Encoding: quoted-printable\r\n\r\n"))
        return Fail(WithError("Failed in call to send the body header"), OnFailure::KeepOpen);
    if (!Send(message.m_sBody))
        return Fail(WithError(bodyFailure), OnFailure::KeepOpen);
    const std::string mimeFailure = "Failed in call to send Mime attachment header";
    for (const CSMTPAttachment* attachment : message.Attachments()) {
        // The empty line at the end separates the part's headers from its base64 data.
        if (!Send("\r\n\r\n--" + kBoundary + "\r\nContent-Type: application/octet-stream; name=" +
                  Utf8ToCp1252(attachment->Title()) +
                  "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
                  "filename=" +
                  Utf8ToCp1252(attachment->FileName()) + "\r\n\r\n"))
            return Fail(WithError(mimeFailure), OnFailure::KeepOpen);
        if (!Send(attachment->EncodedData()))
            return Fail(WithError("Failed in call to send the attachment"), OnFailure::KeepOpen);
    }
    if (multipart && !Send("\r\n--" + kBoundary + "--"))
        return Fail(WithError(mimeFailure), OnFailure::KeepOpen);
    // The leading CR LF ends the last line of content, so that the dot stands alone on its line,
    // which is how SMTP marks the end of the data.
    if (!Send("\r\n.\r\n"))
        return Fail(WithError("Failed in call to send end of message indicator"),
                    OnFailure::KeepOpen);
    // Only this 250 means that the server has taken the message; the earlier ones covered the
    // envelope.
    if (!ReadCommandResponse(250))
        return Fail("An unexpected end of message response was received\n", OnFailure::KeepOpen);
    return true;
}

bool CSMTPConnection::SendRecipient(const CSMTPAddress& address) {
    if (!Send("RCPT TO:<" + Utf8ToCp1252(address.Address()) + ">\r\n"))
        return Fail(WithError("Failed in call to send RCPT command"), OnFailure::KeepOpen);
    if (!ReadCommandResponse(250))
        return Fail("An unexpected RCPT response was received\n", OnFailure::KeepOpen);
    return true;
}

bool CSMTPConnection::ReadCommandResponse(int expectedCode) {
    return ReadResponse(expectedCode);
}

// For "250-A\r\n250 B\r\n" the first line continues, so the search goes on at 7, finds the next CR
// LF at 12 and returns 14. If the second line or its CR LF has not arrived yet, the result is 0
// and more must be received.
size_t CSMTPConnection::CompleteReplyLength() const {
    size_t start = 0;
    for (;;) {
        const size_t end = m_received.find("\r\n", start);
        if (end == std::string::npos)
            return 0;
        // Only a hyphen after the code continues a reply (RFC 5321 4.2.1).
        const bool continued = end - start >= 4 && m_received[start + 3] == '-';
        if (!continued)
            return end + 2;
        start = end + 2;
    }
}

// Expects a nonzero length from CompleteReplyLength, as the closing CR LF is cut off by length -
// 2. Bytes beyond the reply stay in m_received for the next read. The code is taken from the last
// line, the one that ends the reply.
void CSMTPConnection::FinishReply(size_t length, int expectedCode, bool& matched) {
    m_sLastCommandResponse = m_received.substr(0, length - 2);
    m_received.erase(0, length);
    const size_t lastLine = m_sLastCommandResponse.rfind("\r\n");
    m_nLastCommandResponseCode =
        ReplyCodeOf(lastLine == std::string::npos
                        ? std::string_view(m_sLastCommandResponse)
                        : std::string_view(m_sLastCommandResponse).substr(lastLine + 2));
    matched = m_nLastCommandResponseCode == expectedCode;
    if (!matched) {
        m_sLastErrorText = m_sLastCommandResponse;
        m_nLastError = EPROTONOSUPPORT;
    }
}

bool CSMTPConnection::ReadResponse(int expectedCode) {
    for (;;) {
        // Buffered bytes are examined before the socket is read, so a reply that arrived together
        // with an earlier one is returned without waiting. This branch refuses a complete reply
        // over the limit; the check further down stops an unfinished one from growing without
        // bound.
        if (const size_t length = CompleteReplyLength(); length > kMaxReplyBytes) {
            m_sLastErrorText = m_received.substr(0, 256);
            m_received.clear();
            m_nLastError = EMSGSIZE;
            return false;
        } else if (length > 0) {
            bool matched = false;
            FinishReply(length, expectedCode, matched);
            return matched;
        }
        if (m_received.size() > kMaxReplyBytes) {
            m_sLastErrorText = m_received.substr(0, 256);
            m_received.clear();
            m_nLastError = EMSGSIZE;
            return false;
        }
        // Each piece that arrives gives the server the whole reply time-out again, within the
        // dialogue's time.
        const SocketResult result =
            m_socket.Receive(m_received, std::min(Clock::now() + m_timeouts.reply, m_deadline));
        if (result == SocketResult::TimedOut)
            NoteTimeOut();
        if (result != SocketResult::Ok) {
            // Keeps whatever part of a reply had arrived, which may be empty, as the error text.
            m_sLastErrorText = m_received;
            m_nLastError = result == SocketResult::TimedOut  ? ETIMEDOUT
                           : result == SocketResult::Closed  ? ECONNRESET
                           : result == SocketResult::Stopped ? ECANCELED
                                                             : m_socket.Error();
            return false;
        }
    }
}
