/*
 * Serves scripted HTTP replies on a loopback port, including ones that stall, trickle, break off
 * or never end. One thread accepts connections and gives each its own thread, which reads one
 * request head, records it, picks a reply and sends it. A reply registered for the path wins over
 * the handler, and 404 is the last resort. The mutex guards the replies, the handler, the recorded
 * requests and the list of connections; the stop flag is polled wherever a thread waits for input
 * or pauses.
 */
#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace {

// Bounds how long a thread waiting in poll takes to notice that the server is stopping.
constexpr int kPollMs = 20;
constexpr size_t kFileChunk = 64 * 1024;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

HttpTestRequest ParseRequest(const std::string& head) {
    HttpTestRequest request;
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t firstBlank = requestLine.find(' ');
    const size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    request.method = requestLine.substr(0, firstBlank);
    // In "GET /a?b=1 HTTP/1.1" the blanks are at 3 and 10, so the target has 10 - 3 - 1 = 6
    // characters. Without a second blank the rest of the line is the target and the version stays
    // empty.
    request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    request.version = secondBlank == std::string::npos ? "" : requestLine.substr(secondBlank + 1);
    // The head passed in ends with the line break of its last header, so the loop ends there and
    // not on an empty line.
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    return request;
}

} // namespace

std::string HttpTestRequest::Path() const {
    return target.substr(0, target.find('?'));
}

std::string HttpTestRequest::Query() const {
    const size_t mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

std::string HttpTestRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        // Header names are compared without regard to case; the first match wins, and an absent
        // header looks the same as an empty one.
        if (Lower(key) == Lower(name))
            return value;
    }
    return {};
}

HttpTestReply HttpTestReply::Text(std::string body, int status) {
    HttpTestReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

HttpTestReply HttpTestReply::Status(int status) {
    return Text(std::to_string(status) + " " + Reason(status), status);
}

HttpTestReply HttpTestReply::File(std::string path) {
    HttpTestReply reply;
    reply.file = std::move(path);
    return reply;
}

HttpTestReply HttpTestReply::Redirect(std::string location, int status) {
    HttpTestReply reply = Text({}, status);
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

HttpTestReply HttpTestReply::Silent() {
    HttpTestReply reply;
    reply.silent = true;
    return reply;
}

// Changes the reply in place and returns it, so that settings can be chained. The chunk is the
// size of one piece, the pause the milliseconds between two.
HttpTestReply& HttpTestReply::Throttled(size_t chunk, int pause) {
    chunkBytes = chunk;
    pauseMs = pause;
    return *this;
}

HttpTestReply HttpTestReply::Endless() {
    // This block of 64 KiB is sent over and over, so the reply needs no more memory however long
    // it runs.
    HttpTestReply reply = Text(std::string(64 * 1024, 'x'));
    reply.endless = true;
    return reply;
}

HttpTestReply& HttpTestReply::Announcing(uint64_t length) {
    // Replaces only the length given in the header; the body sent keeps its own size, so the two
    // can be made to disagree.
    announced = length;
    return *this;
}

HttpTestReply& HttpTestReply::CutAfter(uint64_t bytes) {
    cutAfter = bytes;
    return *this;
}

// One accepted client. The serving thread holds a reference to it, so it lives on the heap and
// keeps its address when the list grows or is swapped.
struct HttpTestServer::Connection {
    int fd = -1;
    std::atomic<bool> done{false};
    std::thread thread;
};

HttpTestServer::HttpTestServer() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = LoopbackAddress(0);
    // Port 0 lets the system choose a free one; getsockname then writes the choice back into the
    // same address.
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listenFd, 64) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the test HTTP server cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // Started last, when the socket listens and the port is known.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
    Stop();
}

void HttpTestServer::Stop() {
    // Only the first call does the work, so an explicit Stop followed by the destructor is
    // harmless.
    if (m_stopping.exchange(true))
        return;
    // Joined first: after this no connection can be added to the list that is emptied below.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    ::close(m_listenFd);
    std::vector<std::unique_ptr<Connection>> open;
    {
        std::lock_guard lock(m_mutex);
        // The list is taken out under the lock but joined without it, because a serving thread may
        // still need the mutex to record its request or find its reply.
        open.swap(m_open);
    }
    for (auto& connection : open) {
        // Wakes a send that waits for a reader which will never come.
        ::shutdown(connection->fd, SHUT_RDWR);
        connection->thread.join();
        ::close(connection->fd);
    }
}

