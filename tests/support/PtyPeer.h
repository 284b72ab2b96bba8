#pragma once
// A plain pseudo-terminal with nothing behind it but a test: it records every byte the host
// writes and sends the bytes the test gives it, as fast as the host takes them or at a byte rate
// (a serial line's pace). The host opens SlavePath() like any serial device.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    // False when no pseudo-terminal could be made.
    bool IsOpen() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Queues bytes to send after those queued before.
    void Send(std::string bytes);
    // From now on at most this many bytes a second (counted from this call); 0 for as fast as the
    // host reads.
    void SetByteRate(int bytesPerSecond);
    // Waits until everything queued has gone into the terminal; false on time-out.
    bool WaitUntilSent(int timeoutMs) const;
    // How often, while paced bytes waited, the peer itself wrote nothing for at least this long
    // (a busy machine may hold its thread): a line the host saw fall quiet there was really quiet.
    size_t PacedPausesOfAtLeast(std::chrono::milliseconds pause) const;

    // Writes bytes at the host's end of the terminal, as a host would: they come in Received()
    // after every byte the host wrote before them. False when they did not all go.
    bool WriteAsHost(const std::string& bytes) const;
    // Everything the host has written, in order.
    std::string Received() const;
    void ClearReceived();
    // Waits until the host has written at least count bytes; false on time-out.
    bool WaitForReceived(size_t count, int timeoutMs) const;
    // The line settings the host has given the terminal (master and slave share them).
    termios HostSettings() const;

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    int PollTimeoutMs() const;
    void SendDue();
    size_t AllowedNow() const;
    void TakeInput();
    void Wake() const;
    size_t Queued() const { return m_queue.size() - m_queueFront; }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_slavePath;
    int m_master = -1;
    int m_slave = -1;
    int m_wakeFd = -1;
    bool m_stopRequested = false;
    std::string m_queue; // sent up to m_queueFront
    size_t m_queueFront = 0;
    std::string m_received;
    int m_byteRate = 0;
    Clock::time_point m_paceStart;
    size_t m_pacedSent = 0;
    Clock::time_point m_lastPacedWrite;
    std::vector<Clock::duration> m_pacedPauses;
    std::thread m_thread;
};
