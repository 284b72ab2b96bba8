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

// The host end: an overlapped port so reads can carry their own short limits.
class SimHost {
public:
    SimHost(const InstrumentSimulator& simulator, int baud) {
        EXPECT_EQ(port.Open(simulator.SlavePath(), 0, 0, true), 0);
        EXPECT_EQ(port.Configure(baud), 0);
        port.SetReadTimeoutMode(2);
    }

    void Send(const std::string& bytes) {
        uint32_t written = 0;
        ASSERT_EQ(port.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written), 0);
    }

    // Everything that arrives within the window.
    std::string ReadFor(int milliseconds) {
        std::string received;
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            char buffer[4096];
            uint32_t got = 0;
            port.Read(buffer, sizeof buffer, &got, static_cast<uint32_t>(left.count() + 1));
            received.append(buffer, got);
        }
        return received;
    }

    // Bytes up to and including the first `last`, or what came within the limit.
    std::string ReadThrough(char last, int milliseconds = 2000) {
        std::string received;
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end && received.find(last) == std::string::npos) {
            char byte = 0;
            uint32_t got = 0;
            port.Read(&byte, 1, &got, 50);
            received.append(&byte, got);
        }
        return received;
    }

    // Waits up to firstByteMs for a first byte, then takes bytes until none has come for the
    // quiet time (or a few seconds have passed): a reply, however late a loaded machine
    // delivers it.
    std::string ReadReply(int firstByteMs = 2000) {
        const auto end = Clock::now() + std::chrono::milliseconds(firstByteMs + 3000);
        std::string received = ReadThroughAny(firstByteMs);
        while (!received.empty() && Clock::now() < end) {
            const std::string more = ReadThroughAny(kQuietMs);
            if (more.empty())
                break;
            received += more;
        }
        return received;
    }

    // The reply to one command line. An idle XON that came late, just before the reply, is
    // dropped: the instrument may say that it is ready at any time while idle.
    std::string Command(const std::string& line, int firstByteMs = 2000) {
        ReadFor(30);
        Send(line + CR);
        std::string reply = ReadReply(firstByteMs);
        reply.erase(0, std::min(reply.find_first_not_of(XON), reply.size()));
        return reply;
    }

    CSerial port;

private:
    static constexpr int kQuietMs = 150;

    // What one read brings within the limit (nothing when nothing came).
    std::string ReadThroughAny(int milliseconds) {
        char buffer[4096];
        uint32_t got = 0;
        port.Read(buffer, sizeof buffer, &got, static_cast<uint32_t>(milliseconds));
        return std::string(buffer, got);
    }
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
        // Long enough that no idle XON falls into a reply window.
        simulator.SetXonIntervalMs(5000);
    }
    InstrumentSimulator simulator{VardexIIProfile()};
};

TEST_F(SimulatorTest, SendsXonWhileIdleOnlyAtItsBaud) {
    simulator.SetXonIntervalMs(20);
    SimHost host(simulator, 115200);
    std::string idle = host.ReadFor(200);
    EXPECT_GE(idle.size(), 2u);
    EXPECT_EQ(idle.find_first_not_of(XON), std::string::npos);

    ASSERT_EQ(host.port.Configure(9600), 0);
    host.ReadFor(100);
    host.Send(std::string("*?MN") + CR);
    EXPECT_EQ(host.ReadFor(200), "");
    EXPECT_TRUE(simulator.ReceivedLines().empty());
}

TEST_F(SimulatorTest, StaleXonsDoNotPileUpWhileTheHostIsBusy) {
    simulator.SetXonIntervalMs(20);
    SimHost host(simulator, 115200);
    usleep(300 * 1000);
    char buffer[64];
    uint32_t got = 0;
    host.port.Read(buffer, sizeof buffer, &got, 50);
    EXPECT_EQ(std::string(buffer, got), Bytes({XON}));
}

