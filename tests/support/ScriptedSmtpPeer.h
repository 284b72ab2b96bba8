#pragma once
// A scripted SMTP server on 127.0.0.1 (port chosen by the system) for the mail dialogue: it
// answers every step with the usual reply unless the test scripted another one (pieces with
// gaps, another code, silence, a closed connection), speaks STARTTLS with the throw-away
// certificates and records every byte it received, decrypted once TLS runs.
#include "support/EventBound.h"
#include "support/TestCertificates.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

enum class SmtpStep {
    Greeting,
    Ehlo,
    StartTls,
    EhloInTls,
    Auth,
    User,
    Password,
    Mail,
    Rcpt,
    Data,
    End, // the message up to "\r\n.\r\n"
    Quit,
    Other,
};

struct PeerReply {
    std::vector<std::string> pieces;  // sent one after the other
    std::chrono::milliseconds gap{0}; // between pieces
    bool silent = false;              // no reply at all; the peer reads on
    bool close = false;               // the connection is closed after the pieces
};

class ScriptedSmtpPeer {
public:
    enum class Certificate { Trusted, Untrusted };
    ScriptedSmtpPeer(const TestCertificates& certificates,
                     Certificate certificate = Certificate::Trusted);
    ~ScriptedSmtpPeer();
    ScriptedSmtpPeer(const ScriptedSmtpPeer&) = delete;
    ScriptedSmtpPeer& operator=(const ScriptedSmtpPeer&) = delete;

    int Port() const { return m_port; }
    // "127.0.0.1:port", as MailServer takes it.
    std::string Address() const;

    // Set before the client connects.
    void SetReply(SmtpStep step, PeerReply reply);
    // The first EHLO reply lists STARTTLS unless told otherwise.
    void OfferStartTls(bool offer) { m_offerStartTls = offer; }
    // After the reply to DATA the peer reads nothing more, so the client's send stalls.
    void StopReadingAfterData() { m_stopReadingAfterData = true; }

    // Every byte received, in order (what came inside TLS decrypted).
    std::string Received() const;
    // Where in Received() the bytes inside TLS begin; npos when TLS never started.
    size_t TlsStart() const;
    std::vector<SmtpStep> Steps() const;
    // The message as received after DATA, up to and with the final "\r\n.\r\n".
    std::string MessageData() const;
    // Waits until the client's connection has ended; false when it has not within the time.
    bool
    WaitForSessionEnd(std::chrono::milliseconds bound = std::chrono::milliseconds(kEventBoundMs));

    static std::string DefaultReply(SmtpStep step, bool offerStartTls);

private:
    void Serve();
    void Session();
    bool SendReply(SmtpStep step);
    bool SendBytes(const std::string& bytes);
    bool ReadLine(std::string& line);
    bool ReadMessage();
    bool ReadMore();
    bool StartServerTls();
    SmtpStep Classify(const std::string& line, SmtpStep previous) const;
    void Record(SmtpStep step);

    ssl_ctx_st* m_context = nullptr;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<int> m_connectionFd{-1};
    ssl_st* m_ssl = nullptr;
    std::string m_pending;   // received, not yet taken as a line
    std::string m_lastReply; // the first piece of the last reply sent
    std::atomic<bool> m_offerStartTls{true};
    std::atomic<bool> m_stopReadingAfterData{false};
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_sessionEnded;
    bool m_ended = false;
    std::map<SmtpStep, PeerReply> m_replies;
    std::string m_received;
    size_t m_tlsStart = std::string::npos;
    std::vector<SmtpStep> m_steps;
    std::string m_message;
    std::thread m_thread;
};
