/*
 * Carries the mail dialogue over a non-blocking TCP socket that StartTls can wrap in TLS on the
 * same descriptor. Send and Receive repeat one attempt, SendSome or ReceiveSome, and sleep in
 * WaitFor between attempts, where the deadline and the job's stop request are noticed. A set m_ssl
 * switches both attempts from the plain socket to OpenSSL. StartTls needs a connection made by
 * Open; Close takes down session, context and descriptor in that order, and Open starts with it.
 */
#include "core/SmtpSocket.h"

#include "core/FileNames.h"
#include "core/JobStop.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// The longest single sleep in WaitFor, and so roughly the delay until a stop request is noticed.
constexpr std::chrono::milliseconds kStopCheck{100};
constexpr size_t kReceiveChunk = 16384;

// OpenSSL writes to the socket with write(), which raises SIGPIPE on a connection the peer has
// closed; the signal is held back on this thread and a pending one taken away afterwards, so a
// closed connection is a failure to report, never the end of the process.
class ScopedNoSigpipe {
public:
    ScopedNoSigpipe() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE that was pending before belongs to someone else, and the destructor must leave
        // it in place.
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~ScopedNoSigpipe() {
        if (!m_wasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                // The zero time-out takes the signal without waiting. This has to come before the
                // old mask returns, because unblocking would deliver a signal still pending.
                const timespec zero{};
                sigtimedwait(&m_pipe, nullptr, &zero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    ScopedNoSigpipe(const ScopedNoSigpipe&) = delete;
    ScopedNoSigpipe& operator=(const ScopedNoSigpipe&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_wasPending = false;
};

// Expects the bare address: one in brackets does not count as numeric. StartTls chooses by this
// between checking the certificate for a name and for an address.
bool IsNumericAddress(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Gives the oldest queued error and drops the rest, so that they are not taken for the result of a
// later call. Empty when nothing was queued.
std::string OpenSslErrorText() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// The whole text must be a decimal number from 1 to 65535; "", "25x", "+25" and "65536" all give
// 0.
int ParsePort(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return 0;
    return port;
}

} // namespace

MailServerAddress ParseMailServer(const std::string& server) {
    const std::string text(TrimCharacters(server, " \t"));
    MailServerAddress address;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        // For "[::1]:587" the bracket closes at index 4, so the host is the 3 characters "::1" and
        // the port text starts at index 6. Without a closing bracket the rest of the text is the
        // host.
        address.host = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        // "[::1]" keeps port 25; anything but a colon after the bracket makes the port 0.
        if (close != std::string::npos && close + 1 < text.size())
            address.port =
                text[close + 1] == ':' ? ParsePort(std::string_view(text).substr(close + 2)) : 0;
        return address;
    }
    const size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
        address.host = text; // a bare name, or an IPv6 address without a port
        return address;
    }
    address.host = text.substr(0, colon);
    address.port = ParsePort(std::string_view(text).substr(colon + 1));
    return address;
}

OpenResult SmtpSocket::Open(const std::string& host, int port, std::chrono::milliseconds timeout) {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // Port 0, which ParseMailServer gives for a bad port, is refused here before any lookup. The
    // lookup reports its errors in codes of its own rather than errno, hence the general EINVAL.
    if (port <= 0 || host.empty() ||
        getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        m_error = EINVAL;
        return OpenResult::Failed;
    }
    // One deadline for all the addresses together: a slow one takes its time from those after it.
    const Clock::time_point deadline = Clock::now() + timeout;
    OpenResult result = OpenResult::Failed;
    for (addrinfo* candidate = found; candidate && result == OpenResult::Failed;
         candidate = candidate->ai_next) {
        // Non-blocking, so that connect returns at once and the waiting is left to WaitFor, which
        // can be stopped.
        m_fd = ::socket(candidate->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            m_error = errno;
            result = OpenResult::NoSocket;
            break;
        }
        // A dialogue of short commands and replies: no waiting for more bytes to fill a segment.
        const int noDelay = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        int error = 0;
        if (::connect(m_fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                // Writable means that the attempt has ended, well or badly; SO_ERROR tells which
                // and replaces EINPROGRESS in error, with 0 for a connection.
                const SocketResult waited = WaitFor(POLLOUT, deadline);
                socklen_t length = sizeof error;
                if (waited == SocketResult::Ok)
                    getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
                else
                    error = waited == SocketResult::TimedOut  ? ETIMEDOUT
                            : waited == SocketResult::Stopped ? ECANCELED
                                                              : m_error;
            }
        }
        if (error == 0) {
            result = OpenResult::Connected;
        } else {
            m_error = error;
            // Resets m_fd before the next address is tried, so a failed Open ends with IsOpen()
            // false and the error of the last attempt.
            Close();
        }
    }
    freeaddrinfo(found);
    return result;
}

// The stop request is checked first, then the deadline, and the descriptor last: once the deadline
// has passed the result is TimedOut even if data is ready.
SocketResult SmtpSocket::WaitFor(short events, Clock::time_point deadline) {
    for (;;) {
        if (CurrentJobStopRequested())
            return SocketResult::Stopped;
        // Rounded up: a wait never ends before its deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return SocketResult::TimedOut;
        pollfd entry{m_fd, events, 0};
        // With 250 ms left and nothing happening, the sleeps are about 100, 100 and 50 ms, with a
        // stop check before each.
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, kStopCheck).count()));
        // An error or hang-up on the socket also counts as ready; the read or write that follows
        // reports it.
        if (ready > 0)
            return SocketResult::Ok;
        if (ready < 0 && errno != EINTR) {
            m_error = errno;
            return SocketResult::Failed;
        }
    }
}

