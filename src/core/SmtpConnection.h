#pragma once
// The mail dialogue with an SMTP server: greeting, EHLO, STARTTLS, EHLO again inside TLS, AUTH
// LOGIN, then one message. Every step writes its own line to the day log when it fails; the
// account's password never reaches the log.
#include "core/SecretText.h"
#include "core/SmtpMessage.h"
#include "core/SmtpSocket.h"
#include "core/SmtpTimeouts.h"

#include <chrono>
#include <string>

struct MailAccount {
    std::string user;
    SecretText password;
};

class CSMTPConnection {
public:
    explicit CSMTPConnection(SmtpTimeouts timeouts = {}) : m_timeouts(timeouts) {}
    // QUIT when still connected, then the socket is closed.
    virtual ~CSMTPConnection();
    CSMTPConnection(const CSMTPConnection&) = delete;
    CSMTPConnection& operator=(const CSMTPConnection&) = delete;

    // server: "host" or "host:port". True once the server has accepted the login.
    bool Connect(const std::string& server, const MailAccount& account);
    // True when the server acknowledged QUIT; the socket is closed in every case.
    bool Disconnect();
    bool SendMessage(const CSMTPMessage& message);
    bool SendRecipient(const CSMTPAddress& address);
    // The next complete reply (all lines of a multi-line one): true when it carries the code.
    virtual bool ReadCommandResponse(int expectedCode);
    virtual bool ReadResponse(int expectedCode);

    bool IsConnected() const { return m_bConnected; }
    bool IsEncrypted() const { return m_socket.IsEncrypted(); }
    int LastReplyCode() const { return m_nLastCommandResponseCode; }
    const std::string& LastReplyText() const { return m_sLastCommandResponse; }
    const std::string& LastErrorText() const { return m_sLastErrorText; }
    // errno of the last failure.
    int LastError() const { return m_nLastError; }
    // Why Connect failed, in plain words for the user, when the server refused something the
    // user can act on (no encryption, an untrusted certificate, the account); else empty.
    const std::string& FailureReason() const { return m_failureReason; }

    // A reply longer than this is refused.
    static constexpr size_t kMaxReplyBytes = 64 * 1024;

private:
    enum class OnFailure { Quit, KeepOpen };
    bool Hello();
    bool Login(const MailAccount& account);
    bool StartTls(const std::string& host);
    bool Send(std::string_view bytes);
    // Sends and checks the reply; a failure logs the line of its kind.
    bool Command(std::string_view command, int expectedCode, const std::string& sendFailure,
                 const std::string& replyFailure, OnFailure onFailure);
    bool Fail(const std::string& logLine, OnFailure onFailure);
    // A whole reply at the start of the bytes received: its length (CR LF included), else 0.
    size_t CompleteReplyLength() const;
    void FinishReply(size_t length, int expectedCode, bool& matched);
    std::string WithError(const std::string& text) const;
    // The wait, cut to what is left of the dialogue's time.
    std::chrono::milliseconds Within(std::chrono::milliseconds wait) const;
    // A wait that timed out because the dialogue's time is up says so in the log, once.
    void NoteTimeOut();

    SmtpTimeouts m_timeouts;
    SmtpSocket m_socket;
    bool m_bConnected = false;
    std::string m_received;
    std::string m_sLastErrorText;
    int m_nLastCommandResponseCode = 0;
    std::string m_sLastCommandResponse;
    int m_nLastError = 0;
    std::string m_failureReason;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    bool m_deadlineLogged = false;
};

// True when the EHLO reply lists the extension (a line "250-NAME ..." or "250 NAME").
bool ReplyAdvertises(const std::string& reply, const std::string& extension);
