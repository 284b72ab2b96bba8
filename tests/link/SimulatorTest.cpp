// The instrument simulator seen from a real serial port: its handshake, answers, transfers and
// every fault switch.
#include "core/Folders.h"
#include "link/EquipmentCatalog.h"
#include "link/Serial.h"
#include "support/EventBound.h"
#include "support/InstrumentSimulator.h"
#include "support/SimImageRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char XON = 0x11;
constexpr char XOFF = 0x13;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char CR = 0x0D;

std::string Bytes(std::initializer_list<char> bytes) {
    return std::string(bytes);
}

// The host end of a port: an overlapped port whose reads wait for the bytes they expect, each
// within the event bound, however late a loaded machine delivers them.
class HostPort {
public:
    HostPort(const std::string& path, int baud) {
        EXPECT_EQ(port.Open(path, 0, 0, true), 0) << path;
        EXPECT_EQ(port.Configure(baud), 0);
        port.SetReadTimeoutMode(2);
    }

    void Send(const std::string& bytes) {
        uint32_t written = 0;
        ASSERT_EQ(port.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written), 0);
    }

    // The next `count` bytes (fewer when the port fails).
    std::string Read(size_t count) {
        std::string received;
        const auto end = Clock::now() + std::chrono::milliseconds(kEventBoundMs);
        while (received.size() < count && Clock::now() < end) {
            char buffer[4096];
            uint32_t got = 0;
            const size_t wanted = std::min(sizeof buffer, count - received.size());
            const int32_t result =
                port.Read(buffer, static_cast<uint32_t>(wanted), &got, kReadSliceMs);
            received.append(buffer, got);
            if (result != SerialResult::Success && result != SerialResult::Timeout)
                break;
        }
        return received;
    }

    // The bytes up to and including the first of `lasts`.
    std::string ReadThroughAny(std::string_view lasts) {
        std::string received;
        while (received.empty() || lasts.find(received.back()) == std::string_view::npos) {
            const std::string byte = Read(1);
            if (byte.empty())
                break;
            received += byte;
        }
        return received;
    }
    std::string ReadThrough(char last) { return ReadThroughAny(std::string_view(&last, 1)); }

    // The next handshake: XOFF, what comes between, and the ACK or NAK. Idle XONs before it are
    // dropped: the instrument may say that it is ready at any time while idle.
    std::string Handshake() {
        std::string first = Read(1);
        while (first.size() == 1 && first[0] == XON)
            first = Read(1);
        if (first != Bytes({XOFF}))
            return first;
        return first + ReadThroughAny(Bytes({ACK, NAK}));
    }
    // The next handshake and, after an ACK, the answer through its CR.
    std::string Answer() {
        const std::string handshake = Handshake();
        return handshake.ends_with(ACK) ? handshake + ReadThrough(CR) : handshake;
    }

    // Sends a command line and returns the handshake of its reply.
    std::string Command(const std::string& line) {
        Send(line + CR);
        return Handshake();
    }
    // Sends a query and returns its handshake and answer.
    std::string Query(const std::string& line) {
        Send(line + CR);
        return Answer();
    }

    CSerial port;

    // One read's limit within the event bound.
    static constexpr uint32_t kReadSliceMs = 100;
};

// The host end of a simulator's port.
class SimHost : public HostPort {
public:
    SimHost(const InstrumentSimulator& simulator, int baud)
        : HostPort(simulator.SlavePath(), baud), m_simulator(simulator) {}

    // Everything that waits for the host now.
    std::string ReadWaiting() { return Read(m_simulator.BytesWaitingForHost()); }

private:
    const InstrumentSimulator& m_simulator;
};

// The device node of a path, to tell later whether that very node is still there: tests running
// alongside may soon get a new terminal under the same number, but that is a new node.
struct DeviceNode {
    explicit DeviceNode(const std::string& path) {
        struct stat info {};
        exists = ::stat(path.c_str(), &info) == 0;
        created = info.st_ctim;
    }
    bool SameAs(const DeviceNode& other) const {
        return exists && other.exists && created.tv_sec == other.created.tv_sec &&
               created.tv_nsec == other.created.tv_nsec;
    }
    bool exists = false;
    timespec created{};
};

