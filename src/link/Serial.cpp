/*
 * Drives a serial line through a Linux terminal device: opens and locks it, makes it raw, and
 * reads, writes and waits under deadlines. The descriptor is non-blocking, so Read and Write try
 * the system call first and sleep in PollUntil only when it would block; that sleep is sliced so
 * that a stop of the calling thread's job is noticed. SetReadTimeoutMode copies limits out of the
 * shared timings into the port, and Read goes by that copy until the mode is set again. Open comes
 * first: calls that need the device report InvalidHandle on a closed port.
 */
#include "link/Serial.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/JobStop.h"
#include "core/Settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The port's methods take no lock, so threads that share it have to agree on their order
// elsewhere.
CSerial g_SerialPort;

namespace {

using Clock = std::chrono::steady_clock;
using namespace SerialResult;

constexpr uint32_t kOpenEventMask = EV_RXCHAR | EV_BREAK | EV_ERR;
// Linux gives the major numbers 136 to 143 to the slave ends of pseudo-terminals.
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

// Guards g_timings; readers take a copy under the lock, so they never see a half-replaced set.
std::mutex g_timingsMutex;
SerialReadTimings g_timings;

struct BaudSpeed {
    int baud;
    speed_t speed;
};

// The B constants are codes rather than rates, so both directions go through this table. A rate
// that is not listed is refused by ApplyLineSettings.
constexpr BaudSpeed kBauds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool BaudToSpeed(int baud, speed_t& speed) {
    auto it = std::find_if(std::begin(kBauds), std::end(kBauds),
                           [baud](const BaudSpeed& entry) { return entry.baud == baud; });
    if (it == std::end(kBauds))
        return false;
    speed = it->speed;
    return true;
}

int SpeedToBaud(speed_t speed) {
    auto it = std::find_if(std::begin(kBauds), std::end(kBauds),
                           [speed](const BaudSpeed& entry) { return entry.speed == speed; });
    // 0 stands for a speed that the table does not list.
    return it == std::end(kBauds) ? 0 : it->baud;
}

// CS5 is 0, so the size is checked apart from its flag.
bool IsByteSize(int byteSize) {
    return byteSize >= 5 && byteSize <= 8;
}

tcflag_t ByteSizeFlag(int byteSize) {
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    // Only 8 gets here from ApplyLineSettings, which refuses sizes outside 5 to 8 first.
    default:
        return CS8;
    }
}

int ByteSizeOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

// 1 is odd, 2 even, 3 mark and 4 space. CMSPAR makes the parity bit constant, and PARODD then
// selects mark instead of space.
tcflag_t ParityFlags(int parity) {
    switch (parity) {
    case 1:
        return PARENB | PARODD;
    case 2:
        return PARENB;
    case 3:
        return PARENB | CMSPAR | PARODD;
    case 4:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

int ParityOf(tcflag_t cflag) {
    if (!(cflag & PARENB))
        return 0;
    // Tested before PARODD alone, because odd and mark parity both carry that flag.
    if (cflag & CMSPAR)
        return (cflag & PARODD) ? 3 : 4;
    return (cflag & PARODD) ? 1 : 2;
}

int32_t ResultOfErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return FileNotFound;
    case EACCES:
    case EPERM:
        return AccessDenied;
    // open gives EBUSY for a port that another program holds with TIOCEXCL; flock gives
    // EWOULDBLOCK for a lock held elsewhere.
    case EBUSY:
    case EWOULDBLOCK:
        return SharingViolation;
    case EIO:
        return DeviceNotConnected;
    case EINVAL:
        return InvalidParameter;
    case EBADF:
        return InvalidHandle;
    default:
        return GenFailure;
    }
}

// A device that cannot even be opened for I/O is as good as absent.
int32_t ResultOfOpenErrno(int error) {
    return error == EIO ? FileNotFound : ResultOfErrno(error);
}

