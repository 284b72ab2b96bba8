/*
 * Runs an FTP server script as a child process and finds out where it listens. The constructor
 * looks for a usable interpreter, starts the script with its output on a pipe, reads the port from
 * it and waits until a connection succeeds. A failure on the way leaves the port at 0, which is
 * how callers see that no server runs.
 */
#include "support/FtpTestServer.h"

#include "support/EventBound.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

std::string ScriptPath() {
    return std::string(VELMORA3_SUPPORT_DIR) + "/ftp_server.py";
}

} // namespace

std::string FtpTestServer::Interpreter() {
    // The system's interpreter is tried first, then the one found through PATH.
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c 'import pyftpdlib' >/dev/null 2>&1";
        // The exit status is 0 only if the interpreter starts and the import works.
        if (std::system(probe.c_str()) == 0)
            return candidate;
    }
    return {};
}

FtpTestServer::FtpTestServer(const std::string& root, int writeLimit) {
    const std::string interpreter = Interpreter();
    if (interpreter.empty())
        return;
    int output[2];
    if (::pipe(output) != 0)
        return;
    const std::string limit = std::to_string(writeLimit);
    const std::string script = ScriptPath();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        std::freopen("/dev/null", "w", stderr);
        ::execlp(interpreter.c_str(), interpreter.c_str(), script.c_str(), root.c_str(),
                 limit.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    FILE* reader = ::fdopen(output[0], "r");
    int port = 0;
    // The parent has closed its write end, so a child that dies or cannot start the script causes
    // end of file here and not an endless wait.
    if (reader == nullptr || std::fscanf(reader, "%d", &port) != 1)
        port = 0;
    if (reader != nullptr)
        std::fclose(reader);
    if (port > 0 && AwaitCondition([port] { return Accepts(port); })) {
        m_port = port;
        return;
    }
    // Reached when no port was read or no connection came in time; the child is ended so that it
    // does not outlive the attempt.
    Stop();
}

FtpTestServer::~FtpTestServer() {
    Stop();
}

std::string FtpTestServer::Address() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

void FtpTestServer::Stop() {
    // Covers a child that was never started and a second call.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    // Once waited for, the process id may be reused by the system, so it must not be signalled
    // again.
    m_pid = -1;
    m_port = 0;
}
