#pragma once
// An instrument on a pseudo-terminal that moves resource files at the pace of a real serial line.
// Both directions run at once, each byte costing 10 bit times: a line or block counts as arrived
// one byte time per byte after it was written, and what the instrument sends leaves byte by byte
// on its own clock (in grains of about a millisecond, as a serial adapter delivers them). When
// the host does not read, the instrument waits rather than catching up later.
//
// It answers what the resource roads ask: command lines get XOFF, ACK and XON as soon as their
// carriage return has arrived; "*FL"/"*LR" headers announce blocks, which are checked and
// acknowledged the same way and kept as a file; "*?FI" + code + index answers that entry;
// "*?FL" + code + name sends the file's frame. While idle and read up, it offers XON every 20 ms.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class PacedResourceInstrument {
public:
    explicit PacedResourceInstrument(int baud);
    ~PacedResourceInstrument();
    PacedResourceInstrument(const PacedResourceInstrument&) = delete;
    PacedResourceInstrument& operator=(const PacedResourceInstrument&) = delete;

    bool IsRunning() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Files by folder code and name, in the order they were stored.
    std::string FileContent(const std::string& code, const std::string& name) const;
    // Bytes on the wire in both directions since the last reset, handshakes included.
    uint64_t WireBytes() const { return m_wireBytes; }
    // Where the time between the wire's bytes goes, averaged since the last reset: how late the
    // instrument's thread wrote its replies (the machine's wake-up delay), and how long the host
    // took from the last byte of a reply to the first byte of what followed.
    double MeanLateMs() const;
    double MeanHostTurnMs() const;
    void ResetCounters();
    uint64_t Blocks() const { return m_blocks; }
    uint64_t BadBlocks() const { return m_badBlocks; }

private:
    using Clock = std::chrono::steady_clock;

    struct Outgoing {
        std::string bytes;
        Clock::time_point notBefore;
        size_t sent = 0;
        bool scheduled = false;
        Clock::time_point nextDue; // when the next unsent byte has left the wire
    };

    struct BlockState {
        uint64_t remaining = 0; // data bytes of the file still to come
        uint32_t blockSize = 0;
        std::string code;
        std::string name;
        std::string data;
        std::string block;
    };

    void Run();
    void TakeInput(const char* bytes, size_t count, Clock::time_point readAt);
    void TakeLine(const std::string& line, Clock::time_point at);
    void TakeBlockByte(char byte, Clock::time_point at);
    void StartBlocks(const std::string& line);
    void AnswerEntry(const std::string& line, Clock::time_point at);
    void SendFile(const std::string& line, Clock::time_point at);
    void Queue(std::string bytes, Clock::time_point notBefore);
    void WriteDue(Clock::time_point now);
    Clock::time_point NextWake(Clock::time_point now);
    void OfferIdleXon(Clock::time_point now);

    int m_baud;
    Clock::duration m_byteTime;
    size_t m_grainBytes;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_wireBytes{0};
    std::atomic<uint64_t> m_blocks{0};
    std::atomic<uint64_t> m_badBlocks{0};
    std::atomic<int64_t> m_lateNs{0};
    std::atomic<uint64_t> m_replies{0};
    std::atomic<int64_t> m_hostTurnNs{0};
    std::atomic<uint64_t> m_hostTurns{0};
    bool m_awaitingHost = false;
    Clock::time_point m_lastReplyAt;

    Clock::time_point m_inputFree;  // when the last byte read from the host has arrived
    Clock::time_point m_outputFree; // when the last byte queued for the host has left
    Clock::time_point m_lastActivity;
    bool m_blocked = false; // the host's side is full
    std::string m_line;
    BlockState m_blocksIn;
    std::deque<Outgoing> m_out;

    mutable std::mutex m_filesMutex;
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> m_files;
    std::thread m_thread;
};