// "ttyUSB0" becomes "/dev/ttyUSB0" and "/dev/pts/3" stays as it is. A relative path such as
// "pts/3" gives an empty string, which the callers treat as a bad name.
std::string PortPathOf(const std::string& portName) {
    if (portName.empty())
        return {};
    if (portName.find('/') == std::string::npos)
        return "/dev/" + portName;
    return portName.front() == '/' ? portName : std::string();
}

void LogPermissionDenied(const std::string& path) {
    WriteLog("No permission to open the serial port " + path +
             ": the user must be a member of the dialout group "
             "(sudo usermod -aG dialout $USER, then log in again)");
}

void LogPortInUse(const std::string& path) {
    WriteLog("The serial port " + path +
             " is in use by another program (a modem manager may hold new ttyACM devices)");
}

bool IsPseudoTerminal(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return false;
    unsigned deviceMajor = major(info.st_rdev);
    return deviceMajor >= kFirstPtySlaveMajor && deviceMajor <= kLastPtySlaveMajor;
}

// Opens and locks the device; returns the descriptor or -1 with the result in `result`.
int OpenLocked(const std::string& path, int32_t& result) {
    // O_NOCTTY keeps the port from becoming the controlling terminal, and O_CLOEXEC keeps it out
    // of programs started later. O_NONBLOCK stops open from waiting for a carrier and makes later
    // reads and writes return EAGAIN instead of blocking.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result = ResultOfOpenErrno(errno);
        return -1;
    }
    // The path may name an ordinary file, which would open without complaint; it is reported like
    // a missing port.
    if (!isatty(fd)) {
        ::close(fd);
        result = FileNotFound;
        return -1;
    }
    // The lock is advisory and holds off only programs that also call flock; TIOCEXCL in Open
    // deals with the others.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before the close, which may overwrite it.
        result = errno == EWOULDBLOCK ? SharingViolation : ResultOfErrno(errno);
        ::close(fd);
        return -1;
    }
    result = Success;
    return fd;
}

// With VMIN 1 a non-blocking read of an empty port fails with EAGAIN, so that a read of 0 bytes
// always means a hang-up (with VMIN 0 the two look alike).
void SetNonBlockingReads(termios& settings) {
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
}

int PollMs(Clock::time_point deadline) {
    // Rounded up, so that 0.3 ms left polls for 1 ms instead of ending early. A deadline already
    // passed gives 0, and the upper clamp keeps the value within an int.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1LL << 30));
}

int StopCheckMs() {
    std::lock_guard lock(g_timingsMutex);
    // A slice of 0 would make poll return at once and turn an endless wait into a busy loop.
    return static_cast<int>(std::max<uint32_t>(1, g_timings.stopCheckMs));
}

enum class PollEnd { Ready, TimedOut, Stopped, Failed };

// poll() in slices, so that the stop request of the job on this thread ends the wait within one
// slice. A deadline of nullopt waits for ever.
PollEnd PollUntil(pollfd& entry, std::optional<Clock::time_point> deadline) {
    const int sliceMs = StopCheckMs();
    while (true) {
        if (CurrentJobStopRequested())
            return PollEnd::Stopped;
        // Worked out anew in each round: 250 ms left with slices of 100 ms polls for 100, 100 and
        // about 50 ms.
        const int leftMs = deadline ? PollMs(*deadline) : sliceMs;
        const int ready = ::poll(&entry, 1, std::min(leftMs, sliceMs));
        if (ready > 0)
            return PollEnd::Ready;
        // A signal only interrupts the slice; the next round looks at the stop and the time left
        // again.
        if (ready < 0 && errno != EINTR)
            return PollEnd::Failed;
        // Only a slice that covered all the time left ends the wait; a shorter one was just a look
        // at the stop.
        if (ready == 0 && deadline && leftMs <= sliceMs)
            return PollEnd::TimedOut;
    }
}