std::string WithoutXon(std::string text) {
    std::erase(text, XON);
    return text;
}

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(simulator.IsRunning());
        // Idle XONs come once the host has set the instrument's baud, and again only after the
        // event bound: none falls between the bytes of a reply.
        simulator.SetXonIntervalMs(kEventBoundMs);
    }
    // Waits until the instrument has taken a turn that began at least `delay` from now: what it
    // has not sent by then, it held back.
    void LetTheInstrumentTakeATurn(std::chrono::milliseconds delay = {}) {
        ASSERT_TRUE(simulator.WaitForTurnAfter(delay, kEventBoundMs));
    }
    // Sends the line, sees it taken, and nothing but idle XONs sent back though the instrument has
    // had its turn.
    void ExpectTheLineUnanswered(SimHost& host, const std::string& line) {
        host.Send(line + CR);
        ASSERT_TRUE(simulator.WaitForLine(line, 1, kEventBoundMs));
        LetTheInstrumentTakeATurn();
        EXPECT_EQ(WithoutXon(host.ReadWaiting()), "");
    }

    static constexpr std::chrono::milliseconds kFastXonInterval{20};
    InstrumentSimulator simulator{VardexIIProfile()};
};

TEST_F(SimulatorTest, SendsXonWhileIdleOnlyAtItsBaud) {
    simulator.SetXonIntervalMs(kFastXonInterval.count());
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Read(3), Bytes({XON, XON, XON}));

    // At another baud, once what came before has been read, the instrument sends nothing over
    // intervals of its own turns, and takes nothing the host sends.
    ASSERT_EQ(host.port.Configure(9600), 0);
    LetTheInstrumentTakeATurn();
    host.ReadWaiting();
    host.Send(std::string("*?MN") + CR);
    ASSERT_TRUE(simulator.WaitUntilHostOutputTaken(kEventBoundMs));
    LetTheInstrumentTakeATurn(5 * kFastXonInterval);
    EXPECT_EQ(host.ReadWaiting(), "");
    EXPECT_TRUE(simulator.ReceivedLines().empty());
}

TEST_F(SimulatorTest, StaleXonsDoNotPileUpWhileTheHostIsBusy) {
    simulator.SetXonIntervalMs(kFastXonInterval.count());
    SimHost host(simulator, 115200);
    ASSERT_TRUE(simulator.WaitForBytesWaiting(1, kEventBoundMs));
    // The host reads nothing for five intervals of the instrument's turns.
    LetTheInstrumentTakeATurn(5 * kFastXonInterval);
    EXPECT_EQ(host.ReadWaiting(), Bytes({XON}));
}

// As an adapter keeps what the instrument sent before any program opened the port.
TEST_F(SimulatorTest, PiledUpIdleXonsWaitForTheHost) {
    simulator.SetXonIntervalMs(kFastXonInterval.count());
    simulator.SetIdleXonsPileUp(true);
    ASSERT_TRUE(simulator.WaitForBytesWaiting(8, kEventBoundMs));
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Read(8), std::string(8, XON));
    EXPECT_EQ(host.Query("*?MN"), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II" + CR);
}

TEST_F(SimulatorTest, AnswersQueriesWithEchoValueCrXonForBothCommandTypes) {
    struct Case {
        SimProfile profile;
        std::string query;
        std::string answer;
    };
    const Case cases[] = {
        {VardexProfile(), "*?MN", "*?MKALDER-5"},
        {VardexIIProfile(), "*?MN", "*?MNTV-VARDEX-II"},
        {VardexHDProfile(), "*?VR", "*?VR5.04"},
        {VardexIIProfile(), "*?ID", "*?ID20.0FFFC003.1A"},
        {VardexProfile(), "*?PP5700000F", "*?P3031303435313200"},
        {VardexIIProfile(), "*?RD00000009", "*?RD3230303334313700"},
        {VardexIIProfile(), "*?XX", "*?XX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.profileName + " " + c.query);
        simulator.SetProfile(c.profile);
        SimHost host(simulator, c.profile.baud);
        EXPECT_EQ(host.Query(c.query), Bytes({XOFF, ACK}) + c.answer + CR);
        EXPECT_EQ(host.Read(1), Bytes({XON}));
    }
}

TEST_F(SimulatorTest, PlainCommandsGetXoffAckThenXon) {
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Read(1), Bytes({XON}));
    EXPECT_EQ(simulator.ReceivedLines(), std::vector<std::string>{"*"});
}

