#pragma once
// An instrument on a pseudo-terminal that takes plan uploads at the pace of a real serial line:
// every byte costs 10 bit times, each "*FL" line and each 51-byte block is answered with XOFF,
// ACK (NAK for a block whose checksum is wrong) and XON once its last byte has "arrived", and an
// idle XON goes out after 10 ms without traffic. A pseudo-terminal itself has no baud rate.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

class PacedPlanInstrument {
public:
    explicit PacedPlanInstrument(int baud);
    ~PacedPlanInstrument();
    PacedPlanInstrument(const PacedPlanInstrument&) = delete;
    PacedPlanInstrument& operator=(const PacedPlanInstrument&) = delete;

    bool IsRunning() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Plans whose every block came with a right checksum.
    uint64_t PlansComplete() const { return m_plansComplete; }
    uint64_t BadBlocks() const { return m_badBlocks; }
    // Bytes of the exchange in both directions (lines, blocks and replies; idle XONs not).
    uint64_t WireBytes() const { return m_wireBytes; }
    uint64_t IdleXons() const { return m_idleXons; }
    // Time from the reply to a plan's last block to the first byte of the next announcement: what
    // the host spends between plans (the temporary file, reopening the port, waiting for XON).
    std::chrono::nanoseconds GapBetweenPlans() const {
        return std::chrono::nanoseconds(m_gapNs.load());
    }

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    void TakeByte(char byte, Clock::time_point arrived);
    void Reply(bool ack, Clock::time_point lastByteArrived);
    void TakeLine();
    bool TakeBlock();

    int m_baud;
    std::chrono::nanoseconds m_byteTime;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::string m_input;
    uint64_t m_blocksLeft = 0;
    uint64_t m_bytesLeft = 0;
    Clock::time_point m_lineStart{};
    Clock::time_point m_lastReply{};
    bool m_planEnded = false;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_plansComplete{0};
    std::atomic<uint64_t> m_badBlocks{0};
    std::atomic<uint64_t> m_wireBytes{0};
    std::atomic<uint64_t> m_idleXons{0};
    std::atomic<int64_t> m_gapNs{0};
    std::thread m_thread;
};