// Until the output queue has room; a full queue waits like a read, so the stop ends it too.
int32_t WaitForRoom(pollfd& entry, std::optional<Clock::time_point> deadline) {
    switch (PollUntil(entry, deadline)) {
    case PollEnd::TimedOut:
        return Timeout;
    case PollEnd::Stopped:
        return OperationAborted;
    case PollEnd::Failed:
        return ResultOfErrno(errno);
    case PollEnd::Ready:
        break;
    }
    // poll reports a hang-up or error even though only POLLOUT was asked for, so Ready alone does
    // not mean room.
    return (entry.revents & (POLLHUP | POLLERR)) ? DeviceNotConnected : Success;
}

} // namespace

void SetSerialReadTimings(const SerialReadTimings& timings) {
    std::lock_guard lock(g_timingsMutex);
    g_timings = timings;
}

SerialReadTimings GetSerialReadTimings() {
    std::lock_guard lock(g_timingsMutex);
    return g_timings;
}

// A setting of zero or less falls back to the default, so that an XON wait cannot shrink to
// nothing. The ACK time-out follows the same rule.
uint32_t XonTimeoutInForceMs() {
    const int ms = g_nXonTimeoutMs.load();
    return static_cast<uint32_t>(ms > 0 ? ms : kDefaultXonTimeoutMs);
}

uint32_t AckTimeoutInForceMs() {
    const int ms = g_nAckTimeoutMs.load();
    return static_cast<uint32_t>(ms > 0 ? ms : kDefaultAckTimeoutMs);
}

// All arguments are checked before the first change, so a refusal leaves the caller's settings as
// they were. Stop bits are 0 for one, 1 for one and a half and 2 for two.
bool ApplyLineSettings(termios& settings, int baudRate, int byteSize, int parity, int stopBits) {
    speed_t speed{};
    if (!BaudToSpeed(baudRate, speed) || !IsByteSize(byteSize) || parity < 0 || parity > 4 ||
        stopBits < 0 || stopBits > 2)
        return false;
    // Has to come before the size and parity flags, because cfmakeraw itself sets 8 bits without
    // parity.
    cfmakeraw(&settings);
    // cfmakeraw clears only IXON of these. With software flow control on, the driver would act on
    // XON and XOFF itself instead of passing them to the handshake waits.
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (parity != 0)
        settings.c_iflag |= INPCK;
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    settings.c_cflag |= CLOCAL | CREAD | ByteSizeFlag(byteSize) | ParityFlags(parity);
    // termios has a single flag for 1.5 and 2 stop bits; GetStopBits tells them apart by the byte
    // size.
    if (stopBits != 0)
        settings.c_cflag |= CSTOPB;
    SetNonBlockingReads(settings);
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    return true;
}

CSerial::~CSerial() {
    Close();
}

// The members that mark the port as open are set only after the device is locked and its settings
// are saved, so a failed Open leaves the object closed. The queue sizes are ignored.
int32_t CSerial::Open(const std::string& portName, uint32_t /*inQueue*/, uint32_t /*outQueue*/,
                      bool overlapped) {
    if (IsOpen())
        return Store(AlreadyInitialized);
    std::string path = PortPathOf(portName);
    if (path.empty())
        return Store(InvalidName);
    int32_t result = Success;
    int fd = OpenLocked(path, result);
    if (fd < 0) {
        if (result == AccessDenied)
            LogPermissionDenied(path);
        else if (result == SharingViolation)
            LogPortInUse(path);
        return Store(result);
    }
    termios raw{};
    // Kept for ReleaseDevice, which gives the device back as it was found.
    if (tcgetattr(fd, &m_savedSettings) != 0) {
        result = ResultOfErrno(errno);
        ::close(fd);
        return Store(result);
    }
    // Makes later opens by other programs fail with EBUSY, unless they are privileged.
    ioctl(fd, TIOCEXCL);
    // Starting from the saved settings carries the line speed and hardware flow control over until
    // Configure or SetHandshake changes them.
    raw = m_savedSettings;
    cfmakeraw(&raw);
    raw.c_iflag &= ~(IXON | IXOFF | IXANY);
    raw.c_cflag |= CLOCAL | CREAD;
    SetNonBlockingReads(raw);
    tcsetattr(fd, TCSANOW, &raw);

    m_fd = fd;
    m_strPath = path;
    m_bOverlapped = overlapped;
    m_bIsPseudoTerminal = IsPseudoTerminal(fd);
    // Both setters refuse a closed port, so they have to follow the assignment of m_fd.
    SetEventMask(kOpenEventMask);
    SetReadTimeoutMode(0);
    return Store(Success);
}