// As an adapter keeps what the instrument sent before any program opened the port.
TEST_F(SimulatorTest, PiledUpIdleXonsWaitForTheHost) {
    simulator.SetXonIntervalMs(20);
    simulator.SetIdleXonsPileUp(true);
    ASSERT_TRUE(simulator.WaitForBytesWaiting(8, kEventBoundMs));
    SimHost host(simulator, 115200);
    const std::string piled = host.ReadFor(100);
    EXPECT_GE(piled.size(), 8u);
    EXPECT_EQ(piled.find_first_not_of(XON), std::string::npos);
    EXPECT_EQ(WithoutXon(host.Command("*?MN")), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II" + CR);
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
        EXPECT_EQ(host.Command(c.query), Bytes({XOFF, ACK}) + c.answer + CR + XON);
    }
}

TEST_F(SimulatorTest, PlainCommandsGetXoffAckThenXon) {
    SimHost host(simulator, 115200);
    std::string reply = host.Command("*");
    EXPECT_EQ(reply.substr(0, 3), Bytes({XOFF, ACK, XON}));
    EXPECT_EQ(simulator.ReceivedLines(), std::vector<std::string>{"*"});
}

TEST_F(SimulatorTest, AcceptsBothPasswordCommandsAndRefusesOthers) {
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*8613&").substr(0, 2), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*27491&").substr(0, 2), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*1234&").substr(0, 2), Bytes({XOFF, NAK}));
    EXPECT_EQ(host.Command("*12345&").substr(0, 2), Bytes({XOFF, NAK}));
}

// Lines a user may type in the terminal, cut short or garbled: what the instrument does not
// understand gets NAK, and it goes on answering.
TEST_F(SimulatorTest, LinesItDoesNotUnderstandGetNakAndItAnswersOn) {
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*?FI").substr(0, 2), Bytes({XOFF, NAK}));
    EXPECT_EQ(WithoutXon(host.Command("*?MN")), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II" + CR);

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
    EXPECT_EQ(host.Command("*?MN"), Bytes({XOFF, ACK}) + "*?MNBOOT-VARDEX-II" + CR + XON);
    EXPECT_EQ(host.Command("*?VR").substr(0, 2), Bytes({XOFF, NAK}));
}

TEST_F(SimulatorTest, BaudSwitchCommandMovesTheInstrument) {
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*SB230400").substr(0, 2), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*?MN", 300), "");
    ASSERT_EQ(host.port.Configure(230400), 0);
    EXPECT_EQ(simulator.HostBaud(), 230400);
    EXPECT_EQ(WithoutXon(host.Command("*?MN")), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II" + CR);
}

