/*
 * Plays the server side of an SMTP dialogue on one thread, one connection at a time. Serve accepts
 * a client and Session turns each line into a step, records it and sends the scripted or default
 * reply. Received bytes go both to a pending buffer, which the parser uses up, and to the full
 * record. A non-null m_ssl switches reading and writing to TLS. The mutex guards the script and
 * the records that tests read, while the TLS session, the pending bytes and the last reply are
 * used by the serving thread alone.
 */
#include "support/ScriptedSmtpPeer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string Upper(const std::string& text) {
    std::string upper = text;
    // The unsigned char parameter matters: toupper is undefined for negative values other than
    // EOF, which bytes above 127 could give.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

ScriptedSmtpPeer::ScriptedSmtpPeer(const TestCertificates& certificates, Certificate certificate) {
    m_context = SSL_CTX_new(TLS_server_method());
    const bool trusted = certificate == Certificate::Trusted;
    const std::string& cert =
        trusted ? certificates.serverCertFile : certificates.untrustedCertFile;
    const std::string& key = trusted ? certificates.serverKeyFile : certificates.untrustedKeyFile;
    if (!m_context ||
        SSL_CTX_use_certificate_file(m_context, cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_context, key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("scripted SMTP peer: the certificate cannot be loaded");
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind lets the system choose a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listenFd, 4) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("scripted SMTP peer: cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // Started last, when the context, the listening socket and the port are ready for it.
    m_thread = std::thread([this] { Serve(); });
}

ScriptedSmtpPeer::~ScriptedSmtpPeer() {
    // Set before the descriptor is read, while Serve publishes the descriptor before it checks the
    // flag. Whichever comes first, one side shuts the connection down and a blocked read ends.
    m_stop = true;
    const int connection = m_connectionFd.load();
    if (connection >= 0)
        ::shutdown(connection, SHUT_RDWR);
    m_thread.join();
    ::close(m_listenFd);
    SSL_CTX_free(m_context);
}

std::string ScriptedSmtpPeer::Address() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

// A scripted reply is not used up: it answers the step each time it occurs, until another call
// replaces it.
void ScriptedSmtpPeer::SetReply(SmtpStep step, PeerReply reply) {
    const std::lock_guard lock(m_mutex);
    m_replies[step] = std::move(reply);
}

std::string ScriptedSmtpPeer::Received() const {
    const std::lock_guard lock(m_mutex);
    return m_received;
}

size_t ScriptedSmtpPeer::TlsStart() const {
    const std::lock_guard lock(m_mutex);
    return m_tlsStart;
}

std::vector<SmtpStep> ScriptedSmtpPeer::Steps() const {
    const std::lock_guard lock(m_mutex);
    return m_steps;
}

std::string ScriptedSmtpPeer::MessageData() const {
    const std::lock_guard lock(m_mutex);
    return m_message;
}

// The flag is never reset, so once one connection has ended, later calls return true at once.
bool ScriptedSmtpPeer::WaitForSessionEnd(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    return m_sessionEnded.wait_for(lock, bound, [this] { return m_ended; });
}

std::string ScriptedSmtpPeer::DefaultReply(SmtpStep step, bool offerStartTls) {
    switch (step) {
    case SmtpStep::Greeting:
        return "220 peer.test ESMTP ready\r\n";
    case SmtpStep::Ehlo:
        // A hyphen after the code announces a further line and a space marks the last one, so the
        // final line of each list has to keep its space.
        return offerStartTls ? "250-peer.test greets you\r\n250-8BITMIME\r\n250-STARTTLS\r\n"
                               "250 SIZE 52428800\r\n"
                             : "250-peer.test greets you\r\n250-8BITMIME\r\n250 AUTH LOGIN\r\n";
    case SmtpStep::StartTls:
        return "220 2.0.0 Ready to start TLS\r\n";
    case SmtpStep::EhloInTls:
        return "250-peer.test greets you\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME\r\n";
    case SmtpStep::Auth:
        return "334 VXNlcm5hbWU6\r\n";
    case SmtpStep::User:
        return "334 UGFzc3dvcmQ6\r\n";
    case SmtpStep::Password:
        return "235 2.7.0 Authentication successful\r\n";
    case SmtpStep::Mail:
    case SmtpStep::Rcpt:
        return "250 2.1.0 Ok\r\n";
    case SmtpStep::Data:
        return "354 End data with <CR><LF>.<CR><LF>\r\n";
    case SmtpStep::End:
        return "250 2.0.0 Ok: queued\r\n";
    case SmtpStep::Quit:
        return "221 2.0.0 Bye\r\n";
    case SmtpStep::Other:
        break;
    }
    return "502 5.5.2 Command not recognised\r\n";
}

void ScriptedSmtpPeer::Serve() {
    while (!m_stop) {
        pollfd entry{m_listenFd, POLLIN, 0};
        // The short time-out lets the loop notice the stop flag when no client connects.
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Without Nagle's delay, small reply pieces go out as they are written instead of waiting
        // for acknowledgements.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        m_connectionFd = fd;
        if (m_stop)
            ::shutdown(fd, SHUT_RDWR);
        Session();
        // Withdrawn before the close, so the destructor does not pick up a descriptor that is
        // already closed.
        m_connectionFd = -1;
        if (m_ssl) {
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
        ::close(fd);
        // Unread bytes of this client must not be taken as commands of the next one.
        m_pending.clear();
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_sessionEnded.notify_all();
    }
}

void ScriptedSmtpPeer::Record(SmtpStep step) {
    const std::lock_guard lock(m_mutex);
    m_steps.push_back(step);
}

// Command words match in either case and come before the login state. Other lines depend on the
// previous step: after AUTH the next is User, the one after that Password, and a third would be
// Other.
SmtpStep ScriptedSmtpPeer::Classify(const std::string& line, SmtpStep previous) const {
    const std::string upper = Upper(line);
    if (StartsWith(upper, "EHLO") || StartsWith(upper, "HELO"))
        return m_ssl ? SmtpStep::EhloInTls : SmtpStep::Ehlo;
    if (StartsWith(upper, "STARTTLS"))
        return SmtpStep::StartTls;
    if (StartsWith(upper, "AUTH"))
        return SmtpStep::Auth;
    if (StartsWith(upper, "MAIL"))
        return SmtpStep::Mail;
    if (StartsWith(upper, "RCPT"))
        return SmtpStep::Rcpt;
    if (StartsWith(upper, "DATA"))
        return SmtpStep::Data;
    if (StartsWith(upper, "QUIT"))
        return SmtpStep::Quit;
    if (previous == SmtpStep::Auth)
        return SmtpStep::User;
    if (previous == SmtpStep::User)
        return SmtpStep::Password;
    return SmtpStep::Other;
}

void ScriptedSmtpPeer::Session() {
    Record(SmtpStep::Greeting);
    if (!SendReply(SmtpStep::Greeting))
        return;
    SmtpStep previous = SmtpStep::Greeting;
    std::string line;
    while (!m_stop && ReadLine(line)) {
        const SmtpStep step = Classify(line, previous);
        previous = step;
        Record(step);
        // False covers a failed send, a requested stop and a scripted close alike.
        if (!SendReply(step) || step == SmtpStep::Quit)
            return;
        if (step == SmtpStep::StartTls && StartsWith(m_lastReply, "220 ") && !m_ssl)
            return; // the handshake failed
        // Only a 354 reply makes the following bytes a message. After another code, such as a
        // scripted 550, the loop goes on reading commands.
        if (step == SmtpStep::Data && StartsWith(m_lastReply, "354 ")) {
            if (m_stopReadingAfterData) {
                // The socket stays open but unread, so the client's sending fills the buffers and
                // stalls. The loop only watches for the stop flag.
                while (!m_stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return;
            }
            if (!ReadMessage())
                return;
            Record(SmtpStep::End);
            if (!SendReply(SmtpStep::End))
                return;
        }
    }
}

// The result says whether the session goes on, so a silent reply counts as true.
bool ScriptedSmtpPeer::SendReply(SmtpStep step) {
    PeerReply reply;
    bool scripted = false;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_replies.find(step);
        if (found != m_replies.end()) {
            reply = found->second;
            scripted = true;
        }
    }
    // Decided by the script entry, not by its pieces: a scripted reply without pieces sends
    // nothing rather than the default.
    if (!scripted)
        reply.pieces = {DefaultReply(step, m_offerStartTls)};
    // Only the first piece is kept for checking the code. A reply split inside it, as "35" and "4
    // Go", does not count as a 354.
    m_lastReply = reply.silent || reply.pieces.empty() ? std::string() : reply.pieces.front();
    if (reply.silent)
        return true;
    for (size_t i = 0; i < reply.pieces.size(); ++i) {
        // The gap falls between pieces only: three pieces with a gap of 100 ms take about 200 ms.
        if (i > 0)
            std::this_thread::sleep_for(reply.gap);
        if (m_stop || !SendBytes(reply.pieces[i]))
            return false;
    }
    if (reply.close)
        return false;
    // A failed handshake leaves the session without TLS, which ends it.
    if (step == SmtpStep::StartTls && !reply.pieces.empty() &&
        StartsWith(reply.pieces.front(), "220 "))
        StartServerTls();
    return true;
}

bool ScriptedSmtpPeer::SendBytes(const std::string& bytes) {
    if (m_ssl)
        return SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the client into an error instead of a SIGPIPE that would end the test process.
        const ssize_t n =
            ::send(m_connectionFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool ScriptedSmtpPeer::StartServerTls() {
    // Plain bytes that arrived behind the STARTTLS line are dropped, so they cannot pass for
    // commands sent inside TLS.
    m_pending.clear();
    m_ssl = SSL_new(m_context);
    SSL_set_fd(m_ssl, m_connectionFd);
    {
        const std::lock_guard lock(m_mutex);
        // Handshake bytes go through OpenSSL and not into the record. After 60 plain bytes the
        // mark is 60, the index of the first decrypted byte.
        m_tlsStart = m_received.size();
    }
    if (SSL_accept(m_ssl) == 1)
        return true;
    // OpenSSL keeps errors in a queue per thread; emptied here so that they do not linger into a
    // later session.
    ERR_clear_error();
    SSL_free(m_ssl);
    m_ssl = nullptr;
    return false;
}

bool ScriptedSmtpPeer::ReadMore() {
    char buffer[16384];
    const int n = m_ssl ? SSL_read(m_ssl, buffer, sizeof buffer)
                        : static_cast<int>(::recv(m_connectionFd, buffer, sizeof buffer, 0));
    // Covers the client's close, an error and the shutdown made by the destructor.
    if (n <= 0) {
        ERR_clear_error();
        return false;
    }
    m_pending.append(buffer, static_cast<size_t>(n));
    const std::lock_guard lock(m_mutex);
    m_received.append(buffer, static_cast<size_t>(n));
    return true;
}

// Returns the line without its CR LF. One read may bring several lines, and the rest stays pending
// for the next call. An unfinished line at the end of the connection is not returned, though
// Received still has its bytes.
bool ScriptedSmtpPeer::ReadLine(std::string& line) {
    size_t end;
    while ((end = m_pending.find("\r\n")) == std::string::npos)
        if (!ReadMore())
            return false;
    line = m_pending.substr(0, end);
    m_pending.erase(0, end + 2);
    return true;
}

bool ScriptedSmtpPeer::ReadMessage() {
    // The terminator may follow the header directly when the message is empty.
    const std::string terminator = "\r\n.\r\n";
    size_t searched = 0;
    size_t end;
    while ((end = m_pending.find(terminator, searched)) == std::string::npos) {
        // The terminator may be split between two reads, so the search steps back by its length:
        // with 100 bytes pending it resumes at 95, while a split terminator begins at 96 or later.
        searched = m_pending.size() < terminator.size() ? 0 : m_pending.size() - terminator.size();
        if (!ReadMore())
            return false;
    }
    const std::lock_guard lock(m_mutex);
    // Kept as it came, with the terminator and any doubled leading dots. Bytes behind it, such as
    // an early QUIT, stay pending for ReadLine.
    m_message = m_pending.substr(0, end + terminator.size());
    m_pending.erase(0, end + terminator.size());
    return true;
}