int32_t CSerial::ReleaseDevice() {
    // The settings go back and the exclusive mode is lifted while the descriptor still works;
    // closing it then drops the flock as well.
    tcsetattr(m_fd, TCSANOW, &m_savedSettings);
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_bOverlapped = false;
    m_bIsPseudoTerminal = false;
    m_strPath.clear();
    return Success;
}

int32_t CSerial::Close() {
    if (!IsOpen())
        return Store(Success);
    return Store(ReleaseDevice());
}

int32_t CSerial::CheckPort(uint32_t timeoutMs) const {
    if (!IsOpen())
        return InvalidHandle;
    // A port opened without overlapped mode takes no time limit from the caller. Its reads still
    // end by their read mode, but a write then waits for room without a deadline.
    if (!m_bOverlapped && timeoutMs != SERIAL_INFINITE)
        return InvalidFunction;
    return Success;
}

int32_t CSerial::ReadSettings(termios& settings) const {
    return tcgetattr(m_fd, &settings) == 0 ? Success : ResultOfErrno(errno);
}

int32_t CSerial::WriteSettings(const termios& settings) const {
    return tcsetattr(m_fd, TCSANOW, &settings) == 0 ? Success : ResultOfErrno(errno);
}

int32_t CSerial::Configure(int baudRate, int byteSize, int parity, int stopBits) {
    if (!IsOpen())
        return Store(InvalidHandle);
    termios wanted{};
    if (int32_t result = ReadSettings(wanted); result != Success)
        return Store(result);
    // The line settings leave software flow control off; a port that runs with it keeps it.
    const tcflag_t softwareHandshake = wanted.c_iflag & (IXON | IXOFF);
    if (!ApplyLineSettings(wanted, baudRate, byteSize, parity, stopBits))
        return Store(InvalidParameter);
    wanted.c_iflag |= softwareHandshake;
    if (int32_t result = WriteSettings(wanted); result != Success)
        return Store(result);
    // tcsetattr reports success even if the driver took only part of the request, so the settings
    // are read back and compared.
    termios actual{};
    if (int32_t result = ReadSettings(actual); result != Success)
        return Store(result);
    // A pseudo-terminal has no real line and need not keep byte size or parity, so these are
    // compared on other devices only.
    tcflag_t mustMatch = CSTOPB;
    if (!m_bIsPseudoTerminal)
        mustMatch |= CSIZE | PARENB | PARODD | CMSPAR;
    bool kept = cfgetospeed(&actual) == cfgetospeed(&wanted) &&
                (actual.c_cflag & mustMatch) == (wanted.c_cflag & mustMatch) &&
                (actual.c_iflag & (IXON | IXOFF)) == softwareHandshake;
    return Store(kept ? Success : InvalidParameter);
}

int32_t CSerial::SetEventCharacter(char character, bool adjustMask) {
    if (!IsOpen())
        return Store(InvalidHandle);
    if (adjustMask)
        SetEventMask(GetEventMask() | EV_RXFLAG);
    m_cEventChar = character;
    return Store(Success);
}

int32_t CSerial::SetEventMask(uint32_t mask) {
    if (!IsOpen())
        return Store(InvalidHandle);
    m_nEventMask = mask;
    return Store(Success);
}