// Ok means here that the call is to be repeated after waiting for waitEvents. SSL_get_error looks
// at the thread's error queue too, which is why callers clear it, and errno, just before the SSL
// call.
SocketResult SmtpSocket::TlsFailure(int sslResult, short& waitEvents) {
    switch (SSL_get_error(m_ssl, sslResult)) {
    case SSL_ERROR_WANT_READ:
        waitEvents = POLLIN;
        return SocketResult::Ok;
    case SSL_ERROR_WANT_WRITE:
        waitEvents = POLLOUT;
        return SocketResult::Ok;
    case SSL_ERROR_ZERO_RETURN:
        return SocketResult::Closed;
    case SSL_ERROR_SYSCALL: {
        // Saved before the next call can change it. Since the caller set errno to 0, a 0 here
        // means that the stream ended without a system error, which counts as closed by the peer.
        const int saved = errno;
        ERR_clear_error();
        m_error = saved == 0 ? EPIPE : saved;
        return saved == 0 ? SocketResult::Closed : SocketResult::Failed;
    }
    default:
        m_error = EPROTO;
        ERR_clear_error();
        return SocketResult::Failed;
    }
}

// One attempt. Ok with sent unchanged means that nothing could be written yet, and Send has to
// wait before it tries again.
SocketResult SmtpSocket::SendSome(std::string_view bytes, size_t& sent) {
    if (m_ssl) {
        const ScopedNoSigpipe noSigpipe;
        ERR_clear_error();
        errno = 0;
        // SSL_write takes an int length, so a larger text is cut to 1 GiB; Send passes the rest in
        // later rounds.
        const int n = SSL_write(m_ssl, bytes.data(),
                                static_cast<int>(std::min<size_t>(bytes.size(), 1u << 30)));
        if (n > 0) {
            sent += static_cast<size_t>(n);
            return SocketResult::Ok;
        }
        // The direction OpenSSL asks for is not needed, as Send waits for both under TLS.
        short ignored = 0;
        return TlsFailure(n, ignored);
    }
    const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
        sent += static_cast<size_t>(n);
        return SocketResult::Ok;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return SocketResult::Ok;
    m_error = n == 0 ? EPIPE : errno;
    return SocketResult::Failed;
}

// Empty input succeeds at once on an open socket. After a failure part of the bytes may already be
// out, and the result does not tell how many.
SocketResult SmtpSocket::Send(std::string_view bytes, std::chrono::milliseconds stallTimeout,
                              Clock::time_point deadline) {
    if (m_fd < 0) {
        m_error = ENOTCONN;
        return SocketResult::Failed;
    }
    size_t sent = 0;
    // Moves on with each piece written, while the deadline stays fixed: with a stall time of 10 s,
    // a peer that takes a little every 9 s is held to the deadline alone.
    Clock::time_point stalled = Clock::now() + stallTimeout;
    while (sent < bytes.size()) {
        const size_t before = sent;
        const SocketResult step = SendSome(bytes.substr(sent), sent);
        if (step != SocketResult::Ok)
            return step;
        if (sent != before) {
            stalled = Clock::now() + stallTimeout;
            continue;
        }
        // A TLS write may need to read first (renegotiation); waiting for either is enough.
        const SocketResult waited =
            WaitFor(m_ssl ? POLLIN | POLLOUT : POLLOUT, std::min(stalled, deadline));
        if (waited != SocketResult::Ok) {
            // On a failed wait WaitFor has already set m_error; a stop leaves the earlier value.
            m_error = waited == SocketResult::TimedOut ? ETIMEDOUT : m_error;
            return waited;
        }
    }
    return SocketResult::Ok;
}

// Ok covers both data and nothing there yet, so gotData tells them apart. Under TLS waitEvents can
// turn to POLLOUT, when OpenSSL must write before it can read on.
SocketResult SmtpSocket::ReceiveSome(std::string& into, bool& gotData, short& waitEvents) {
    char buffer[kReceiveChunk];
    waitEvents = POLLIN;
    if (m_ssl) {
        const ScopedNoSigpipe noSigpipe;
        ERR_clear_error();
        errno = 0;
        const int n = SSL_read(m_ssl, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            gotData = true;
            return SocketResult::Ok;
        }
        return TlsFailure(n, waitEvents);
    }
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        gotData = true;
        return SocketResult::Ok;
    }
    if (n == 0)
        return SocketResult::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return SocketResult::Ok;
    m_error = errno;
    return SocketResult::Failed;
}