std::string HttpTestServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string HttpTestServer::Url(const std::string& path) const {
    return BaseUrl() + path;
}

void HttpTestServer::Serve(const std::string& path, HttpTestReply reply) {
    std::lock_guard lock(m_mutex);
    // A later reply for the same path replaces the earlier one. Paths are matched without the
    // query.
    m_replies[path] = std::move(reply);
}

void HttpTestServer::SetHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::vector<HttpTestRequest> HttpTestServer::Requests() const {
    // Returns a copy, as connection threads may add requests at any moment.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t HttpTestServer::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void HttpTestServer::AcceptLoop() {
    while (!m_stopping) {
        pollfd listening{m_listenFd, POLLIN, 0};
        // A timeout leads back to the loop condition; a plain accept would block and keep Stop
        // waiting for the next client.
        if (::poll(&listening, 1, kPollMs) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        Connection& served = *connection;
        // Held until the new connection is in the list. Its thread may already run, but it waits
        // at this mutex if it gets as far as recording its request.
        std::lock_guard lock(m_mutex);
        // Connections that ended are joined here, so a long-running server does not gather them.
        std::erase_if(m_open, [](const std::unique_ptr<Connection>& old) {
            // Joining under the lock cannot deadlock, since a connection marked done has finished
            // all its work with the mutex.
            if (!old->done)
                return false;
            old->thread.join();
            ::close(old->fd);
            return true;
        });
        connection->thread = std::thread([this, &served] {
            ServeConnection(served);
            // Must stay the last step of the thread: whoever sees it may join at once and then
            // close the socket.
            served.done = true;
        });
        m_open.push_back(std::move(connection));
    }
}

namespace {

// Waits for readable bytes or the end of the connection; false when stopping or on an error.
bool WaitReadable(int fd, const std::atomic<bool>& stopping) {
    while (!stopping) {
        pollfd peer{fd, POLLIN, 0};
        const int ready = ::poll(&peer, 1, kPollMs);
        // Also true when the peer has hung up or the socket failed; the recv that follows tells
        // these apart from data.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // The flag keeps a write to a closed connection from raising SIGPIPE, which would end the
        // whole test process; it returns an error instead.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // The system may take only part of the bytes, so the rest goes into the next round.
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

bool PauseUnlessStopping(int milliseconds, const std::atomic<bool>& stopping) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Sleeps in steps of at most 5 ms, so that a long pause does not hold up Stop.
    while (!stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, 5)));
    return !stopping;
}

// The body of a reply, in the pieces it is sent in.
class BodySource {
public:
    // Keeps a reference to the reply, which must outlive it. A file is opened at its end so that
    // the position gives its size, then rewound. One that cannot be opened counts as empty and
    // yields a reply with length 0.
    explicit BodySource(const HttpTestReply& reply) : m_reply(reply) {
        if (!reply.file.empty()) {
            m_file.open(reply.file, std::ios::binary | std::ios::ate);
            m_size = m_file ? static_cast<uint64_t>(m_file.tellg()) : 0;
            m_file.seekg(0);
        } else {
            m_size = reply.body.size();
        }
    }
    uint64_t Size() const { return m_size; }
    std::string Next(size_t most) {
        // Limited to what is left, so the offset never passes the size and the subtraction cannot
        // wrap.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(most, m_size - m_offset));
        std::string piece;
        if (m_reply.file.empty()) {
            piece = m_reply.body.substr(static_cast<size_t>(m_offset), count);
        } else {
            piece.resize(count);
            m_file.read(piece.data(), static_cast<std::streamsize>(count));
        }
        m_offset += count;
        return piece;
    }

private:
    const HttpTestReply& m_reply;
    std::ifstream m_file;
    uint64_t m_size = 0;
    uint64_t m_offset = 0;
};

// Sends the body again and again; ends when the peer or the server closes.
bool SendEndlessBody(int fd, const HttpTestReply& reply, const std::atomic<bool>& stopping) {
    while (!stopping && SendAll(fd, reply.body)) {
        if (reply.pauseMs > 0 && !PauseUnlessStopping(reply.pauseMs, stopping))
            break;
    }
    // An endless body never completes, so the caller is told that the reply was not finished.
    return false;
}

bool SendReply(int fd, const HttpTestReply& reply, const std::atomic<bool>& stopping) {
    BodySource body(reply);
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                       "\r\nConnection: close\r\n";
    // Without a length the body lasts until the connection closes, which is what an endless reply
    // needs.
    if (!reply.endless)
        head += "Content-Length: " + std::to_string(reply.announced.value_or(body.Size())) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (!SendAll(fd, head + "\r\n"))
        return false;
    if (reply.endless)
        return SendEndlessBody(fd, reply, stopping);
    // The cut shortens what is sent but not the announced length: with 1000 bytes and a cut after
    // 300, the client is promised 1000 and sees the connection end after 300.
    uint64_t left = reply.cutAfter ? std::min(*reply.cutAfter, body.Size()) : body.Size();
    const size_t piece = reply.chunkBytes ? reply.chunkBytes : kFileChunk;
    while (left > 0 && !stopping) {
        const std::string bytes = body.Next(static_cast<size_t>(std::min<uint64_t>(piece, left)));
        if (bytes.empty() || !SendAll(fd, bytes))
            return false;
        left -= bytes.size();
        // Pauses fall between pieces, not after the last: 10000 bytes in pieces of 4096 go out as
        // 4096, 4096 and 1808 with two pauses.
        if (left > 0 && reply.pauseMs > 0 && !PauseUnlessStopping(reply.pauseMs, stopping))
            return false;
    }
    return true;
}

} // namespace

