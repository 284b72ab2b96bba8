#pragma once
// An instrument on a pseudo-terminal that takes image lines at the pace of a real serial line:
// every byte costs 10 bit times in each direction, and each line is answered at once with XOFF,
// ACK and XON once its carriage return has "arrived". A pseudo-terminal itself has no baud rate.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class PacedInstrument {
public:
    explicit PacedInstrument(int baud);
    ~PacedInstrument();
    PacedInstrument(const PacedInstrument&) = delete;
    PacedInstrument& operator=(const PacedInstrument&) = delete;

    bool IsRunning() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    uint64_t Lines() const { return m_lines; }
    uint64_t BadRecords() const { return m_badRecords; }
    // Bytes on the wire in both directions, handshake bytes included.
    uint64_t WireBytes() const { return m_wireBytes; }

private:
    void Run();
    void TakeLine(const std::string& line);

    int m_baud;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_lines{0};
    std::atomic<uint64_t> m_badRecords{0};
    std::atomic<uint64_t> m_wireBytes{0};
    std::thread m_thread;
};
