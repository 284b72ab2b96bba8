/*
 * Ends TLS in the test process and passes the plain bytes to a backend on 127.0.0.1. One thread
 * accepts clients and starts a further thread for each, which does the handshake, connects to the
 * backend and copies bytes both ways. The threads share the stop flag, which their loops check
 * between waits, and the list of open client sockets, guarded by the mutex. The destructor stops
 * accepting before it ends the relays.
 */
#include "support/TlsRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Bounds each poll, and so how long an idle loop takes to notice the stop flag.
constexpr int kPollMs = 50;

sockaddr_in Address(const std::string& ip, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    return address;
}

int ConnectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Address("127.0.0.1", port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// send may take only part of the data, so it repeats from where the last call ended. MSG_NOSIGNAL
// turns a closed peer into an error return instead of SIGPIPE.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

TlsRelay::TlsRelay(uint16_t backendPort, const std::string& certFile, const std::string& keyFile,
                   const std::string& bindAddress)
    : m_backendPort(backendPort), m_bindAddress(bindAddress) {
    m_context = SSL_CTX_new(TLS_server_method());
    if (!m_context ||
        SSL_CTX_use_certificate_file(m_context, certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("TLS relay: certificate or key cannot be used");
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose; getsockname below reads the chosen port back for BaseUrl.
    sockaddr_in address = Address(bindAddress, 0);
    socklen_t length = sizeof address;
    if (m_listenFd < 0 ||
        ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 16) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("TLS relay: cannot listen on " + bindAddress);
    m_port = ntohs(address.sin_port);
    // Started last, so the thread finds the context and the listening socket ready.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

TlsRelay::~TlsRelay() {
    m_stopping = true;
    // Joined first, so that no relay is added to m_relays while the loop below walks it.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    {
        std::lock_guard lock(m_mutex);
        // Shutting the sockets down wakes relays blocked in a handshake or a read. The lock is
        // released before the joins, since each relay takes it once more to leave the list, and
        // joining under it would deadlock.
        for (const int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& relay : m_relays)
        relay.join();
    ::close(m_listenFd);
    SSL_CTX_free(m_context);
}

std::string TlsRelay::BaseUrl() const {
    return "https://" + m_bindAddress + ":" + std::to_string(m_port);
}

void TlsRelay::AcceptLoop() {
    while (!m_stopping) {
        pollfd listening{m_listenFd, POLLIN, 0};
        if (::poll(&listening, 1, kPollMs) <= 0)
            continue;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // Listed before its thread starts, so the destructor can reach the socket and the relay
        // finds it to remove.
        m_open.push_back(client);
        m_relays.emplace_back([this, client] { Relay(client); });
    }
}

// Bytes go both ways until either side closes; a client that refuses the certificate ends the
// handshake and with it the relay.
void TlsRelay::Relay(int clientFd) {
    // A client that drops the connection must not end the test process: OpenSSL writes with
    // write(), so the pipe signal is held back on this thread and the write fails instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    SSL* ssl = SSL_new(m_context);
    SSL_set_fd(ssl, clientFd);
    // The backend is contacted only after a completed handshake; otherwise -1 skips the copy loop.
    const int backend = SSL_accept(ssl) == 1 ? ConnectTo(m_backendPort) : -1;
    char buffer[16384];
    bool open = backend >= 0;
    while (open && !m_stopping) {
        // OpenSSL may already hold decrypted bytes that poll cannot see on the socket, so waiting
        // then could delay data that is ready.
        if (SSL_pending(ssl) == 0) {
            pollfd fds[2] = {{clientFd, POLLIN, 0}, {backend, POLLIN, 0}};
            if (::poll(fds, 2, kPollMs) <= 0)
                continue;
            // A hang-up or error counts as readable, so that recv reports it and the loop ends.
            // After backend data the loop polls again before it reads from the client.
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(backend, buffer, sizeof buffer, 0);
                open = got > 0 && SSL_write(ssl, buffer, static_cast<int>(got)) == got;
                continue;
            }
            if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
        }
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        open = got > 0 && WriteAll(backend, buffer, static_cast<size_t>(got));
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
    if (backend >= 0)
        ::close(backend);
    // Removal and close share one lock, so the destructor cannot shut down a descriptor number
    // that was closed and given to another file.
    std::lock_guard lock(m_mutex);
    m_open.erase(std::remove(m_open.begin(), m_open.end(), clientFd), m_open.end());
    ::close(clientFd);
}
