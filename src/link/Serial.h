#pragma once
// One serial port on POSIX termios. Its operations give fixed numeric result codes, which callers
// compare and the day log shows.
//
// Port names are device paths ("/dev/ttyUSB0"); a bare name ("ttyUSB0") is looked up in /dev.
// The port always runs raw (cfmakeraw, CLOCAL|CREAD) and never with IXON/IXOFF unless a caller
// asks for software handshake: XON and XOFF are protocol bytes on the instrument link.
// "Overlapped" here only means that reads, writes and event waits may carry a finite time-out of
// their own; there are no caller-owned overlapped records (no caller ever used one).
//
// Result codes (every operation returns one and keeps it as the last error):
//   0          success (a read that timed out with nothing is a success with a count of 0)
//   1          ERROR_INVALID_FUNCTION: finite time-out on a port opened without overlapped I/O
//   2          ERROR_FILE_NOT_FOUND: no such device
//   5          ERROR_ACCESS_DENIED: no permission to open the device (user not in `dialout`)
//   6          ERROR_INVALID_HANDLE: the port is closed
//   32         ERROR_SHARING_VIOLATION: another handle or program holds the port
//   87         ERROR_INVALID_PARAMETER: a setting the device refuses or does not keep
//   123        ERROR_INVALID_NAME: empty or unusable port name
//   1167       ERROR_DEVICE_NOT_CONNECTED: hang-up (the device was unplugged / cable pulled)
//   1247       ERROR_ALREADY_INITIALIZED: Open on an open port
//   995        ERROR_OPERATION_ABORTED: the job on this thread was asked to stop during a read or
//              an event wait (a read keeps the bytes that came before)
//   1460       ERROR_TIMEOUT: a caller's finite time-out ran out (overlapped port only)
//   31         ERROR_GEN_FAILURE: any other system error
//   E_INVALIDARG (0x80070057): read time-out mode or handshake mode out of range
#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>

namespace SerialResult {
inline constexpr int32_t Success = 0;
inline constexpr int32_t InvalidFunction = 1;
inline constexpr int32_t FileNotFound = 2;
inline constexpr int32_t AccessDenied = 5;
inline constexpr int32_t InvalidHandle = 6;
inline constexpr int32_t GenFailure = 31;
inline constexpr int32_t SharingViolation = 32;
inline constexpr int32_t InvalidParameter = 87;
inline constexpr int32_t InvalidName = 123;
inline constexpr int32_t OperationAborted = 995;
inline constexpr int32_t DeviceNotConnected = 1167;
inline constexpr int32_t AlreadyInitialized = 1247;
inline constexpr int32_t Timeout = 1460;
inline constexpr int32_t InvalidArg = static_cast<int32_t>(0x80070057u);
} // namespace SerialResult

// CSerial::ProbePort results.
namespace PortProbe {
inline constexpr int Available = 0;
inline constexpr int NoSuchPort = 1;
inline constexpr int InUse = 2;
inline constexpr int Unavailable = -1; // no permission, or any other error
} // namespace PortProbe

// Event bits of SetEventMask / WaitForEvent, combined into masks by the callers.
inline constexpr uint32_t EV_RXCHAR = 0x0001;
inline constexpr uint32_t EV_RXFLAG = 0x0002;
inline constexpr uint32_t EV_BREAK = 0x0040;
inline constexpr uint32_t EV_ERR = 0x0080;

// "Wait for ever": the time-out every caller passes, so the read time-out mode alone bounds a read.
inline constexpr uint32_t SERIAL_INFINITE = 0xFFFFFFFFu;

// Parity codes: 0 none, 1 odd, 2 even, 3 mark, 4 space. Stop bits: 0 one, 1 one and a half, 2 two.
// Handshake modes: 0 none, 1 hardware (RTS/CTS), 2 software (XON/XOFF by the driver).

// The waits of the six read time-out modes. Modes 3 and 4 take g_nXonTimeoutMs and
// g_nAckTimeoutMs (AppFlags.h) at the moment SetReadTimeoutMode is called. The link timing
// table installs a scaled-down copy for tests; the defaults are the real values.
struct SerialReadTimings {
    uint32_t mode0PerByteMs = 100;
    uint32_t mode0ConstantMs = 50;
    uint32_t mode1PerByteMs = 60000;
    uint32_t mode1ConstantMs = 30000;
    uint32_t mode2FirstByteMs = 5000;
    uint32_t mode5FirstByteMs = 15000;
    // Reads and event waits look at the stop request of the job on their thread this often.
    uint32_t stopCheckMs = 100;
};
void SetSerialReadTimings(const SerialReadTimings& timings);
SerialReadTimings GetSerialReadTimings();
// The waits of modes 3 and 4 as they stand now: g_nXonTimeoutMs and g_nAckTimeoutMs, or the
// defaults of the settings (3 s and 15 s) while those are not set (0), before ReadLinkTimeouts.
uint32_t XonTimeoutInForceMs();
uint32_t AckTimeoutInForceMs();

