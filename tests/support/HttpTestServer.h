#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for tests and the demo update
// server. It runs on its own threads (one per connection), answers one request per connection
// and closes it, and records every request.
//
//   HttpTestServer server;                 // started; stopped and joined when destroyed
//   server.Serve("/servlet/Check", HttpTestReply::Text("NOTAVAILABLE"));
//   server.Serve("/fw.zip", HttpTestReply::File("/tmp/fw.zip").Throttled(4096, 20));
//   server.SetHandler([](const HttpTestRequest& r) { return HttpTestReply::Text(r.Query()); });
//   std::string url = server.Url("/servlet/Check");   // "http://127.0.0.1:<port>/servlet/Check"
//
// Paths are matched without the query; a path without a reply goes to the handler, else 404.
// Handlers run on the connection's thread and must be thread-safe.
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpTestRequest {
    std::string method;
    std::string target; // as sent: path and query
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers; // in order, as sent
    std::string RequestLine() const { return method + " " + target + " " + version; }
    std::string Path() const;  // target before "?"
    std::string Query() const; // target after "?" (empty when none)
    // The first header of that name (any case); empty when absent.
    std::string Header(const std::string& name) const;
};

struct HttpTestReply {
    int status = 200;
    std::string body;
    std::string file; // when set, the body is this file's content, read as it is sent
    std::vector<std::pair<std::string, std::string>> headers;
    // Throttling: the body goes out in pieces of chunkBytes with pauseMs between them.
    size_t chunkBytes = 0;
    int pauseMs = 0;
    // The connection is closed after this many body bytes although Content-Length announced all.
    std::optional<uint64_t> cutAfter;
    // Reads the request and never answers (the connection stays open until the server stops).
    bool silent = false;
    // No Content-Length: the body is sent again and again until the peer closes the connection.
    bool endless = false;
    // The Content-Length announced instead of the body's size (the body is sent as it is).
    std::optional<uint64_t> announced;

    static HttpTestReply Text(std::string body, int status = 200);
    static HttpTestReply Status(int status); // a short body naming the status
    static HttpTestReply File(std::string path);
    static HttpTestReply Redirect(std::string location, int status = 302);
    static HttpTestReply Silent();
    // An endless body of repeated bytes.
    static HttpTestReply Endless();
    HttpTestReply& Throttled(size_t chunk, int pause);
    HttpTestReply& CutAfter(uint64_t bytes);
    HttpTestReply& Announcing(uint64_t length);
};

class HttpTestServer {
public:
    using Handler = std::function<HttpTestReply(const HttpTestRequest&)>;

    // Binds and starts listening at once.
    HttpTestServer();
    // Stop().
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Closes the listening socket and every connection (silent and throttled ones too) and joins
    // every thread. Idempotent.
    void Stop();

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;
    // BaseUrl() + path
    std::string Url(const std::string& path) const;

    // Every later request of that path (without query) gets this reply.
    void Serve(const std::string& path, HttpTestReply reply);
    // For paths without a reply of their own.
    void SetHandler(Handler handler);

    std::vector<HttpTestRequest> Requests() const;
    size_t RequestCount() const;
    // Connections accepted so far (a silent reply's included).
    size_t ConnectionCount() const { return m_connections; }

private:
    struct Connection;

    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<size_t> m_connections{0};
    mutable std::mutex m_mutex;
    std::map<std::string, HttpTestReply> m_replies;
    Handler m_handler;
    std::vector<HttpTestRequest> m_requests;
    std::vector<std::unique_ptr<Connection>> m_open;
    std::thread m_acceptThread;

    void AcceptLoop();
    void ServeConnection(Connection& connection);
    HttpTestReply ReplyFor(const HttpTestRequest& request);
};

// 127.0.0.1 at the port (0: one the system chooses when bound).
sockaddr_in LoopbackAddress(uint16_t port);

// A port on 127.0.0.1 where nothing listens, for refused connections: the process holds it bound
// until it ends, so that no other process can listen there.
uint16_t ClosedLoopbackPort();
