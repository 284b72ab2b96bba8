#pragma once
// The one owner of the instrument link, g_SerialPort. A job leases the link for its whole run;
// while one job holds it, another waits (honouring its own stop request) or is refused. The
// session is also the one place that opens g_SerialPort at an instrument's port: it closes what
// was open, opens the port exclusively, configures 8N1 at the baud and empties both queues, so
// that bytes from before the open are never taken for answers.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

class LinkSession;

// Holds the link until it is released or destroyed. Moves, never copies.
class LinkLease {
public:
    LinkLease() = default;
    LinkLease(LinkLease&& other) noexcept;
    LinkLease& operator=(LinkLease&& other) noexcept;
    LinkLease(const LinkLease&) = delete;
    LinkLease& operator=(const LinkLease&) = delete;
    ~LinkLease();

    bool IsHeld() const { return m_session != nullptr; }
    explicit operator bool() const { return IsHeld(); }
    void Release();

private:
    friend class LinkSession;
    explicit LinkLease(LinkSession* session) : m_session(session) {}

    LinkSession* m_session = nullptr;
};

// The baud rate the link configures for a record's baud: 9600, 19200, 115200 and 230400 as they
// are, anything else (including -1 before a detection) 115200.
int LinkBaudRate(int recordBaud);

class LinkSession {
public:
    static LinkSession& Instance();

    // Waits until no other job holds the link; an empty lease when the stop is requested first.
    LinkLease Acquire(const std::string& holder, std::stop_token stop);
    // An empty lease at once when another job holds the link.
    LinkLease TryAcquire(const std::string& holder);
    // The description of the job that holds the link; empty while it is free.
    std::string Holder() const;
    // How many jobs wait in Acquire for the link.
    int Waiting() const;

    // Opens g_SerialPort at the port and baud (closing it first when open), configures 8N1 and
    // empties both queues. Gives the first failing result code; when the open fails the port
    // stays closed.
    int32_t Open(const std::string& port, int baud);
    // Open at the instrument record's port and LinkBaudRate of the record's baud.
    int32_t OpenAtRecord();
    // OpenAtRecord unless g_SerialPort is already open (0 then).
    int32_t OpenAtRecordWhenClosed();
    // Opens the port again unless g_SerialPort is open (0 then): the port the last Open could not
    // open when that is how the job left it (so nothing falls back to another port), else the
    // record's port (OpenAtRecord).
    int32_t ReopenWhenClosed();
    // The port the last Open could not open, until the next Open or Close; empty otherwise.
    std::string RefusedPort() const;
    // Closes g_SerialPort when open.
    void Close();

    // A receive that ended early may leave the instrument sending the rest of its file on the
    // open port: the next command on that port first waits for a quiet line.
    void MarkLineMaySend();
    // Before a command: when a receive on g_SerialPort's port ended early, waits for a quiet line
    // within the timing table's bound, and names an instrument still sending then. A stop keeps
    // the mark for the next command.
    void AwaitQuietLineWhenMarked();

    // For tests of the paths that follow a refused open: the next `count` calls of Open close
    // the port and give `result` without touching the device.
    void FailNextOpens(int count, int32_t result);

private:
    friend class LinkLease;
    LinkSession() = default;
    void Release();
    std::optional<int32_t> TakeFailedOpen();

    mutable std::mutex m_mutex;
    std::condition_variable_any m_released;
    std::string m_holder;
    bool m_held = false;
    int m_waiting = 0;
    std::string m_refusedPort;
    int m_opensToFail = 0;
    int32_t m_failedOpenResult = 0;
    std::string m_maySendPort; // the port of a receive that ended early; empty when none
};