TEST_F(SimulatorTest, HandshakeFaultSwitches) {
    struct Case {
        const char* fault;
        void (*apply)(InstrumentSimulator&);
        std::string expectedReply;
    };
    const Case cases[] = {
        {"none", [](InstrumentSimulator&) {}, Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II\r" + XON},
        {"no XON", [](InstrumentSimulator& s) { s.SetNoXon(true); },
         Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II\r"},
        {"no XOFF", [](InstrumentSimulator& s) { s.SetNoXoff(true); }, ""},
        {"NAK", [](InstrumentSimulator& s) { s.SetNak(true); }, Bytes({XOFF, NAK, XON})},
        {"junk", [](InstrumentSimulator& s) { s.SetJunkBeforeAck("ab"); },
         Bytes({XOFF, 'a', 'b', ACK}) + "*?MNTV-VARDEX-II\r" + XON},
        {"oversize", [](InstrumentSimulator& s) { s.SetOversizeAnswer(60); },
         Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II" + std::string(60, 'Z') + "\r" + XON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        InstrumentSimulator faulty(VardexIIProfile());
        faulty.SetXonIntervalMs(5000);
        c.apply(faulty);
        SimHost host(faulty, 115200);
        std::string reply = host.Command("*?MN", c.expectedReply.empty() ? 300 : 2000);
        EXPECT_EQ(reply.substr(0, c.expectedReply.size()), c.expectedReply);
        EXPECT_EQ(faulty.ReceivedLines(), std::vector<std::string>{"*?MN"});
    }
}

TEST_F(SimulatorTest, NoXonMeansSilenceWhileIdle) {
    simulator.SetXonIntervalMs(20);
    simulator.SetNoXon(true);
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.ReadFor(150), "");
}

TEST_F(SimulatorTest, NakAtLineRefusesOnlyThatLine) {
    SimHost host(simulator, 115200);
    simulator.SetNakAtLine(2);
    EXPECT_EQ(host.Command("*A").substr(0, 2), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*B").substr(0, 2), Bytes({XOFF, NAK}));
    EXPECT_EQ(host.Command("*C").substr(0, 2), Bytes({XOFF, ACK}));
}

TEST_F(SimulatorTest, RefusedLineGetsNakEveryTime) {
    SimHost host(simulator, 115200);
    simulator.SetRefusedLine("*?ID");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(host.Command("*?ID").substr(0, 2), Bytes({XOFF, NAK}));
        EXPECT_EQ(host.Command("*?VR").substr(0, 2), Bytes({XOFF, ACK}));
    }
    simulator.SetRefusedLine("");
    EXPECT_EQ(host.Command("*?ID").substr(0, 2), Bytes({XOFF, ACK}));
}

TEST_F(SimulatorTest, LateAnswerComesAfterTheHandshake) {
    simulator.SetAnswerDelayMs(600);
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*?MN"), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.ReadReply(), "*?MNTV-VARDEX-II\r" + std::string(1, XON));
}

TEST_F(SimulatorTest, StallHoldsOutputUntilReleased) {
    SimHost host(simulator, 115200);
    host.ReadFor(30);
    simulator.SetStalled(true);
    host.ReadFor(30);
    host.Send(std::string("*?MN") + CR);
    EXPECT_EQ(host.ReadFor(150), "");
    simulator.SetStalled(false);
    EXPECT_EQ(WithoutXon(host.ReadReply()), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-II\r");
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
    EXPECT_EQ(host.Command("*?FL05logo.bmp"),
              Bytes({XOFF, ACK}) + ExpectedFrame("*FL", content, "00EB"));
    EXPECT_EQ(host.Command("*?CV05logo.bmp"),
              Bytes({XOFF, ACK}) + ExpectedFrame("*CV", content, "00EB"));
    EXPECT_EQ(host.Command("*?FL05other.bmp").substr(0, 2), Bytes({XOFF, NAK}));
}

TEST_F(SimulatorTest, SplitFrameArrivesInItsPieces) {
    simulator.AddInstrumentFile("01", "a.txt", "0123456789");
    simulator.SetFrameSplit({5, 12}, 600);
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*?FL01a.txt"), Bytes({XOFF, ACK}) + "*FL00");
    EXPECT_EQ(host.ReadReply(), "00000E0");
    EXPECT_EQ(host.ReadReply(), "123456789020D");
}

TEST_F(SimulatorTest, LoneXonRunArrivesOneByteAtATime) {
    simulator.AddInstrumentFile("01", "a.txt", "0123456789");
    // A gap well beyond the kernel's delay in handing bytes to the reading side.
    simulator.SetLoneXonRun(3, 11, 40);
    SimHost host(simulator, 115200);
    host.ReadFor(30);
    host.Send(std::string("*?FL01a.txt") + CR);
    std::string head = host.ReadThrough('E');
    head.erase(0, std::min(head.find_first_not_of(XON), head.size()));
    EXPECT_EQ(head, Bytes({XOFF, ACK}) + "*FL0000000E");
    for (int i = 0; i < 3; ++i) {
        char buffer[64];
        uint32_t got = 0;
        int32_t result = host.port.Read(buffer, sizeof buffer, &got, 500);
        ASSERT_EQ(got, 1u) << "read " << i << " result " << result;
        EXPECT_EQ(buffer[0], XON);
    }
    EXPECT_EQ(host.ReadReply(), "0123456789020D");
}

TEST_F(SimulatorTest, StallInsideAFrameHoldsTheRest) {
    simulator.AddInstrumentFile("01", "a.txt", "0123456789");
    simulator.SetStallFrameAfter(8);
    SimHost host(simulator, 115200);
    EXPECT_EQ(host.Command("*?FL01a.txt"), Bytes({XOFF, ACK}) + "*FL00000");
    EXPECT_EQ(host.ReadFor(100), "");
    simulator.SetStalled(false);
    EXPECT_EQ(host.ReadReply().substr(0, 17), "00E0123456789020D");
}

TEST_F(SimulatorTest, TakesAndChecksImageLines) {
    SimHost host(simulator, 115200);
    // S1 record of 3 data bytes at 0x1000, and an Intel-HEX data record of 2 bytes.
    const std::string motorola = "S1061000010203E3";
    const std::string intel = ":0200000041427B";
    EXPECT_EQ(host.Command("*UP" + motorola).substr(0, 2), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*UP" + intel).substr(0, 2), Bytes({XOFF, ACK}));
    EXPECT_EQ(host.Command("*UPS1061000010203E4").substr(0, 2), Bytes({XOFF, NAK}));
    EXPECT_EQ(host.Command("*UP:0200000041427C").substr(0, 2), Bytes({XOFF, NAK}));
    EXPECT_EQ(host.Command("*UP").substr(0, 2), Bytes({XOFF, ACK}));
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
    host.ReadFor(30);
    host.Send(block);
    return host.ReadReply().substr(0, 2);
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

    EXPECT_EQ(host.Command("*FL000000783205logo").substr(0, 2), Bytes({XOFF, ACK}));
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
    EXPECT_EQ(host.Command("*?MN").substr(0, 2), Bytes({XOFF, ACK})) << "back to command lines";
}

TEST_F(SimulatorTest, TakesBootModeBlocksAndNakAtBlock) {
    SimHost host(simulator, 115200);
    const std::string file("\x11\x13\r\n\x00 boot data", 15);
    EXPECT_EQ(host.Command("*LR0000000F280003pic.bmp").substr(0, 2), Bytes({XOFF, ACK}));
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
    first.SetXonIntervalMs(5000);
    second.SetXonIntervalMs(5000);
    ASSERT_NE(first.SlavePath(), second.SlavePath());
    SimHost firstHost(first, 115200);
    SimHost secondHost(second, 115200);
    EXPECT_EQ(WithoutXon(firstHost.Command("*?MN")), Bytes({XOFF, ACK}) + "*?MKALDER-5\r");
    EXPECT_EQ(WithoutXon(secondHost.Command("*?MN")), Bytes({XOFF, ACK}) + "*?MNTV-VARDEX-HD\r");
    EXPECT_EQ(first.ReceivedLines().size(), 1u);
    EXPECT_EQ(second.ReceivedLines().size(), 1u);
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
        simulator.SetXonIntervalMs(5000);
        SimHost host(simulator, std::stoi(entry->baud));
        std::string answer = host.Command(entry->command);
        ASSERT_EQ(answer.substr(0, 2), Bytes({XOFF, ACK}));
        answer = WithoutXon(answer.substr(2));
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

    CSerial port;
    ASSERT_EQ(port.Open(path, 0, 0, true), 0) << path;
    ASSERT_EQ(port.Configure(115200), 0);
    port.SetReadTimeoutMode(2);
    port.WriteText("*?MN\r");
    std::string reply;
    for (int i = 0; i < 20 && reply.find(CR) == std::string::npos; ++i) {
        char buffer[64];
        uint32_t got = 0;
        port.Read(buffer, sizeof buffer, &got, 100);
        reply.append(buffer, got);
    }
    EXPECT_NE(reply.find("*?MKALDER-5\r"), std::string::npos);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The path may already name another test's new terminal; the port that was open on the
    // simulator's terminal hangs up, which only a closed terminal does.
    char buffer[64];
    uint32_t got = 0;
    port.Read(buffer, sizeof buffer, &got, 1000);
    EXPECT_EQ(port.GetLastError(), SerialResult::DeviceNotConnected) << "the terminal is gone";
}

} // namespace