// Builds the line settings into a termios record: raw, CLOCAL|CREAD, no software flow
// control, the given baud and framing (mark/space parity through CMSPAR). Returns false for a
// baud, byte size, parity or stop-bit code it cannot express.
bool ApplyLineSettings(termios& settings, int baudRate, int byteSize, int parity, int stopBits);

class CSerial {
public:
    CSerial() = default;
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;
    virtual ~CSerial();

    // Opens the device exclusively (TIOCEXCL and flock), raw, with read time-out mode 0 and
    // event mask 0xC1. Queue sizes have nothing to set here: the kernel sizes tty buffers.
    // "Overlapped" allows finite time-outs on Read, Write and WaitForEvent. A refusal for lack
    // of rights (5) or because the port is held (32) also writes a day-log line the user can act
    // on.
    virtual int32_t Open(const std::string& portName, uint32_t inQueue = 0, uint32_t outQueue = 0,
                         bool overlapped = false);
    // Restores the settings the device had before Open, releases the lock and closes. 0 also
    // when already closed.
    virtual int32_t Close();
    // Writes the settings and reads them back. A pseudo-terminal has no line framing and keeps
    // only 8 data bits without parity, so there only the baud and stop bits must read back. The
    // handshake mode in force (SetHandshake) stays as it is.
    virtual int32_t Configure(int baudRate, int byteSize = 8, int parity = 0, int stopBits = 0);
    // termios has no event character: it is kept in the object.
    virtual int32_t SetEventCharacter(char character, bool adjustMask = true);
    virtual int32_t SetEventMask(uint32_t mask);
    // Waits until input is waiting (reported as EV_RXCHAR, or EV_RXFLAG when the mask holds only
    // that: the event character cannot be seen without reading it). Break and line errors are
    // not detected. A hang-up returns 1167.
    virtual int32_t WaitForEvent(uint32_t timeoutMs = SERIAL_INFINITE);
    virtual int32_t SetHandshake(int mode);
    virtual int32_t SetReadTimeoutMode(int mode);
    virtual int GetBaudRate();
    virtual int GetByteSize();
    virtual int GetParity();
    virtual int GetStopBits();
    virtual int GetHandshake();
    virtual uint32_t GetEventMask();
    virtual char GetEventCharacter();
    uint32_t GetLastEvent() const { return m_nLastEvent; }
    virtual int32_t WriteText(const char* text, uint32_t* written = nullptr,
                              uint32_t timeoutMs = SERIAL_INFINITE);
    // Writes every byte (or until a finite time-out ends it: 1460 with the count so far).
    virtual int32_t Write(const void* data, uint32_t count, uint32_t* written = nullptr,
                          uint32_t timeoutMs = SERIAL_INFINITE);
    // Reads up to count bytes as the read time-out mode says. A hang-up returns 1167 with the
    // bytes that came before it.
    virtual int32_t Read(void* buffer, uint32_t count, uint32_t* read = nullptr,
                         uint32_t timeoutMs = SERIAL_INFINITE);

    // Opens and closes the port at once: 0 free, 1 no such port, 2 in use, -1 no permission
    // or another error (no permission also writes a day-log line naming the dialout group).
    static int ProbePort(const std::string& portName);

    // Discards both directions' pending bytes (pending operations are not aborted).
    int32_t Purge();
    bool IsOpen() const { return m_fd >= 0; }
    // Whether the open port has hung up (unplugged, its device gone); false when closed.
    bool IsHungUp() const;
    int32_t GetLastError() const { return m_nLastError; }
    const std::string& GetPortPath() const { return m_strPath; }

private:
    struct ReadLimits {
        uint32_t perByteMs = 0;
        uint32_t constantMs = 0;
        bool returnOnFirstByte = false;
    };

    int32_t Store(int32_t result) { return m_nLastError = result; }
    int32_t CheckPort(uint32_t timeoutMs) const;
    int32_t ReadSettings(termios& settings) const;
    int32_t WriteSettings(const termios& settings) const;
    int32_t ReleaseDevice();
    size_t PendingInput() const;

    int32_t m_nLastError = 0;
    int m_fd = -1;
    uint32_t m_nLastEvent = 0;
    uint32_t m_nEventMask = 0;
    bool m_bOverlapped = false;
    char m_cEventChar = 0;
    bool m_bIsPseudoTerminal = false;
    ReadLimits m_readLimits;
    termios m_savedSettings{};
    std::string m_strPath;
};

// The process-wide port of the instrument link.
extern CSerial g_SerialPort;

// Kept for callers written against queue sizes: Linux has no settable tty queue, and a read
// of up to the queue size takes whatever the kernel buffered.
void SetupGlobalPortQueues(uint32_t queueSize);
// Discards both buffers of g_SerialPort: 6 when closed, else 0 or the error.
int32_t PurgeGlobalPort();
