#include "PacedPlanInstrument.h"

#include "update/BlockFraming.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <span>

namespace {

constexpr char kXon = 0x11;
constexpr size_t kBlockBytes = 51;
constexpr size_t kBlockData = 50;
constexpr auto kIdleXonEvery = std::chrono::milliseconds(10);

} // namespace

PacedPlanInstrument::PacedPlanInstrument(int baud)
    : m_baud(baud), m_byteTime(10'000'000'000LL / baud) {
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

PacedPlanInstrument::~PacedPlanInstrument() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slave >= 0)
        close(m_slave);
    if (m_master >= 0)
        close(m_master);
}

// The reply leaves once the last byte has arrived and the reply's own three bytes have gone.
void PacedPlanInstrument::Reply(bool ack, Clock::time_point lastByteArrived) {
    const char reply[] = {0x13, ack ? char{0x06} : char{0x15}, kXon};
    std::this_thread::sleep_until(lastByteArrived + 3 * m_byteTime);
    (void)!write(m_master, reply, sizeof reply);
    m_wireBytes += sizeof reply;
    m_lastReply = Clock::now();
}

void PacedPlanInstrument::TakeLine() {
    // "*FL", 8 hexadecimal digits of length, 2 of block size, folder code, name.
    if (m_input.rfind("*FL", 0) != 0 || m_input.size() < 15) {
        m_input.clear();
        return;
    }
    m_bytesLeft = std::stoull(m_input.substr(3, 8), nullptr, 16);
    m_blocksLeft = (m_bytesLeft + kBlockData - 1) / kBlockData;
    if (m_planEnded)
        m_gapNs += (m_lineStart - m_lastReply).count();
    m_planEnded = false;
    m_input.clear();
}

bool PacedPlanInstrument::TakeBlock() {
    const size_t data = std::min<uint64_t>(m_bytesLeft, kBlockData);
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_input.data());
    const bool good = BlockChecksum(std::span<const uint8_t>(bytes, data)) == bytes[data];
    m_input.clear();
    if (!good) {
        // The host gives the plan up at a NAK: the next bytes are a line again.
        ++m_badBlocks;
        m_blocksLeft = 0;
        return false;
    }
    m_bytesLeft -= data;
    if (--m_blocksLeft == 0) {
        ++m_plansComplete;
        m_planEnded = true;
    }
    return true;
}

void PacedPlanInstrument::TakeByte(char byte, Clock::time_point arrived) {
    if (m_input.empty())
        m_lineStart = arrived;
    m_input.push_back(byte);
    if (m_blocksLeft > 0) {
        if (m_input.size() == kBlockBytes)
            Reply(TakeBlock(), arrived);
        return;
    }
    if (byte == '\r') {
        m_input.pop_back();
        TakeLine();
        Reply(true, arrived);
    }
}

void PacedPlanInstrument::Run() {
    // Wake up on time: the default timer slack would lengthen every simulated byte.
    prctl(PR_SET_TIMERSLACK, 1UL);
    Clock::time_point wireFree = Clock::now();
    Clock::time_point lastTraffic = wireFree;
    char buffer[4096];
    while (!m_stop) {
        pollfd poller{m_master, POLLIN, 0};
        const auto idle = Clock::now() - lastTraffic;
        const int waitMs =
            idle >= kIdleXonEvery
                ? 0
                : static_cast<int>(
                      std::chrono::ceil<std::chrono::milliseconds>(kIdleXonEvery - idle).count());
        if (poll(&poller, 1, waitMs) <= 0 || !(poller.revents & POLLIN)) {
            // Ready for the next line or block: the host waits for this after opening the port.
            if (m_input.empty() && Clock::now() - lastTraffic >= kIdleXonEvery) {
                (void)!write(m_master, &kXon, 1);
                ++m_idleXons;
                lastTraffic = Clock::now();
            }
            continue;
        }
        const ssize_t count = read(m_master, buffer, sizeof buffer);
        if (count <= 0)
            continue;
        const Clock::time_point readAt = Clock::now();
        for (ssize_t i = 0; i < count; ++i) {
            // Each byte arrives one byte time after the previous one, never before it was sent.
            wireFree = std::max(wireFree, readAt) + m_byteTime;
            ++m_wireBytes;
            TakeByte(buffer[i], wireFree);
            wireFree = std::max(wireFree, m_lastReply);
        }
        lastTraffic = Clock::now();
    }
}
