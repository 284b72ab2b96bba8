#pragma once
// The FTP resource server on loopback for tests: tests/support/ftp_server.py run by a Python
// interpreter that imports pyftpdlib, serving three model accounts below a root folder. Ready
// once it accepts a connection; stopped when the object goes.
#include <string>

class FtpTestServer {
public:
    // writeLimit: bytes per second of downloads, 0 for no limit.
    FtpTestServer(const std::string& root, int writeLimit = 0);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    // False when no interpreter with pyftpdlib was found or the server did not come up.
    bool IsRunning() const { return m_port > 0; }
    // "127.0.0.1:<port>".
    std::string Address() const;
    void Stop();

    // The interpreter that imports pyftpdlib; empty when there is none.
    static std::string Interpreter();

private:
    int m_pid = -1;
    int m_port = 0;
};