SocketResult SmtpSocket::Receive(std::string& into, Clock::time_point deadline) {
    if (m_fd < 0) {
        m_error = ENOTCONN;
        return SocketResult::Failed;
    }
    for (;;) {
        bool gotData = false;
        short waitEvents = POLLIN;
        // Reads before it waits: OpenSSL may already hold decrypted bytes, which poll on the
        // descriptor cannot see. One call appends a single chunk, so a long reply can take
        // several.
        const SocketResult step = ReceiveSome(into, gotData, waitEvents);
        if (step != SocketResult::Ok || gotData)
            return step;
        const SocketResult waited = WaitFor(waitEvents, deadline);
        if (waited != SocketResult::Ok) {
            m_error = waited == SocketResult::TimedOut ? ETIMEDOUT : m_error;
            return waited;
        }
    }
}

TlsOutcome SmtpSocket::Handshake(Clock::time_point deadline, std::string& reason) {
    for (;;) {
        ERR_clear_error();
        errno = 0;
        int result = 0;
        {
            const ScopedNoSigpipe noSigpipe;
            result = SSL_connect(m_ssl);
        }
        if (result == 1)
            return TlsOutcome::Encrypted;
        const int error = SSL_get_error(m_ssl, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            m_error = EPROTO;
            // Asked first, because a refused certificate also shows up as a general handshake
            // error, and the caller gets an outcome of its own for it.
            const long verify = SSL_get_verify_result(m_ssl);
            if (verify != X509_V_OK) {
                reason = X509_verify_cert_error_string(verify);
                return TlsOutcome::CertificateRefused;
            }
            reason = OpenSslErrorText();
            if (reason.empty())
                reason = "the server ended the connection";
            return TlsOutcome::Failed;
        }
        // The handshake goes both ways, so the wait follows the direction OpenSSL asked for; the
        // deadline covers all the rounds together.
        const SocketResult waited =
            WaitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
        if (waited != SocketResult::Ok) {
            reason = waited == SocketResult::TimedOut  ? "the handshake timed out"
                     : waited == SocketResult::Stopped ? "stopped"
                                                       : "the connection failed";
            return TlsOutcome::Failed;
        }
    }
}

TlsOutcome SmtpSocket::StartTls(const std::string& host, std::chrono::milliseconds timeout,
                                std::string& reason) {
    // Call it once per connection: the context is kept in the member until Close, also when the
    // handshake fails.
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context || SSL_CTX_set_default_verify_paths(m_context) != 1 ||
        SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION) != 1) {
        reason = "the TLS library cannot be set up: " + OpenSslErrorText();
        return TlsOutcome::Failed;
    }
    // As a client OpenSSL would otherwise complete the handshake even with a certificate that
    // fails the check.
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    // Partial writes let SSL_write report progress piece by piece, which the stall time in Send
    // relies on. The moving buffer allows a repeated write from another address than the first
    // attempt.
    SSL_CTX_set_mode(m_context,
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    m_ssl = SSL_new(m_context);
    // A name is checked against the certificate and also sent to the server, which may choose its
    // certificate by it. An address is only checked, since that extension carries host names.
    const bool named = !IsNumericAddress(host);
    const bool prepared =
        m_ssl && SSL_set_fd(m_ssl, m_fd) == 1 &&
        (named ? SSL_set1_host(m_ssl, host.c_str()) == 1 &&
                     SSL_set_tlsext_host_name(m_ssl, host.c_str()) == 1
               : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.c_str()) == 1);
    if (!prepared) {
        reason = "the TLS connection cannot be prepared: " + OpenSslErrorText();
        SSL_free(m_ssl);
        m_ssl = nullptr;
        return TlsOutcome::Failed;
    }
    const TlsOutcome outcome = Handshake(Clock::now() + timeout, reason);
    // With m_ssl back to null IsEncrypted() is false; the descriptor stays open, and ending the
    // connection is left to the caller.
    if (outcome != TlsOutcome::Encrypted) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    return outcome;
}

// Can be called repeatedly, as each part is reset once released. m_error stays, so Error() still
// tells the reason afterwards.
void SmtpSocket::Close() {
    if (m_ssl) {
        const ScopedNoSigpipe noSigpipe;
        // Sends the closing notice while the descriptor is still open and does not wait for the
        // peer's answer.
        SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        m_ssl = nullptr;
        ERR_clear_error();
    }
    if (m_context) {
        SSL_CTX_free(m_context);
        m_context = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
