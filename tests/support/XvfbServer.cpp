#include "support/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A loaded machine may take a while to start the server; it reports ready long before this.
constexpr int kReadyBoundMs = 30000;

// Reads the display number the server writes once it accepts clients; -1 when it never does.
int ReadDisplayNumber(int fd) {
    std::string digits;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kReadyBoundMs) <= 0)
            return -1;
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        digits += c;
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

} // namespace

XvfbServer::XvfbServer(int width, int height) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        m_failure = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    m_pid = ::fork();
    if (m_pid == 0) {
        // The report end stays open across exec under its own number.
        const int fd = ::dup(report[1]);
        const std::string fdText = std::to_string(fd);
        // The server goes with the test, however the test ends, and keeps its output to itself.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(),
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(report[1]);
    if (m_pid > 0)
        m_display = ReadDisplayNumber(report[0]);
    ::close(report[0]);
    if (m_display < 0) {
        m_failure = "Xvfb did not start (is the xvfb package installed?)";
        Stop();
    }
}

XvfbServer::~XvfbServer() {
    Stop();
}

std::string XvfbServer::Display() const {
    return ":" + std::to_string(m_display);
}

void XvfbServer::Stop() {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    m_display = -1;
}
