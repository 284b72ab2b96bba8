#pragma once
// The byte stream under the mail dialogue: a TCP connection that can turn into TLS in place.
// Every wait is a poll against a deadline in slices that watch the current job's stop request.
#include <chrono>
#include <string>
#include <string_view>

struct ssl_st;
struct ssl_ctx_st;

enum class SocketResult {
    Ok,
    TimedOut,
    Closed,  // the peer ended the connection
    Failed,  // a system or TLS error; Error() holds errno
    Stopped, // the job on this thread was asked to stop
};

enum class OpenResult { Connected, NoSocket, Failed };

enum class TlsOutcome {
    Encrypted,
    CertificateRefused, // the server's certificate does not chain to a trusted one or name it
    Failed,
};

class SmtpSocket {
public:
    SmtpSocket() = default;
    ~SmtpSocket() { Close(); }
    SmtpSocket(const SmtpSocket&) = delete;
    SmtpSocket& operator=(const SmtpSocket&) = delete;

    // Resolves the host (a numeric address is taken as it is) and connects within the time.
    OpenResult Open(const std::string& host, int port, std::chrono::milliseconds timeout);
    // The whole of the bytes, or a failure once nothing could be written for the stall time or
    // the deadline has passed.
    SocketResult Send(std::string_view bytes, std::chrono::milliseconds stallTimeout,
                      std::chrono::steady_clock::time_point deadline);
    // Appends what arrives first; waits for it until the deadline at most.
    SocketResult Receive(std::string& into, std::chrono::steady_clock::time_point deadline);
    // The TLS handshake as a client: the certificate must chain to the system's trust store
    // (SSL_CERT_FILE and SSL_CERT_DIR are honoured) and name the host or address. The reason is
    // set on failure.
    TlsOutcome StartTls(const std::string& host, std::chrono::milliseconds timeout,
                        std::string& reason);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    bool IsEncrypted() const { return m_ssl != nullptr; }
    // The errno of the last failure.
    int Error() const { return m_error; }

private:
    // Waits for the events until the deadline; Ok when they came.
    SocketResult WaitFor(short events, std::chrono::steady_clock::time_point deadline);
    SocketResult SendSome(std::string_view bytes, size_t& sent);
    SocketResult ReceiveSome(std::string& into, bool& gotData, short& waitEvents);
    SocketResult TlsFailure(int sslResult, short& waitEvents);
    TlsOutcome Handshake(std::chrono::steady_clock::time_point deadline, std::string& reason);

    int m_fd = -1;
    int m_error = 0;
    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_ssl = nullptr;
};

// "host" or "host:port" ("[address]:port" for IPv6); the port is 25 when none is given and 0
// when the one given is not a port number.
struct MailServerAddress {
    std::string host;
    int port = 25;
};
MailServerAddress ParseMailServer(const std::string& server);
