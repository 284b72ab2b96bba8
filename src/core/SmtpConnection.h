#pragma once
// The mail dialogue with an SMTP server: greeting, EHLO, STARTTLS, EHLO again inside TLS, AUTH
// LOGIN, then one message. Every step writes its own line to the day log when it fails; the
// account's password never reaches the log.
#include "core/SecretText.h"
#include "core/SmtpMessage.h"
#include "core/SmtpSocket.h"

#include <chrono>
#include <string>

struct SmtpTimeouts {
    std::chrono::milliseconds connect{10000};
    // The longest wait for more reply data.
    std::chrono::milliseconds reply{2000};
    std::chrono::milliseconds tlsHandshake{10000};
    // The longest time a send may make no progress.
    std::chrono::milliseconds sendStall{10000};
};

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

    SmtpTimeouts m_timeouts;
    SmtpSocket m_socket;
    bool m_bConnected = false;
    std::string m_received;
    std::string m_sLastErrorText;
    int m_nLastCommandResponseCode = 0;
    std::string m_sLastCommandResponse;
    int m_nLastError = 0;
};

// True when the EHLO reply lists the extension (a line "250-NAME ..." or "250 NAME").
bool ReplyAdvertises(const std::string& reply, const std::string& extension);
