// The serial port against a real pseudo-terminal whose master end the test holds.
#include "link/Serial.h"
#include "core/AppFlags.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "support/EventBound.h"
#include "support/OwnTime.h"
#include "support/PeerTerminal.h"
#include "support/ProcessState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace SerialResult;

// The iterator holds a descriptor of its own while it counts. Two counts both include it, so
// comparing them still shows a leak.
int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Timing checks hold a wait to at least its own length (wall time) and to at most this much beyond
// it (own time: what waiting for a processor adds on a busy machine left out).
constexpr long long kSlackMs = 300;

// How long a wait took, in whole milliseconds.
struct WaitTimes {
    long long wallMs = 0;
    long long ownMs = 0;
};

long long ElapsedMs(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Includes the zero byte, so the result must be handled by its length and not as a C string.
std::string AllByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// A pseudo-terminal: the test writes and reads the master, the port under test opens the slave.
class PseudoTerminal : public PtyPair {
public:
    PseudoTerminal() { EXPECT_TRUE(IsOpen()); }
    // A failed assertion returns from this helper only; the calling test carries on. A short write
    // counts as a failure too, since the tests rely on the whole text being on its way.
    void Write(const std::string& bytes) const {
        ASSERT_EQ(::write(Master(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Reads until `count` bytes have come (or the event bound has passed).
    std::string Read(size_t count) const {
        std::string received;
        const auto end = Clock::now() + std::chrono::milliseconds(kEventBoundMs);
        // Polling in slices of 10 ms lets the loop look at the end time again, so a port that
        // sends nothing gives a short result instead of a hang.
        while (received.size() < count && Clock::now() < end) {
            pollfd entry{Master(), POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0)
                continue;
            char buffer[512];
            // Asks for no more than is still missing, so bytes beyond the count stay queued for
            // the next Read.
            ssize_t got =
                ::read(Master(), buffer, std::min(sizeof buffer, count - received.size()));
            if (got > 0)
                received.append(buffer, static_cast<size_t>(got));
        }
        return received;
    }
};

// Short read time-outs so the waits can be measured quickly, and a day log of its own; the guard
// puts both back because they are process-wide.
class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("velmora3-serial-" + std::to_string(getpid()));
        // Open to all: the permission test writes the log as another user.
        std::filesystem::create_directories(m_folder / "Log");
        std::filesystem::permissions(m_folder, std::filesystem::perms::all);
        std::filesystem::permissions(m_folder / "Log", std::filesystem::perms::all);
        g_strUserFolder = m_folder.string();
        // Modes 0 and 1 wait count x per-byte time + constant; modes 2 and 5 have a single wait
        // for the first byte. Modes 3 and 4 take theirs from the two globals set below, XON for 3
        // and ACK for 4. A test that changes a value must do so before it sets the mode or opens
        // the port.
        SerialReadTimings timings;
        timings.mode0PerByteMs = 40;
        timings.mode0ConstantMs = 30;
        timings.mode1PerByteMs = 60;
        timings.mode1ConstantMs = 50;
        timings.mode2FirstByteMs = 200;
        timings.mode5FirstByteMs = 260;
        SetSerialReadTimings(timings);
        g_nXonTimeoutMs = 150;
        g_nAckTimeoutMs = 110;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Gives an empty string when no log has been written yet, so a search in it fails as a normal
    // expectation.
    std::string DayLog() const {
        std::ifstream file(m_folder / "Log" / "Day.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Overlapped by default because reads, writes and event waits with a limit of their own are
    // refused on a port opened without it.
    void OpenPort(bool overlapped = true) {
        ASSERT_EQ(port.Open(terminal.SlavePath(), 0, 0, overlapped), Success);
        ASSERT_EQ(port.Configure(115200, 8, 0, 0), Success);
    }

    // A mode's time-out running out is no error: Read gives Success with a count of 0. The count
    // starts at 99 so that the 0 is known to come from Read.
    WaitTimes TimedEmptyRead(uint32_t count) {
        std::string buffer(count, '\0');
        uint32_t got = 99;
        const OwnTimer timer;
        EXPECT_EQ(port.Read(buffer.data(), count, &got), Success);
        const WaitTimes times{static_cast<long long>(timer.Wall().count()),
                              static_cast<long long>(timer.Own().count())};
        EXPECT_EQ(got, 0u);
        return times;
    }

    // The empty read waits its mode's time-out.
    void ExpectEmptyReadWaits(uint32_t count, long long expectedMs) {
        const WaitTimes times = TimedEmptyRead(count);
        // For an expected 70 ms this accepts a wall time from 68 ms up and an own time of at most
        // 370 ms. A busy machine can stretch the wall time, so that has no upper limit here.
        EXPECT_GE(times.wallMs, expectedMs - 2);
        EXPECT_LE(times.ownMs, expectedMs + kSlackMs);
    }

    // First, so that the timings and the folder are put back after the port has gone.
    const ProcessStateGuard m_state;
    // Declared before the port and so destroyed after it: the terminal outlives the port that uses
    // its slave end.
    PseudoTerminal terminal;
    CSerial port;

private:
    std::filesystem::path m_folder;
};

TEST(SerialClosedTest, EveryOperationOnAClosedPortGivesInvalidHandle) {
    CSerial port;
    char buffer[4] = {};
    // A value other than 0, so that the checks below can tell a cleared count from an untouched
    // one. It is set to 7 again before each of them because the table's calls have used it.
    uint32_t count = 7;
    const std::vector<std::pair<const char*, std::function<int32_t()>>> operations = {
        {"Configure", [&] { return port.Configure(115200, 8, 0, 0); }},
        {"SetEventCharacter", [&] { return port.SetEventCharacter('\r', true); }},
        {"SetEventMask", [&] { return port.SetEventMask(EV_RXCHAR); }},
        {"WaitForEvent", [&] { return port.WaitForEvent(); }},
        {"SetHandshake", [&] { return port.SetHandshake(0); }},
        {"SetReadTimeoutMode", [&] { return port.SetReadTimeoutMode(0); }},
        {"WriteText", [&] { return port.WriteText("*", &count); }},
        {"Write", [&] { return port.Write(buffer, 1, &count); }},
        {"Read", [&] { return port.Read(buffer, 1, &count); }},
        {"Purge", [&] { return port.Purge(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_EQ(operation(), InvalidHandle);
        EXPECT_EQ(port.GetLastError(), InvalidHandle);
    }
    count = 7;
    port.Read(buffer, 1, &count);
    EXPECT_EQ(count, 0u) << "the out-count is cleared even when nothing can be done";
    count = 7;
    port.Write(buffer, 1, &count);
    EXPECT_EQ(count, 0u);
    // The global port is shared by the whole process; closing it first makes the result
    // independent of the tests that ran before.
    g_SerialPort.Close();
    EXPECT_EQ(PurgeGlobalPort(), InvalidHandle);

    const std::vector<std::pair<const char*, std::function<int()>>> getters = {
        {"GetBaudRate", [&] { return port.GetBaudRate(); }},
        {"GetByteSize", [&] { return port.GetByteSize(); }},
        {"GetParity", [&] { return port.GetParity(); }},
        {"GetStopBits", [&] { return port.GetStopBits(); }},
        {"GetHandshake", [&] { return port.GetHandshake(); }},
    };
    for (const auto& [name, getter] : getters) {
        SCOPED_TRACE(name);
        EXPECT_EQ(getter(), -1);
        EXPECT_EQ(port.GetLastError(), InvalidHandle);
    }
    // Unlike the getters above, these two give 0 and not -1. As 0 might also be a real mask or
    // character, the last error is what tells a closed port.
    EXPECT_EQ(port.GetEventMask(), 0u);
    EXPECT_EQ(port.GetLastError(), InvalidHandle);
    EXPECT_EQ(port.GetEventCharacter(), 0);
    EXPECT_EQ(port.GetLastError(), InvalidHandle);
    // Closing a port that is not open succeeds, and may be repeated.
    EXPECT_EQ(port.Close(), Success);
    EXPECT_EQ(port.Close(), Success);
}

TEST_F(SerialTest, OpenOnAnOpenPortIsRefusedAndLeavesItWorking) {
    OpenPort();
    EXPECT_EQ(port.Open(terminal.SlavePath(), 0, 0, true), AlreadyInitialized);
    EXPECT_EQ(port.GetLastError(), AlreadyInitialized);
    // The bytes reaching the master show that the refused Open neither closed nor replaced the
    // descriptor in use.
    EXPECT_EQ(port.WriteText("*\r"), Success);
    EXPECT_EQ(terminal.Read(2), "*\r");
}

TEST_F(SerialTest, OpenSetsModeZeroAndTheDefaultEventMask) {
    OpenPort();
    EXPECT_EQ(port.GetEventMask(), EV_RXCHAR | EV_BREAK | EV_ERR);
    // No mode has been chosen, so the wait of 1 x 40 + 30 = 70 ms shows that mode 0 is in force.
    ExpectEmptyReadWaits(1, 70);
}

// A path that is empty or not absolute is refused as a name. An absolute one that leads nowhere,
// or to a file that is no terminal, counts as not found.
TEST_F(SerialTest, OpenFailuresLeaveThePortClosed) {
    EXPECT_EQ(port.Open("/dev/velmora3-no-such-port"), FileNotFound);
    EXPECT_EQ(port.Open(""), InvalidName);
    EXPECT_EQ(port.Open("relative/tty"), InvalidName);
    const std::string regularFile = std::filesystem::temp_directory_path() / "velmora3-not-a-tty";
    std::ofstream(regularFile) << "x";
    EXPECT_EQ(port.Open(regularFile), FileNotFound);
    std::filesystem::remove(regularFile);
    EXPECT_FALSE(port.IsOpen());
    // Neither the null buffer nor the count of 0 hides the closed port: the result is still
    // InvalidHandle.
    EXPECT_EQ(port.Read(nullptr, 0), InvalidHandle);
}

TEST_F(SerialTest, AllByteValuesPassBothWaysUnchanged) {
    OpenPort();
    const std::string bytes = AllByteValues();
    terminal.Write(bytes);
    std::string received(bytes.size(), '\0');
    uint32_t got = 0;
    // Mode 0 waits for the full count, here for up to 256 x 40 + 30 = 10270 ms, so the bytes may
    // arrive in several pieces.
    EXPECT_EQ(port.Read(received.data(), static_cast<uint32_t>(received.size()), &got), Success);
    EXPECT_EQ(got, bytes.size());
    EXPECT_EQ(received, bytes);

    uint32_t written = 0;
    EXPECT_EQ(port.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written), Success);
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(terminal.Read(bytes.size()), bytes);
}

TEST_F(SerialTest, ProtocolBytesStayRawEvenAfterAnotherProgramCookedThePort) {
    termios cooked{};
    ASSERT_EQ(tcgetattr(terminal.Slave(), &cooked), 0);
    // With these flags the terminal would swallow XON and XOFF, turn CR into LF on input and LF
    // into CR LF on output, hold input back until a line ends and echo it. Opening and configuring
    // the port must undo that.
    cooked.c_iflag |= IXON | IXOFF | ICRNL;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(terminal.Slave(), TCSANOW, &cooked), 0);
    OpenPort();
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once. The others are CR, XON, XOFF and LF, the bytes a cooked terminal changes or acts
    // on.
    const std::string protocolBytes("\x00\x0D\x11\x13\x0A", 5);
    terminal.Write(protocolBytes);
    char received[5] = {};
    uint32_t got = 0;
    port.Read(received, 5, &got);
    EXPECT_EQ(std::string(received, got), protocolBytes);
    port.Write(protocolBytes.data(), 5);
    EXPECT_EQ(terminal.Read(protocolBytes.size()), protocolBytes)
        << "no echo, no CR/LF translation, no flow control";
}

TEST_F(SerialTest, ReadTimeoutModesWaitAsLongAsTheirTable) {
    OpenPort();
    struct Case {
        int mode;
        uint32_t count;
        long long expectedMs;
    };
    // In modes 2 to 5 the count of 50 plays no part: mode 2 waits 200 ms in total. Modes 3 and 4
    // expect the 150 and 110 ms that SetUp put into the XON and ACK globals.
    const Case cases[] = {
        {0, 1, 70},  // 40 per byte + 30
        {0, 3, 150}, // 3 x 40 + 30
        {1, 1, 110}, // 60 + 50
        {2, 50, 200}, {3, 50, 150}, {4, 50, 110}, {5, 50, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " count " + std::to_string(c.count));
        ASSERT_EQ(port.SetReadTimeoutMode(c.mode), Success);
        ExpectEmptyReadWaits(c.count, c.expectedMs);
    }
}

// A wait must sleep in poll(), not spin: the thread uses well under 5% of the waited time.
TEST_F(SerialTest, WaitingCostsAlmostNoProcessorTime) {
    OpenPort();
    g_nXonTimeoutMs = 400;
    // Must follow the change of the global, since mode 3 takes its time-out at this call.
    ASSERT_EQ(port.SetReadTimeoutMode(3), Success);
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    TimedEmptyRead(1);
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    auto micros = [](const rusage& usage) {
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
               usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    };
    // The limit of 20000 microseconds is 5% of the 400 ms wait. User and system time are added, so
    // a loop of quick system calls would show up as well.
    EXPECT_LT(micros(after) - micros(before), 20000);
}

TEST_F(SerialTest, ModesThreeAndFourKeepTheTimeoutOfTheirCall) {
    OpenPort();
    ASSERT_EQ(port.SetReadTimeoutMode(3), Success);
    g_nXonTimeoutMs = 1000;
    // The global already says 1000, but the port still waits the 150 ms it took over when the mode
    // was set. Setting the same mode again picks up the new value.
    ExpectEmptyReadWaits(1, 150);
    ASSERT_EQ(port.SetReadTimeoutMode(3), Success);
    ExpectEmptyReadWaits(1, 1000);
}

TEST_F(SerialTest, FirstByteModesReturnWithWhatHasArrived) {
    // Waits long enough that returning early cannot be mistaken for a time-out.
    constexpr int kModeWaitMs = 20000;
    // Starts from the table in force so that the other modes keep their short times. It is
    // replaced before the port opens and the modes are set.
    SerialReadTimings timings = GetSerialReadTimings();
    timings.mode2FirstByteMs = timings.mode5FirstByteMs = kModeWaitMs;
    SetSerialReadTimings(timings);
    g_nXonTimeoutMs = g_nAckTimeoutMs = kModeWaitMs;
    OpenPort();
    for (int mode = 2; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(port.SetReadTimeoutMode(mode), Success);
        // The bytes come while the read is already waiting. Nothing between here and the join may
        // leave the loop early: destroying a thread that has not been joined ends the process.
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            terminal.Write("abc");
        });
        char buffer[50];
        uint32_t got = 0;
        const auto start = Clock::now();
        EXPECT_EQ(port.Read(buffer, sizeof buffer, &got), Success);
        const long long elapsed = ElapsedMs(start);
        writer.join();
        EXPECT_EQ(std::string(buffer, got), "abc");
        // Three of the 50 bytes have come and the read must return with them. Half of the 20 s
        // wait leaves ample room for a slow machine and still rules out a time-out.
        EXPECT_LT(elapsed, kModeWaitMs / 2);
    }
}

TEST_F(SerialTest, ModeZeroWaitsForTheWholeCount) {
    SerialReadTimings timings = GetSerialReadTimings();
    // Gives the read 4 x 500 + 30 = 2030 ms, far beyond the pause of 30 ms between the two halves.
    // A read that returned at the first byte would give just "ab".
    timings.mode0PerByteMs = 500;
    SetSerialReadTimings(timings);
    OpenPort();
    std::thread writer([&] {
        terminal.Write("ab");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        terminal.Write("cd");
    });
    char buffer[4];
    uint32_t got = 0;
    EXPECT_EQ(port.Read(buffer, 4, &got), Success);
    writer.join();
    EXPECT_EQ(std::string(buffer, got), "abcd");
}

TEST_F(SerialTest, OutOfRangeModesAreRefusedAndChangeNothing) {
    OpenPort();
    ASSERT_EQ(port.SetReadTimeoutMode(2), Success);
    EXPECT_EQ(port.SetReadTimeoutMode(6), InvalidArg);
    EXPECT_EQ(port.SetReadTimeoutMode(-1), InvalidArg);
    EXPECT_EQ(port.GetLastError(), InvalidArg);
    SCOPED_TRACE("still mode 2");
    // A wait of 200 ms is that of mode 2; a fall back to mode 0 would end after 70 ms.
    ExpectEmptyReadWaits(1, 200);

    ASSERT_EQ(port.SetHandshake(1), Success);
    EXPECT_EQ(port.SetHandshake(3), InvalidArg);
    EXPECT_EQ(port.SetHandshake(-1), InvalidArg);
    EXPECT_EQ(port.GetHandshake(), 1);
}

TEST_F(SerialTest, FiniteWaitsNeedAnOverlappedPort) {
    OpenPort(false);
    char buffer[4] = {'x', 'y', 'z', 'w'};
    uint32_t count = 9;
    // With input ready, the refusal below can only come from the way the port was opened, not from
    // a lack of bytes. The same four bytes must still be there for the last read.
    terminal.Write("data");
    EXPECT_EQ(port.Read(buffer, 4, &count, 100), InvalidFunction);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(port.Write(buffer, 4, &count, 100), InvalidFunction);
    EXPECT_EQ(port.WaitForEvent(100), InvalidFunction);
    // A byte written now comes first: nothing was written before it.
    ASSERT_EQ(port.WriteText("!"), Success);
    EXPECT_EQ(terminal.Read(1), "!") << "nothing was written";
    EXPECT_EQ(port.Read(buffer, 4, &count), Success) << "nothing was read before";
    EXPECT_EQ(std::string(buffer, count), "data");
}

TEST_F(SerialTest, CallerLimitShorterThanTheModeEndsWithTimeout) {
    SerialReadTimings timings = GetSerialReadTimings();
    timings.mode5FirstByteMs = 3000;
    SetSerialReadTimings(timings);
    OpenPort();
    ASSERT_EQ(port.SetReadTimeoutMode(5), Success);
    char buffer[4];
    uint32_t count = 0;
    const OwnTimer timer;
    // The caller's 40 ms run out long before the mode's 3000, and that gives Timeout. When the
    // mode's own time runs out, Read gives Success with no bytes instead.
    EXPECT_EQ(port.Read(buffer, 4, &count, 40), Timeout);
    EXPECT_LT(timer.Own().count(), 1000);
    EXPECT_EQ(port.WaitForEvent(40), Timeout);
}

TEST_F(SerialTest, WaitForEventReportsArrivingInput) {
    OpenPort();
    terminal.Write("x");
    EXPECT_EQ(port.WaitForEvent(kEventBoundMs), Success);
    EXPECT_EQ(port.GetLastEvent(), EV_RXCHAR);
}

// An instrument that takes no bytes fills the output queue; a write then waits for room, and the
// job's stop must end that wait as it ends a read.
TEST_F(SerialTest, AWriteHeldByAFullOutputQueueEndsOnTheStop) {
    OpenPort();
    std::stop_source stop;
    // One mebibyte is far more than a pseudo-terminal queues, so the write cannot finish while
    // nobody reads the master.
    const std::string bytes(1 << 20, 'x');
    // Stands for a write still running; the loops below wait for it to change.
    std::atomic<int32_t> result{-1};
    std::atomic<uint32_t> written{0};
    std::thread writer([&] {
        // Set up inside the writing thread, so the stop applies to the job that runs there.
        const ScopedJobStop current(stop.get_token());
        uint32_t done = 0;
        result = port.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &done);
        written = done;
    });
    // The request may come before the write starts or while it waits for room. Either way the
    // result must be OperationAborted.
    stop.request_stop();
    const auto end = Clock::now() + std::chrono::milliseconds(kEventBoundMs);
    while (result == -1 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Taken before the master is drained, so a write that finishes only because room was made does
    // not pass as one that was stopped.
    const bool ended = result != -1;
    // A write that ignored the stop goes on once the bytes are taken away.
    while (result == -1)
        terminal.Read(bytes.size());
    // After the join the written count is final. It is stored after the result, so seeing a result
    // alone would not be enough to read it.
    writer.join();
    EXPECT_TRUE(ended) << "the write did not end on the stop";
    EXPECT_EQ(result, OperationAborted);
    EXPECT_LT(written, bytes.size());
}

TEST_F(SerialTest, HangUpIsReportedAsUnplugged) {
    SerialReadTimings timings = GetSerialReadTimings();
    timings.mode0PerByteMs = 500;
    SetSerialReadTimings(timings);
    OpenPort();
    // Closing the master end is what a pulled cable looks like to the slave. The read below would
    // otherwise last 4 x 500 + 30 = 2030 ms, so the limit of 1000 tells the two apart.
    terminal.CloseMaster();
    char buffer[4];
    uint32_t count = 5;
    const OwnTimer timer;
    EXPECT_EQ(port.Read(buffer, 4, &count), DeviceNotConnected);
    EXPECT_LT(timer.Own().count(), 1000) << "a hang-up does not wait out the time-out";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(port.WaitForEvent(), DeviceNotConnected);
    EXPECT_EQ(port.WriteText("*\r"), DeviceNotConnected);
    // The port stays open after the hang-up until it is closed, and closing works although the
    // device has gone.
    EXPECT_EQ(port.Close(), Success);
}

TEST_F(SerialTest, ConfigureIsReadBack) {
    OpenPort();
    for (int baud : {9600, 19200, 115200, 230400}) {
        SCOPED_TRACE(baud);
        ASSERT_EQ(port.Configure(baud, 8, 0, 2), Success);
        EXPECT_EQ(port.GetBaudRate(), baud);
        EXPECT_EQ(port.GetByteSize(), 8);
        EXPECT_EQ(port.GetParity(), 0);
        EXPECT_EQ(port.GetStopBits(), 2);
    }
    // There is no termios speed for 12345, so the call is refused and the last rate of the loop
    // above stays.
    EXPECT_EQ(port.Configure(12345, 8, 0, 0), InvalidParameter);
    EXPECT_EQ(port.GetBaudRate(), 230400) << "a refused setting changes nothing";
    for (int mode : {0, 1, 2}) {
        ASSERT_EQ(port.SetHandshake(mode), Success);
        EXPECT_EQ(port.GetHandshake(), mode);
    }
}

TEST_F(SerialTest, ConfigureKeepsTheHandshakeInForce) {
    OpenPort();
    EXPECT_EQ(port.GetHandshake(), 0) << "a fresh port runs without flow control";
    // Ends with 0, so the flags read after the loop are those of a port without flow control. Two
    // rates per mode make sure that a real change of settings does not reset the handshake.
    for (int mode : {2, 1, 0}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(port.SetHandshake(mode), Success);
        for (int baud : {9600, 115200}) {
            ASSERT_EQ(port.Configure(baud, 8, 0, 0), Success);
            EXPECT_EQ(port.GetHandshake(), mode);
        }
    }
    // Read through the test's own slave descriptor: line settings belong to the terminal, not to
    // the descriptor that set them.
    termios settings{};
    ASSERT_EQ(tcgetattr(terminal.Slave(), &settings), 0);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0u) << "XON and XOFF stay bytes of the link";
}

TEST_F(SerialTest, EventCharacterAddsRxFlagToTheMask) {
    OpenPort();
    // With false the character adds nothing to the mask; with true EV_RXFLAG joins the events
    // already there.
    EXPECT_EQ(port.SetEventCharacter('\r', false), Success);
    EXPECT_EQ(port.GetEventMask(), EV_RXCHAR | EV_BREAK | EV_ERR);
    EXPECT_EQ(port.SetEventCharacter('\n', true), Success);
    EXPECT_EQ(port.GetEventCharacter(), '\n');
    EXPECT_EQ(port.GetEventMask(), EV_RXCHAR | EV_RXFLAG | EV_BREAK | EV_ERR);
}

TEST(SerialLineSettingsTest, FramingFlagsForEveryParityAndSize) {
    struct Case {
        int byteSize;
        int parity;
        int stopBits;
        tcflag_t cflags;
        bool parityCheck;
    };
    // Parity 1 is odd and 2 is even. CMSPAR makes the parity bit fixed: with PARODD it is mark
    // (3), without it space (4). Stop bits 1 and 2 both set CSTOPB, which with five data bits
    // stands for one and a half.
    const Case cases[] = {
        {8, 0, 0, CS8, false},
        {7, 1, 0, CS7 | PARENB | PARODD, true},
        {7, 2, 2, CS7 | PARENB | CSTOPB, true},
        {8, 3, 0, CS8 | PARENB | CMSPAR | PARODD, true},
        {8, 4, 0, CS8 | PARENB | CMSPAR, true},
        {5, 0, 1, CS5 | CSTOPB, false},
    };
    const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.byteSize) + "/" + std::to_string(c.parity));
        termios settings{};
        // The settings start out with flags that must go, so the function has to clear as well as
        // set. For 8/0/0, PARENB and CSTOPB left over from here would fail the framing check.
        settings.c_iflag = IXON | IXOFF | ICRNL;
        settings.c_cflag = CRTSCTS | PARENB | CSTOPB;
        ASSERT_TRUE(ApplyLineSettings(settings, 19200, c.byteSize, c.parity, c.stopBits));
        EXPECT_EQ(settings.c_cflag & framing, c.cflags);
        EXPECT_EQ((settings.c_iflag & INPCK) != 0, c.parityCheck);
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
        EXPECT_EQ(settings.c_cflag & CRTSCTS, CRTSCTS) << "handshake is left to SetHandshake";
        EXPECT_EQ(cfgetospeed(&settings), B19200);
    }
    // Each of the four calls has a single bad value, in turn the rate, the byte size, the parity
    // and the stop bits, so no refusal can hide behind another.
    termios settings{};
    EXPECT_FALSE(ApplyLineSettings(settings, 12345, 8, 0, 0));
    EXPECT_FALSE(ApplyLineSettings(settings, 9600, 9, 0, 0));
    EXPECT_FALSE(ApplyLineSettings(settings, 9600, 8, 5, 0));
    EXPECT_FALSE(ApplyLineSettings(settings, 9600, 8, 0, 3));
}

TEST_F(SerialTest, CloseRestoresTheSettingsFoundAtOpen) {
    termios before{};
    ASSERT_EQ(tcgetattr(terminal.Slave(), &before), 0);
    OpenPort();
    // Moves the line away from what was found, so that an unchanged result after Close would mean
    // a restore and not that nothing had been altered.
    ASSERT_EQ(port.Configure(230400, 8, 0, 2), Success);
    ASSERT_EQ(port.Close(), Success);
    termios after{};
    ASSERT_EQ(tcgetattr(terminal.Slave(), &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST_F(SerialTest, PortIsExclusiveAndProbeTellsFreeFromInUse) {
    // Counted with the test's own terminal already open. The final count comes while the second
    // port object still exists, so its refused Open must have given back its descriptor by then.
    const int descriptorsBefore = OpenDescriptorCount();
    EXPECT_EQ(CSerial::ProbePort(terminal.SlavePath()), PortProbe::Available);
    OpenPort();
    CSerial second;
    // Exclusive use holds within one process too: a second port object is refused just as another
    // program would be.
    EXPECT_EQ(second.Open(terminal.SlavePath(), 0, 0, true), SharingViolation);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(CSerial::ProbePort(terminal.SlavePath()), PortProbe::InUse);
    EXPECT_NE(DayLog().find("is in use by another program (a modem manager may hold new ttyACM"),
              std::string::npos);
    port.Close();
    // The probe finds the port free again after Close, so the exclusive hold ends with it.
    EXPECT_EQ(CSerial::ProbePort(terminal.SlavePath()), PortProbe::Available);
    EXPECT_EQ(CSerial::ProbePort("/dev/velmora3-no-such-port"), PortProbe::NoSuchPort);
    EXPECT_EQ(CSerial::ProbePort("velmora3-no-such-port"), PortProbe::NoSuchPort);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "no descriptor left behind";
}

TEST_F(SerialTest, GlobalPortPurgeDiscardsPendingInput) {
    ASSERT_EQ(g_SerialPort.Open(terminal.SlavePath(), 0, 0, true), Success);
    terminal.Write("stale");
    // The purge must not run before the bytes are in, or they would arrive after it and be read
    // below.
    ASSERT_EQ(g_SerialPort.WaitForEvent(2000), Success) << "the bytes have arrived";
    SetupGlobalPortQueues(10240);
    EXPECT_EQ(PurgeGlobalPort(), Success);
    char buffer[8];
    uint32_t got = 0;
    g_SerialPort.Read(buffer, sizeof buffer, &got);
    EXPECT_EQ(got, 0u);
    g_SerialPort.Close();
    EXPECT_EQ(PurgeGlobalPort(), InvalidHandle);
}

// Probe and open results as seen by a user without rights to the device.
std::pair<int, int32_t> ProbeAndOpenWithoutRights(const std::string& path) {
    // Without root the caller's 0000 mode already shuts this process out, so probe and open run
    // here. The braces evaluate from left to right, the probe first.
    if (geteuid() != 0) {
        CSerial port;
        return {CSerial::ProbePort(path), port.Open(path)};
    }
    // Root ignores the file mode and has to give up its rights. That cannot be taken back, so it
    // is done in a child and the test process keeps its own.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(99);
        CSerial port;
        const int probe = CSerial::ProbePort(path);
        const int32_t open = port.Open(path);
        // An exit status carries one small number: the probe plus 1 in the tens, the open result
        // in the ones. A probe of 0 with access denied gives 11, read back as 11 / 10 - 1 = 0 and
        // 11 % 10 = 1. Using _exit keeps the child from running the test program's own clean-up.
        _exit((probe + 1) * 10 + (open == AccessDenied ? 1 : 0));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that was killed or could not drop its rights counts as 99. That decodes to a probe
    // of 8 and GenFailure, so the test fails on the open result.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    return {code / 10 - 1, code % 10 == 1 ? AccessDenied : GenFailure};
}

TEST_F(SerialTest, NoRightsMeansUnavailableWithAHintInTheLog) {
    // Root keeps the device to itself with 0600; anyone else needs 0000 on their own device.
    ASSERT_EQ(chmod(terminal.SlavePath().c_str(), geteuid() == 0 ? 0600 : 0), 0);
    const auto [probe, open] = ProbeAndOpenWithoutRights(terminal.SlavePath());
    EXPECT_EQ(probe, PortProbe::Unavailable);
    EXPECT_EQ(open, AccessDenied);
    // Run as root, these lines were written by the child; the log is a file, so the parent can
    // read them here.
    const std::string log = DayLog();
    EXPECT_NE(log.find("dialout"), std::string::npos) << log;
    EXPECT_NE(log.find("usermod -aG dialout"), std::string::npos) << log;
    EXPECT_NE(log.find(terminal.SlavePath()), std::string::npos) << log;
}

} // namespace