int32_t CSerial::WaitForEvent(uint32_t timeoutMs) {
    // Cleared first, so that a wait that fails or times out does not leave the previous event
    // behind.
    m_nLastEvent = 0;
    if (int32_t result = CheckPort(timeoutMs); result != Success)
        return Store(result);
    // Of the mask only the two input bits steer the wait. Without them poll is asked for no event,
    // and only a hang-up, a failure, the stop or the deadline ends it.
    const uint32_t inputEvents = m_nEventMask & (EV_RXCHAR | EV_RXFLAG);
    const bool forever = timeoutMs == SERIAL_INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    while (true) {
        pollfd entry{m_fd, static_cast<short>(inputEvents ? POLLIN : 0), 0};
        switch (PollUntil(entry, forever ? std::nullopt : std::optional(deadline))) {
        case PollEnd::Failed:
            return Store(ResultOfErrno(errno));
        case PollEnd::TimedOut:
            return Store(Timeout);
        case PollEnd::Stopped:
            return Store(OperationAborted);
        case PollEnd::Ready:
            break;
        }
        if (entry.revents & POLLNVAL)
            return Store(InvalidHandle);
        // A hung-up terminal also reports POLLIN; only bytes still waiting count as input.
        const bool hungUp = entry.revents & (POLLHUP | POLLERR);
        if (hungUp && PendingInput() == 0)
            return Store(DeviceNotConnected);
        m_nLastEvent = (inputEvents & EV_RXCHAR) ? EV_RXCHAR : EV_RXFLAG;
        return Store(Success);
    }
}

size_t CSerial::PendingInput() const {
    int pending = 0;
    // A failed query counts as no input, so that a dead port is reported as gone rather than as
    // readable.
    return ioctl(m_fd, FIONREAD, &pending) == 0 ? static_cast<size_t>(pending) : 0;
}

// 0 is no flow control, 1 RTS/CTS and 2 XON/XOFF. In mode 2 the driver consumes the XON and XOFF
// bytes it receives, so a wait that reads for them would not see them.
int32_t CSerial::SetHandshake(int mode) {
    if (!IsOpen())
        return Store(InvalidHandle);
    if (mode < 0 || mode > 2)
        return Store(InvalidArg);
    termios settings{};
    if (int32_t result = ReadSettings(settings); result != Success)
        return Store(result);
    // Both kinds are cleared first, so that the new mode replaces the old one instead of adding to
    // it.
    settings.c_cflag &= ~CRTSCTS;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (mode == 1)
        settings.c_cflag |= CRTSCTS;
    if (mode == 2)
        settings.c_iflag |= IXON | IXOFF;
    return Store(WriteSettings(settings));
}

int32_t CSerial::SetReadTimeoutMode(int mode) {
    if (!IsOpen())
        return Store(InvalidHandle);
    if (mode < 0 || mode > 5)
        return Store(InvalidArg);
    // The limits are fixed here: timings installed later, or a changed XON or ACK time-out, count
    // only after the mode is set again.
    const SerialReadTimings timings = GetSerialReadTimings();
    // These modes wait for the first byte only, so the number of bytes requested does not lengthen
    // the limit.
    auto firstByteWithin = [](uint32_t ms) { return ReadLimits{0, ms, true}; };
    switch (mode) {
    case 0:
        m_readLimits = {timings.mode0PerByteMs, timings.mode0ConstantMs, false};
        break;
    case 1:
        m_readLimits = {timings.mode1PerByteMs, timings.mode1ConstantMs, false};
        break;
    case 2:
        m_readLimits = firstByteWithin(timings.mode2FirstByteMs);
        break;
    case 3:
        m_readLimits = firstByteWithin(XonTimeoutInForceMs());
        break;
    case 4:
        m_readLimits = firstByteWithin(AckTimeoutInForceMs());
        break;
    default:
        m_readLimits = firstByteWithin(timings.mode5FirstByteMs);
        break;
    }
    return Store(Success);
}