void HttpTestServer::ServeConnection(Connection& connection) {
    std::string head;
    char buffer[4096];
    // The head may arrive in several pieces, so the whole text is searched after each. A client
    // that leaves before the empty line gets no reply and is not recorded.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (!WaitReadable(connection.fd, m_stopping))
            return;
        const ssize_t count = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (count <= 0)
            return;
        head.append(buffer, static_cast<size_t>(count));
    }
    // Adding 2 keeps the line break of the last header and drops the empty line. Bytes behind it,
    // such as a request body, are ignored.
    const HttpTestRequest request = ParseRequest(head.substr(0, head.find("\r\n\r\n") + 2));
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the reply is chosen, so a test that has received its answer finds the
        // request in the list.
        m_requests.push_back(request);
    }
    const HttpTestReply reply = ReplyFor(request);
    if (reply.silent) {
        // Holds the connection open until the client goes or the server stops.
        while (WaitReadable(connection.fd, m_stopping) &&
               ::recv(connection.fd, buffer, sizeof buffer, 0) > 0) {
        }
        return;
    }
    // Tells the client that nothing more comes. The socket itself is closed only at a later accept
    // or in Stop, and a client reading up to the end would wait until then.
    if (SendReply(connection.fd, reply, m_stopping))
        ::shutdown(connection.fd, SHUT_WR);
}

HttpTestReply HttpTestServer::ReplyFor(const HttpTestRequest& request) {
    // The handler is copied and called without the lock, so that it may itself use methods that
    // take the mutex and does not hold up other connections.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_replies.find(request.Path()); found != m_replies.end())
            return found->second;
        handler = m_handler;
    }
    return handler ? handler(request) : HttpTestReply::Status(404);
}

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port bound and then closed is free for the next bind of any process: a test server of a test
// running beside this one may listen there and answer. A socket that stays bound without
// listening keeps the port taken, and connections to it are refused.
uint16_t ClosedLoopbackPort() {
    // Set up once per process and shared by later callers. The descriptor is left open on purpose:
    // closing it would give the port back.
    static const uint16_t port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback port to hold");
        return ntohs(address.sin_port);
    }();
    return port;
}