TEST_F(SimulatorTest, AcceptsBothPasswordCommandsAndRefusesOthers) {
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*8613&"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*27491&"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*1234&"), Bytes({XOFF, NAK}));
    EXPECT_EQ(host.Command("*12345&"), Bytes({XOFF, NAK}));
}

// Lines a user may type in the terminal, cut short or garbled: what the instrument does not
// understand gets NAK, and it goes on answering.
TEST_F(SimulatorTest, LinesItDoesNotUnderstandGetNakAndItAnswersOn) {
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*?FI"), Bytes({XOFF, NAK}));
    EXPECT_EQ(host.Query("*?MN"), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II" + CR);

    const struct {
        const char* line;
        char answer;
    } cases[] = {
        {"*?FI0", NAK},
        {"*?FI06Z", NAK},
        {"*?FI06ZZ", NAK},
        {"*?FI06001", NAK},
        {"*?FI06", ACK},
        {"*?CV0", NAK},
        {"*FD", NAK},
        {"*FD0", NAK},
        {"*LR00", NAK},
        {"*FL0000000Z3205a", NAK},
        {"*SB", NAK},
        {"*SB12", NAK},
        {"*SB99999999999999999999", NAK},
        {"*SB115200x", NAK},
        {"*FR", NAK},
        {"*FR-5", NAK},
        {"*FR12a", NAK},
        {"*", ACK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string reply = simulator.ReplyToLine(c.line);
        EXPECT_EQ(reply.substr(0, 2), Bytes({XOFF, c.answer}));
        if (c.answer == NAK) {
            EXPECT_EQ(WithoutXon(reply), Bytes({XOFF, NAK}));
        }
    }
    EXPECT_EQ(simulator.ReplyToLine("*?MN"), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II" + CR + XON);
}

TEST_F(SimulatorTest, BootModeAnswersOnlyTheNameQuery) {
    simulator.SetProfile(VardexIIBootProfile());
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Query("*?MN"), Bytes({XOFF, ACK}) + "*?MNBOOT-VARDEX-II" + CR);
    EXPECT_EQ(host.Read(1), Bytes({XON}));
    EXPECT_EQ(host.Command("*?VR"), Bytes({XOFF, NAK}));
}

// The instrument runs at the new baud once the XON after its ACK has gone: a line at the old baud
// is not taken, and nothing answers it though the instrument has had its turn.
TEST_F(SimulatorTest, BaudSwitchCommandMovesTheInstrument) {
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*SB230400"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Read(1), Bytes({XON}));
    host.Send(std::string("*?MN") + CR);
    ASSERT_TRUE(simulator.WaitUntilHostOutputTaken(kEventBoundMs));
    LetTheInstrumentTakeATurn();
    EXPECT_EQ(host.ReadWaiting(), "");
    EXPECT_EQ(simulator.ReceivedLines(), std::vector<std::string>{"*SB230400"});
    ASSERT_EQ(host.port.Configure(230400), 0);
    EXPECT_EQ(simulator.HostBaud(), 230400);
    EXPECT_EQ(host.Query("*?MN"), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II" + CR);
}

// Each fault as a query meets it: the handshake and answer, then whether the XON follows (its
// absence seen once the instrument has had its turn).
TEST_F(SimulatorTest, HandshakeFaultSwitches) {
    struct Case {
        const char* fault;
        void (*apply)(InstrumentSimulator&);
        std::string reply;
        bool xonAfter;
    };
    const Case cases[] = {
        {"none", [](InstrumentSimulator&) {}, Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II\r", true},
        {"no XON", [](InstrumentSimulator& s) { s.SetNoXon(true); },
         Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II\r", false},
        {"NAK", [](InstrumentSimulator& s) { s.SetNak(true); }, Bytes({XOFF, NAK}), true},
        {"junk", [](InstrumentSimulator& s) { s.SetJunkBeforeAck("ab"); },
         Bytes({XOFF, 'a', 'b', ACK}) + "*?MNTV-VARDEX-II\r", true},
        {"oversize", [](InstrumentSimulator& s) { s.SetOversizeAnswer(60); },
         Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II" + std::string(60, 'Z') + "\r", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        InstrumentSimulator faulty(VardexIIProfile());
        faulty.SetXonIntervalMs(kEventBoundMs);
        c.apply(faulty);
        SimHost host(faulty, 115200);
        EXPECT_EQ(host.Query("*?MN"), c.reply);
        if (c.xonAfter) {
            EXPECT_EQ(host.Read(1), Bytes({XON}));
        } else {
            ASSERT_TRUE(faulty.WaitForTurnAfter({}, kEventBoundMs));
            EXPECT_EQ(host.ReadWaiting(), "");
        }
        EXPECT_EQ(faulty.ReceivedLines(), std::vector<std::string>{"*?MN"});
    }
}

// The line is taken and nothing answers it, though the instrument has had its turn; the next line
// after the fault is cleared is answered as the first thing the host gets.
TEST_F(SimulatorTest, NoXoffLeavesLinesUnanswered) {
    SimHost host(simulator, 115200);
    simulator.SetNoXoff(true);
    ExpectTheLineUnanswered(host, "*?MN");
    simulator.SetNoXoff(false);
    EXPECT_EQ(host.Query("*?VR"), Bytes({XOFF, ACK}) + "*?VR3.10" + CR);
}

TEST_F(SimulatorTest, NoXonMeansSilenceWhileIdle) {
    simulator.SetXonIntervalMs(kFastXonInterval.count());
    simulator.SetNoXon(true);
    SimHost host(simulator, 115200);
    LetTheInstrumentTakeATurn(5 * kFastXonInterval);
    EXPECT_EQ(host.ReadWaiting(), "");
}

TEST_F(SimulatorTest, NakAtLineRefusesOnlyThatLine) {
    SimHost host(simulator, 115200);
    simulator.SetNakAtLine(2);
    EXPECT_EQ(host.Command("*A"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*B"), Bytes({XOFF, NAK}));
    EXPECT_EQ(host.Command("*C"), Bytes({XOFF, ACK}));
}

TEST_F(SimulatorTest, RefusedLineGetsNakEveryTime) {
    SimHost host(simulator, 115200);
    simulator.SetRefusedLine("*?ID");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(host.Command("*?ID"), Bytes({XOFF, NAK}));
        EXPECT_EQ(host.Query("*?VR"), Bytes({XOFF, ACK}) + "*?VR3.10" + CR);
    }
    simulator.SetRefusedLine("");
    EXPECT_EQ(host.Query("*?ID"), Bytes({XOFF, ACK}) + "*?ID20.0FFFC003.1A" + CR);
}

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The answer comes after the handshake, as late after the line as the instrument is told.
TEST_F(SimulatorTest, LateAnswerComesAfterTheHandshake) {
    simulator.SetAnswerDelayMs(600);
    SimHost host(simulator, 115200);
    const auto sent = Clock::now();
    EXPECT_EQ(host.Command("*?MN"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.ReadThrough(CR), "*?MNTV-VARDEX-II\r");
    EXPECT_EQ(host.Read(1), Bytes({XON}));
    EXPECT_GE(Since(sent), std::chrono::milliseconds(600));
}

// While stalled the instrument takes the line and sends nothing, though it has had its turn; once
// released, the reply comes.
TEST_F(SimulatorTest, StallHoldsOutputUntilReleased) {
    SimHost host(simulator, 115200);
    simulator.SetStalled(true);
    ExpectTheLineUnanswered(host, "*?MN");
    simulator.SetStalled(false);
    EXPECT_EQ(host.Answer(), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II\r");
}

// A line that begins as told stalls the instrument before its reply, once.
TEST_F(SimulatorTest, StallAtLineHoldsThatLinesReply) {
    SimHost host(simulator, 115200);
    simulator.SetStallAtLine("*?V");
    EXPECT_EQ(host.Query("*?MN"), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II\r");
    ExpectTheLineUnanswered(host, "*?VR");
    simulator.SetStalled(false);
    EXPECT_EQ(host.Answer(), Bytes({XOFF, ACK}) + "*?VR3.10\r");
    EXPECT_EQ(host.Query("*?VR"), Bytes({XOFF, ACK}) + "*?VR3.10\r");
}

std::string ExpectedFrame(const std::string& header, const std::string& content,
                          const std::string& trailer) {
    char length[9];
    snprintf(length, sizeof length, "%08X", static_cast<unsigned>(content.size() + 4));
    return header + length + content + trailer;
}

TEST_F(SimulatorTest, SendsFileFramesForFileRequests) {
    const std::string content("ab\0\r\x11\n", 6);
    simulator.AddInstrumentFile("05", "logo.bmp", content);
    SimHost host(simulator, 115200);
    // Sum of the content bytes: 0x61 + 0x62 + 0x0D + 0x11 + 0x0A = 0xEB.
    for (const char* header : {"*FL", "*CV"}) {
        SCOPED_TRACE(header);
        const std::string frame = ExpectedFrame(header, content, "00EB");
        EXPECT_EQ(host.Command(std::string("*?") + (header + 1) + "05logo.bmp"),
                  Bytes({XOFF, ACK}));
        EXPECT_EQ(host.Read(frame.size()), frame);
    }
    EXPECT_EQ(host.Command("*?FL05other.bmp"), Bytes({XOFF, NAK}));
}

// Each piece of the frame comes a gap after the one before.
TEST_F(SimulatorTest, SplitFrameArrivesInItsPieces) {
    simulator.AddInstrumentFile("01", "a.txt", "0123456789");
    simulator.SetFrameSplit({5, 12}, 600);
    SimHost host(simulator, 115200);
    const auto sent = Clock::now();
    EXPECT_EQ(host.Command("*?FL01a.txt"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Read(5), "*FL00");
    const std::string second = host.Read(1);
    EXPECT_GE(Since(sent), std::chrono::milliseconds(600));
    EXPECT_EQ(second + host.Read(6), "00000E0");
    const std::string third = host.Read(1);
    EXPECT_GE(Since(sent), std::chrono::milliseconds(1200));
    EXPECT_EQ(third + host.Read(12), "123456789020D");
}

TEST_F(SimulatorTest, LoneXonRunArrivesOneByteAtATime) {
    simulator.AddInstrumentFile("01", "a.txt", "0123456789");
    // A gap well beyond the kernel's delay in handing bytes to the reading side.
    simulator.SetLoneXonRun(3, 11, 40);
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*?FL01a.txt"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.ReadThrough('E'), "*FL0000000E");
    for (int i = 0; i < 3; ++i) {
        char buffer[64];
        uint32_t got = 0;
        int32_t result = host.port.Read(buffer, sizeof buffer, &got, kEventBoundMs);
        ASSERT_EQ(got, 1u) << "read " << i << " result " << result;
        EXPECT_EQ(buffer[0], XON);
    }
    EXPECT_EQ(host.Read(14), "0123456789020D");
}

// The frame stops where told and the rest is held, though the instrument has had its turn.
TEST_F(SimulatorTest, StallInsideAFrameHoldsTheRest) {
    simulator.AddInstrumentFile("01", "a.txt", "0123456789");
    simulator.SetStallFrameAfter(8);
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*?FL01a.txt"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Read(8), "*FL00000");
    ASSERT_TRUE(simulator.WaitForStall(kEventBoundMs));
    LetTheInstrumentTakeATurn();
    EXPECT_EQ(host.ReadWaiting(), "");
    simulator.SetStalled(false);
    EXPECT_EQ(host.Read(17), "00E0123456789020D");
}

TEST_F(SimulatorTest, TakesAndChecksImageLines) {
    SimHost host(simulator, 115200);
    // S1 record of 3 data bytes at 0x1000, and an Intel-HEX data record of 2 bytes.
    const std::string motorola = "S1061000010203E3";
    const std::string intel = ":0200000041427B";
    EXPECT_EQ(host.Command("*UP" + motorola), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*UP" + intel), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*UPS1061000010203E4"), Bytes({XOFF, NAK}));
    EXPECT_EQ(host.Command("*UP:0200000041427C"), Bytes({XOFF, NAK}));
    EXPECT_EQ(host.Command("*UP"), Bytes({XOFF, ACK}));
    EXPECT_EQ(simulator.ImageRecords(), (std::vector<std::string>{motorola, intel}));
    EXPECT_EQ(simulator.ImageData(), std::string("\x01\x02\x03") + "AB");
}

TEST(SimImageRecordsTest, TellsRecordsFromOtherLines) {
    EXPECT_EQ(CheckImageLine("*OPENA:/SYS/ETC/PP/EQUIP.CFG").kind, ImageLineKind::NotARecord);
    EXPECT_EQ(CheckImageLine("*SB230400").kind, ImageLineKind::NotARecord);
    EXPECT_EQ(CheckImageLine("S9030000FC").kind, ImageLineKind::Valid);
    EXPECT_EQ(CheckImageLine(":00000001FF").kind, ImageLineKind::Valid);
    EXPECT_EQ(CheckImageLine("S1061000010203").kind, ImageLineKind::BadChecksum);
    EXPECT_EQ(BlockChecksum(std::string("\x01\x02\x03")), 0xFA);
}

// A block as the senders build it: data, checksum, then the previous block's bytes as filler.
std::string Block(const std::string& data, size_t blockSize, const std::string& previous = "") {
    std::string block = data + static_cast<char>(BlockChecksum(data));
    if (previous.size() > block.size())
        block += previous.substr(block.size());
    block.resize(blockSize + 1, '\0');
    return block;
}

std::string SendBlock(SimHost& host, const std::string& block) {
    host.Send(block);
    return host.Handshake();
}

TEST_F(SimulatorTest, TakesResourceBlocksAndChecksTheirSums) {
    SimHost host(simulator, 115200);
    std::string file;
    for (int i = 0; i < 120; ++i)
        file.push_back(static_cast<char>(i * 7));
    const std::string first = Block(file.substr(0, 50), 50);
    const std::string second = Block(file.substr(50, 50), 50, first);
    std::string corrupted = second;
    corrupted[3] ^= 1;

    EXPECT_EQ(host.Command("*FL000000783205logo"), Bytes({XOFF, ACK}));
    EXPECT_EQ(SendBlock(host, first), Bytes({XOFF, ACK}));
    EXPECT_EQ(SendBlock(host, corrupted), Bytes({XOFF, NAK}));
    EXPECT_EQ(SendBlock(host, second), Bytes({XOFF, ACK}));
    EXPECT_EQ(SendBlock(host, Block(file.substr(100), 50, second)), Bytes({XOFF, ACK}));

    auto files = simulator.ReceivedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].header, "*FL");
    EXPECT_EQ(files[0].folderCode, "05");
    EXPECT_EQ(files[0].name, "logo");
    EXPECT_EQ(files[0].declaredLength, 120u);
    EXPECT_EQ(files[0].blockSize, 50u);
    EXPECT_EQ(files[0].blocks, 3);
    EXPECT_EQ(files[0].data, file);
    EXPECT_TRUE(files[0].complete);
    EXPECT_EQ(host.Command("*?MN"), Bytes({XOFF, ACK})) << "back to command lines";
}

TEST_F(SimulatorTest, TakesBootModeBlocksAndNakAtBlock) {
    SimHost host(simulator, 115200);
    const std::string file("\x11\x13\r\n\x00 boot data", 15);
    EXPECT_EQ(host.Command("*LR0000000F280003pic.bmp"), Bytes({XOFF, ACK}));
    simulator.SetNakAtBlock(1);
    EXPECT_EQ(SendBlock(host, Block(file, 10240)), Bytes({XOFF, NAK}));
    EXPECT_EQ(SendBlock(host, Block(file, 10240)), Bytes({XOFF, ACK}));
    auto files = simulator.ReceivedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "pic.bmp");
    EXPECT_EQ(files[0].blockSize, 10240u);
    EXPECT_EQ(files[0].data, file);
    EXPECT_TRUE(files[0].complete);
}

TEST_F(SimulatorTest, PulledCableHangsUpTheHostAndRemovesTheDevice) {
    SimHost host(simulator, 115200);
    const DeviceNode plugged(simulator.SlavePath());
    ASSERT_TRUE(plugged.exists);
    simulator.PullCable();
    char buffer[8];
    uint32_t got = 0;
    EXPECT_EQ(host.port.Read(buffer, sizeof buffer, &got), SerialResult::DeviceNotConnected);
    EXPECT_EQ(host.port.Write("*\r", 2), SerialResult::DeviceNotConnected);
    EXPECT_FALSE(DeviceNode(simulator.SlavePath()).SameAs(plugged));
}

TEST(SimulatorPairTest, TwoSimulatorsServeTwoPorts) {
    InstrumentSimulator first(VardexProfile());
    InstrumentSimulator second(VardexHDProfile());
    ASSERT_NE(first.SlavePath(), second.SlavePath());
    SimHost firstHost(first, 115200);
    SimHost secondHost(second, 115200);
    EXPECT_EQ(firstHost.Query("*?MN"), Bytes({XOFF, ACK}) + "*?MKALDER-5\r");
    EXPECT_EQ(secondHost.Query("*?MN"), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-HD\r");
    EXPECT_EQ(first.ReceivedLines().size(), 1u);
    EXPECT_EQ(second.ReceivedLines().size(), 1u);
}

// A port under test may open a gone instrument's path again (a reconnect, the next job): it must
// find nothing there, never a terminal that another simulator made since.
TEST(SimulatorPairTest, AGoneSimulatorsPathNeverLeadsToAnotherOne) {
    std::string destroyedPath;
    {
        InstrumentSimulator destroyed(VardexProfile());
        destroyedPath = destroyed.SlavePath();
    }
    InstrumentSimulator unplugged(VardexProfile());
    unplugged.PullCable();
    const InstrumentSimulator next(VardexHDProfile());
    for (const std::string& gone : {destroyedPath, unplugged.SlavePath()}) {
        EXPECT_NE(next.SlavePath(), gone);
        EXPECT_NE(::access(gone.c_str(), F_OK), 0) << gone;
    }
}

// Detection walks the shipped Equipment.xml: every profile must find its entry there and
// answer that entry's name query with the entry's Name once the echo is removed.
TEST(SimulatorProfilesTest, MatchTheShippedEquipmentFile) {
    const std::string savedProgramFolder = g_strProgramFolder;
    g_strProgramFolder = VELMORA3_SOURCE_DIR "/data/program";
    const std::vector<EquipmentEntry> entries = ReadEquipmentEntries();
    g_strProgramFolder = savedProgramFolder;

    for (const SimProfile& profile : AllSimProfiles()) {
        SCOPED_TRACE(profile.profileName);
        auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const EquipmentEntry& e) { return e.name == profile.name; });
        ASSERT_NE(entry, entries.end());
        EXPECT_EQ(entry->baud, std::to_string(profile.baud));
        EXPECT_EQ(entry->cmdType, std::to_string(profile.commandType));
        EXPECT_EQ(entry->bootFlag, profile.bootMode ? "True" : "False");
        EXPECT_EQ(entry->version, profile.versionQuery);
        EXPECT_EQ(entry->eid, profile.idQuery);
        if (profile.bootMode) {
            const std::string model = profile.idWord.substr(profile.idWord.rfind('.') + 1);
            EXPECT_EQ(entry->id, model);
            EXPECT_FALSE(entry->recoveryFilePath.empty());
        }

        InstrumentSimulator simulator(profile);
        SimHost host(simulator, std::stoi(entry->baud));
        std::string answer = host.Query(entry->command);
        ASSERT_EQ(answer.substr(0, 2), Bytes({XOFF, ACK}));
        answer = answer.substr(2);
        std::erase(answer, CR);
        EXPECT_EQ(answer.substr(entry->cmdType == "0" ? 3 : 4), entry->name);
    }
}

TEST(SimulatorProgramTest, PrintsItsDeviceAndStopsOnTerm) {
    const std::string program = VELMORA3_BINARY_DIR "/tests/support/velmora3-sim";
    if (access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "velmora3-sim is not built";
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const char* argv[] = {program.c_str(), "vardex", nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr,
                          const_cast<char* const*>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::string path;
    char c = 0;
    while (read(output[0], &c, 1) == 1 && c != '\n')
        path.push_back(c);
    close(output[0]);
    const DeviceNode running(path);
    ASSERT_TRUE(running.exists) << path;

    HostPort host(path, 115200);
    EXPECT_EQ(host.Query("*?MN"), Bytes({XOFF, ACK}) + "*?MKALDER-5\r");
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The path may already name another test's new terminal; the port that was open on the
    // simulator's terminal hangs up, which only a closed terminal does, after the XONs it sent.
    const auto end = Clock::now() + std::chrono::milliseconds(kEventBoundMs);
    char buffer[64];
    uint32_t got = 0;
    while (host.port.Read(buffer, sizeof buffer, &got, HostPort::kReadSliceMs) == 0 &&
           Clock::now() < end) {
    }
    EXPECT_EQ(host.port.GetLastError(), SerialResult::DeviceNotConnected) << "the terminal is gone";
}

} // namespace