// Gives -1 when the port is closed or its settings cannot be read, after passing the reason to
// Store; the getters for size, parity, stop bits and handshake do the same.
int CSerial::GetBaudRate() {
    termios settings{};
    if (!IsOpen())
        return Store(InvalidHandle), -1;
    if (int32_t result = Store(ReadSettings(settings)); result != Success)
        return -1;
    return SpeedToBaud(cfgetospeed(&settings));
}

int CSerial::GetByteSize() {
    termios settings{};
    if (!IsOpen())
        return Store(InvalidHandle), -1;
    if (int32_t result = Store(ReadSettings(settings)); result != Success)
        return -1;
    return ByteSizeOf(settings.c_cflag);
}

int CSerial::GetParity() {
    termios settings{};
    if (!IsOpen())
        return Store(InvalidHandle), -1;
    if (int32_t result = Store(ReadSettings(settings)); result != Success)
        return -1;
    // ApplyLineSettings sets INPCK exactly when a parity is chosen; parity flags without it are
    // reported as none.
    return (settings.c_iflag & INPCK) ? ParityOf(settings.c_cflag) : 0;
}

int CSerial::GetStopBits() {
    termios settings{};
    if (!IsOpen())
        return Store(InvalidHandle), -1;
    if (int32_t result = Store(ReadSettings(settings)); result != Success)
        return -1;
    if (!(settings.c_cflag & CSTOPB))
        return 0;
    return (settings.c_cflag & CSIZE) == CS5 ? 1 : 2;
}

int CSerial::GetHandshake() {
    termios settings{};
    if (!IsOpen())
        return Store(InvalidHandle), -1;
    if (int32_t result = Store(ReadSettings(settings)); result != Success)
        return -1;
    if (settings.c_cflag & CRTSCTS)
        return 1;
    // Both directions have to be on, as SetHandshake sets them; one alone is reported as no
    // handshake.
    return (settings.c_iflag & IXON) && (settings.c_iflag & IXOFF) ? 2 : 0;
}

uint32_t CSerial::GetEventMask() {
    if (!IsOpen())
        return Store(InvalidHandle), 0;
    Store(Success);
    return m_nEventMask;
}

char CSerial::GetEventCharacter() {
    if (!IsOpen())
        return Store(InvalidHandle), 0;
    Store(Success);
    return m_cEventChar;
}

int32_t CSerial::WriteText(const char* text, uint32_t* written, uint32_t timeoutMs) {
    // A null text is written as an empty one. The length ends at the first NUL, so data holding
    // zero bytes has to go through Write.
    std::string_view view = text ? text : "";
    return Write(view.data(), static_cast<uint32_t>(view.size()), written, timeoutMs);
}

int32_t CSerial::Write(const void* data, uint32_t count, uint32_t* written, uint32_t timeoutMs) {
    if (written)
        *written = 0;
    if (int32_t result = CheckPort(timeoutMs); result != Success)
        return Store(result);
    const auto* bytes = static_cast<const unsigned char*>(data);
    const bool forever = timeoutMs == SERIAL_INFINITE;
    // One deadline for the whole buffer; partial writes do not extend it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    uint32_t done = 0;
    int32_t result = Success;
    while (done < count && result == Success) {
        ssize_t n = ::write(m_fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            result = ResultOfErrno(errno);
            break;
        }
        // Reached when the driver took nothing: the output queue is full.
        pollfd entry{m_fd, POLLOUT, 0};
        result = WaitForRoom(entry, forever ? std::nullopt : std::optional(deadline));
    }
    // Also set after a time-out or a stop, so the caller can tell how much the driver accepted;
    // those bytes may still be waiting to go out.
    if (written)
        *written = done;
    return Store(result);
}

