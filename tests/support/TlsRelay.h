#pragma once
// An https front for the loopback HTTP server: it takes TLS connections on a loopback address
// with a certificate of tests/support/TestCertificates and relays each one, decrypted, to the
// HttpTestServer's port, so every reply of that server can also be fetched over https.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

class TlsRelay {
public:
    // Listens at once on bindAddress (a 127.x.y.z address) with a port chosen by the system;
    // throws std::runtime_error when it cannot.
    TlsRelay(uint16_t backendPort, const std::string& certFile, const std::string& keyFile,
             const std::string& bindAddress = "127.0.0.1");
    ~TlsRelay();
    TlsRelay(const TlsRelay&) = delete;
    TlsRelay& operator=(const TlsRelay&) = delete;

    // "https://<bindAddress>:<port>"
    std::string BaseUrl() const;
    std::string Url(const std::string& path) const { return BaseUrl() + path; }

private:
    void AcceptLoop();
    void Relay(int clientFd);

    uint16_t m_backendPort;
    std::string m_bindAddress;
    ssl_ctx_st* m_context = nullptr;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_relays;
    std::thread m_acceptThread;
};
