#include "PacedInstrument.h"

#include "support/SimImageRecords.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kXon = 0x11;
constexpr char kReply[] = {0x13, 0x06, 0x11}; // XOFF, ACK, XON

} // namespace

PacedInstrument::PacedInstrument(int baud) : m_baud(baud) {
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    termios settings{};
    tcgetattr(m_master, &settings);
    cfmakeraw(&settings);
    tcsetattr(m_master, TCSANOW, &settings);
    m_slavePath = name;
    m_thread = std::thread([this] { Run(); });
}

PacedInstrument::~PacedInstrument() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slave >= 0)
        close(m_slave);
    if (m_master >= 0)
        close(m_master);
}

void PacedInstrument::TakeLine(const std::string& line) {
    ++m_lines;
    if (CheckImageLine(line).kind != ImageLineKind::Valid)
        ++m_badRecords;
}

void PacedInstrument::Run() {
    // Wake up on time: the default timer slack would lengthen every simulated line.
    prctl(PR_SET_TIMERSLACK, 1UL);
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / m_baud);
    Clock::time_point wireFree = Clock::now();
    std::string line;
    char buffer[4096];
    while (!m_stop) {
        pollfd poller{m_master, POLLIN, 0};
        if (poll(&poller, 1, 20) <= 0 || !(poller.revents & POLLIN)) {
            // Ready for the first line: say so until it comes (the host purges on opening).
            if (m_lines == 0 && line.empty())
                (void)!write(m_master, &kXon, 1);
            continue;
        }
        ssize_t count = read(m_master, buffer, sizeof buffer);
        if (count <= 0)
            continue;
        Clock::time_point readAt = Clock::now();
        for (ssize_t i = 0; i < count; ++i) {
            // Each byte arrives one byte time after the previous one, never before it was sent.
            wireFree = std::max(wireFree, readAt) + byteTime;
            ++m_wireBytes;
            if (buffer[i] != '\r') {
                line.push_back(buffer[i]);
                continue;
            }
            TakeLine(line);
            line.clear();
            wireFree += 3 * byteTime;
            std::this_thread::sleep_until(wireFree);
            (void)!write(m_master, kReply, sizeof kReply);
            m_wireBytes += sizeof kReply;
        }
    }
}