int32_t CSerial::Read(void* buffer, uint32_t count, uint32_t* read, uint32_t timeoutMs) {
    if (read)
        *read = 0;
    if (int32_t result = CheckPort(timeoutMs); result != Success)
        return Store(result);
    auto* bytes = static_cast<unsigned char*>(buffer);
    const auto start = Clock::now();
    // At 100 ms per byte plus 50 ms, a read of 10 bytes gets 1050 ms in all, counted from the
    // start. The product is 64-bit because 60000 ms times 100000 bytes would overflow 32 bits.
    const uint64_t modeMs =
        m_readLimits.returnOnFirstByte
            ? m_readLimits.constantMs
            : uint64_t{m_readLimits.perByteMs} * count + m_readLimits.constantMs;
    const auto modeDeadline = start + std::chrono::milliseconds(modeMs);
    // Remembers which limit is the nearer one, since they end differently: the caller's gives
    // Timeout, while the mode's gives Success with however many bytes came.
    const bool callerLimited =
        timeoutMs != SERIAL_INFINITE && start + std::chrono::milliseconds(timeoutMs) < modeDeadline;
    const auto deadline =
        callerLimited ? start + std::chrono::milliseconds(timeoutMs) : modeDeadline;
    uint32_t got = 0;
    int32_t result = Success;
    while (got < count) {
        // Read before polling, so bytes already waiting are delivered even when the limit is tiny
        // or the job is stopping.
        ssize_t n = ::read(m_fd, bytes + got, count - got);
        if (n > 0) {
            got += static_cast<uint32_t>(n);
            // One successful call ends such a read, with as many bytes as were waiting, often
            // fewer than count.
            if (m_readLimits.returnOnFirstByte)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // n is tested first because errno says nothing after a read that returned 0.
        if (n == 0 || errno != EAGAIN) {
            result = n == 0 ? DeviceNotConnected : ResultOfErrno(errno);
            break;
        }
        pollfd entry{m_fd, POLLIN, 0};
        const PollEnd end = PollUntil(entry, deadline);
        if (end == PollEnd::TimedOut) {
            result = callerLimited ? Timeout : Success;
            break;
        }
        if (end == PollEnd::Stopped) {
            result = OperationAborted;
            break;
        }
        if (end == PollEnd::Failed) {
            result = ResultOfErrno(errno);
            break;
        }
    }
    // Bytes that came before a time-out, a stop or a failure are still reported.
    if (read)
        *read = got;
    return Store(result);
}

// Tries the same open and lock as Open, then lets go without touching the line settings. A port
// this program holds open itself also counts as in use.
int CSerial::ProbePort(const std::string& portName) {
    std::string path = PortPathOf(portName);
    if (path.empty())
        return PortProbe::NoSuchPort;
    int32_t result = Success;
    int fd = OpenLocked(path, result);
    if (fd >= 0) {
        ::close(fd);
        return PortProbe::Available;
    }
    switch (result) {
    case FileNotFound:
        return PortProbe::NoSuchPort;
    case SharingViolation:
        return PortProbe::InUse;
    case AccessDenied:
        LogPermissionDenied(path);
        return PortProbe::Unavailable;
    default:
        return PortProbe::Unavailable;
    }
}

bool CSerial::IsHungUp() const {
    if (!IsOpen())
        return false;
    // No events are asked for, because poll reports hang-up, error and a bad descriptor
    // regardless; the zero time-out makes this a mere look.
    pollfd entry{m_fd, 0, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL));
}

int32_t CSerial::Purge() {
    if (!IsOpen())
        return Store(InvalidHandle);
    // Drops unread input and also output not yet sent, so a purge right after a write can cut off
    // the command.
    return Store(tcflush(m_fd, TCIOFLUSH) == 0 ? Success : ResultOfErrno(errno));
}

// Does nothing, just as Open ignores its queue sizes.
void SetupGlobalPortQueues(uint32_t /*queueSize*/) {}

int32_t PurgeGlobalPort() {
    return g_SerialPort.Purge();
}
