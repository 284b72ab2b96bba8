#include "ProtocolScriptedPeer.h"
#include "ProtocolSimFixture.h"

#include "core/AppFlags.h"
#include "core/FileNames.h"
#include "link/EquipmentCommands.h"
#include "link/FileReceive.h"
#include "link/LinkIo.h"
#include "link/LinkSession.h"

#include "support/EventBound.h"
#include "support/OpenDescriptors.h"
#include "support/OwnTime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string Content(size_t size) {
    std::string content;
    for (size_t i = 0; i < size; ++i) {
        content += static_cast<char>('a' + i % 26);
    }
    return content;
}

TEST(ProtocolFrameHeaderTest, LengthNeedsEightHexDigitsAndSaneSize) {
    // Frame start, state, where the content starts and where the frame ends.
    const std::tuple<std::string, FrameHeaderState, uint64_t, uint64_t> cases[] = {
        {"*FL00000020abc", FrameHeaderState::Valid, 11, 0x20 + 11},
        // White space before the frame is no part of it: the content starts after it.
        {"  *FL00000020", FrameHeaderState::Valid, 13, 0x20 + 13},
        {"\r\n*FL00000020", FrameHeaderState::Valid, 13, 0x20 + 13},
        {"*FL00000004", FrameHeaderState::Valid, 11, 15},
        {"*FL0000", FrameHeaderState::NeedMore, 0, 0},
        {"  ", FrameHeaderState::NeedMore, 0, 0},
        {"", FrameHeaderState::NeedMore, 0, 0},
        {std::string("*FL0000\0"
                     "0020",
                     12),
         FrameHeaderState::Invalid, 0, 0},
        {"*FL00000003", FrameHeaderState::Invalid, 0, 0}, // shorter than its own trailer
        {"*FL0000002G", FrameHeaderState::Invalid, 0, 0}, // not eight hexadecimal digits
        {"*FL 0000020x", FrameHeaderState::Invalid, 0, 0},
        {"*FL03FFFFF5", FrameHeaderState::Valid, 11, 0x3FFFFF5 + 11}, // 64 MiB exactly
        {"*FL03FFFFF6", FrameHeaderState::Invalid, 0, 0},
        {" *FL03FFFFF5", FrameHeaderState::Invalid, 0, 0}, // the blank counts towards the limit
        {"*FLFFFFFFFF", FrameHeaderState::Invalid, 0, 0},  // no 32-bit wrap-around
    };
    for (const auto& [frame, state, contentOffset, total] : cases) {
        const FrameHeader header = ParseFrameHeader(frame);
        EXPECT_EQ(header.state, state) << frame;
        EXPECT_EQ(header.contentOffset, contentOffset) << frame;
        EXPECT_EQ(header.totalBytes, total) << frame;
    }
}

TEST(ProtocolFrameHeaderTest, OnlyPlainNamesBecomeLocalFiles) {
    for (const char* good : {"logo.bmp", "PLAN 1.CAN", "..hidden", "a..b"}) {
        EXPECT_TRUE(IsPlainFileName(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", "dir\\file"}) {
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    }
}

class ProtocolReceiveTest : public TransferSimFixture {
protected:
    // A simulator holding logo.bmp in folder 05, with the port open.
    InstrumentSimulator& StartWithFile(const std::string& content) {
        InstrumentSimulator& sim = StartSimulator();
        sim.AddInstrumentFile("05", "logo.bmp", content);
        CEquipmentCommands().OpenPort(g_pEquipmentInfo->Identity().port);
        return sim;
    }

    std::string Stored(const std::string& name) const {
        return ReadText(g_strUserFolder + "/GetResource/" + name);
    }
    bool StoredExists(const std::string& name) const {
        return std::filesystem::exists(g_strUserFolder + "/GetResource/" + name);
    }
    std::vector<std::string> GetResourceEntries() const {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(g_strUserFolder + "/GetResource")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string ReceiveErrorLine() const {
        return "Error while receiving data from the equipment : " + g_strUserFolder +
               "/GetResource/logo.bmp";
    }
};

TEST_F(ProtocolReceiveTest, FrameOfLength0x20StoresItsContent) {
    InstrumentSimulator& sim = StartWithFile(Content(28)); // L = 0x20, 43 bytes in all
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "SUCCESS");
    EXPECT_EQ(Stored("logo.bmp"), Content(28));
    EXPECT_EQ(sim.ReceivedLines(), std::vector<std::string>{"*?FL05logo.bmp"});
    EXPECT_TRUE(Logged("Result for the command *?FL05logo.bmp : Success"));
}

TEST_F(ProtocolReceiveTest, TypeTAsksForTheConvertedFile) {
    InstrumentSimulator& sim = StartWithFile(Content(10));
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", " T "), "SUCCESS");
    EXPECT_EQ(sim.ReceivedLines(), std::vector<std::string>{"*?CV05logo.bmp"});
}

TEST_F(ProtocolReceiveTest, RefusedRequestIsNak) {
    StartWithFile(Content(10));
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("other.bmp", "05", "B"), "NAK");
    EXPECT_TRUE(Logged("NAK received for the command :*?FL05other.bmp"));
    EXPECT_FALSE(StoredExists("other.bmp"));
}

TEST_F(ProtocolReceiveTest, HeaderSplitAcrossReadsIsCollectedFirst) {
    InstrumentSimulator& sim = StartWithFile(Content(300));
    sim.SetFrameSplit({5}, 20);
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "SUCCESS");
    EXPECT_EQ(Stored("logo.bmp"), Content(300));
}

// Lone XON bytes that the instrument sends while it pauses inside a frame are stored as if they
// were content, so the frame's own last bytes come after its declared end: the receive must not
// pass that off as the file. Twenty-six in a row end the receive before that.
TEST_F(ProtocolReceiveTest, LoneXonsInsideAFrameAreNoSuccess) {
    const std::string beyondLine = "Data received from the equipment beyond the declared file "
                                   "length : " +
                                   g_strUserFolder + "/GetResource/logo.bmp";
    for (const int run : {1, 3, 25, 26}) {
        SCOPED_TRACE(run);
        std::filesystem::remove(g_strUserFolder + "/Log/Day.log");
        WriteText(g_strUserFolder + "/GetResource/logo.bmp", "the file as it was");
        InstrumentSimulator& sim = StartWithFile(Content(100));
        // A gap well beyond the kernel's delay in handing bytes to the reading side.
        sim.SetLoneXonRun(run, 40, 20);
        EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "ReceiveError");
        EXPECT_EQ(Logged(beyondLine), run < 26) << WholeLog();
        EXPECT_EQ(Logged(ReceiveErrorLine()), run == 26) << WholeLog();
        EXPECT_EQ(Stored("logo.bmp"), "the file as it was");
        EXPECT_EQ(GetResourceEntries(), std::vector<std::string>{"logo.bmp"});
        if (run < 26) {
            // Nothing of the frame is left in the port for the next command.
            EXPECT_EQ(CleanedAnswer(ReadOnce(64)), "");
        }
    }
}

// A binary file may hold 0x11, and a read may bring that byte alone: it is content, not a pause.
TEST_F(ProtocolReceiveTest, ContentXonThatArrivesAloneIsStored) {
    std::string content = Content(60);
    content[20] = kXon;
    content[40] = kXon;
    content[41] = kXon;
    InstrumentSimulator& sim = StartWithFile(content);
    sim.SetFrameSplit({11 + 20, 11 + 21, 11 + 40, 11 + 41, 11 + 42}, 20);
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "SUCCESS");
    EXPECT_EQ(Stored("logo.bmp"), content);
}

// The length is read after the white space that comes before the frame, and the content is cut
// after that same white space.
TEST_F(ProtocolReceiveTest, FrameAfterWhiteSpaceStoresItsOwnContent) {
    for (const std::string lead : {" ", "\r\n", "  \t"}) {
        SCOPED_TRACE(lead.size());
        g_SerialPort.Close();
        ScriptedPeer peer(std::string{kXoff, kAck} + lead + "*FL0000000E" + "0123456789" + "SSSS");
        ASSERT_TRUE(peer.Ok());
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = peer.Path();
            identity.baudRate = 115200;
        });
        CEquipmentCommands().OpenPort(peer.Path());
        EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "SUCCESS");
        EXPECT_EQ(Stored("logo.bmp"), "0123456789");
    }
}

TEST_F(ProtocolReceiveTest, TwoStallsEndTheReceive) {
    InstrumentSimulator& sim = StartWithFile(Content(200));
    sim.SetStallFrameAfter(50);
    const OwnTimer timer;
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "ReceiveError");
    const LinkTiming timing = CurrentLinkTiming();
    EXPECT_GE(timer.Wall(), std::chrono::milliseconds(2 * timing.receiveStallMs));
    // The receive's deadline (four stall times) would end it later.
    EXPECT_LT(timer.Own(), std::chrono::milliseconds(4 * timing.receiveStallMs));
    EXPECT_TRUE(Logged(ReceiveErrorLine()));
    EXPECT_FALSE(StoredExists("logo.bmp"));
}

TEST_F(ProtocolReceiveTest, PulledCableEndsTheReceive) {
    InstrumentSimulator& sim = StartWithFile(Content(200));
    sim.SetStallFrameAfter(50);
    std::jthread puller([&sim] {
        EXPECT_TRUE(sim.WaitForStall(kEventBoundMs));
        sim.PullCable();
    });
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "ReceiveError");
    EXPECT_TRUE(Logged("Equipment cable disconnected while receiving file from the equipment."));
    EXPECT_TRUE(Logged(ReceiveErrorLine()));
}

// Hangs up every open descriptor of the terminal while the device stays: reads on the port's old
// descriptor then end at once with nothing, and the port can be opened again.
bool HangUpTerminal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    const bool hungUp = ::ioctl(fd, TIOCVHANGUP) == 0;
    ::close(fd);
    return hungUp;
}

TEST_F(ProtocolReceiveTest, ReceiveGoesOnAfterThePortOpensAgain) {
    InstrumentSimulator& sim = StartWithFile(Content(200));
    sim.SetStallFrameAfter(50);
    std::atomic<bool> hungUp{false};
    std::jthread interrupter([&] {
        ASSERT_TRUE(sim.WaitForStall(kEventBoundMs));
        const int openBefore = DescriptorsOn(sim.SlavePath());
        hungUp = HangUpTerminal(sim.SlavePath());
        if (!hungUp) {
            return;
        }
        // The rest of the frame comes once the receive has the port open again.
        EXPECT_TRUE(AwaitCondition([&] {
            return Logged("Opening port after checking the port.") &&
                   DescriptorsOn(sim.SlavePath()) == openBefore;
        }));
        sim.SetStalled(false);
    });
    const std::string result = CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B");
    interrupter.join();
    if (!hungUp) {
        GTEST_SKIP() << "hanging up a terminal needs CAP_SYS_ADMIN";
    }
    EXPECT_EQ(result, "SUCCESS");
    EXPECT_TRUE(Logged("Opening port after checking the port."));
    EXPECT_EQ(Stored("logo.bmp"), Content(200));
}

TEST_F(ProtocolReceiveTest, PortThatCannotBeOpenedAgainEndsTheReceive) {
    InstrumentSimulator& sim = StartWithFile(Content(200));
    sim.SetStallFrameAfter(50);
    LinkSession::Instance().FailNextOpens(1, SerialResult::SharingViolation);
    std::atomic<bool> hungUp{false};
    std::jthread interrupter([&] {
        ASSERT_TRUE(sim.WaitForStall(kEventBoundMs));
        hungUp = HangUpTerminal(sim.SlavePath());
    });
    const std::string result = CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B");
    interrupter.join();
    LinkSession::Instance().FailNextOpens(0, SerialResult::Success);
    if (!hungUp) {
        GTEST_SKIP() << "hanging up a terminal needs CAP_SYS_ADMIN";
    }
    EXPECT_EQ(result, "ReceiveError");
    EXPECT_TRUE(Logged("Opening port after checking the port."));
    EXPECT_TRUE(Logged("The port could not be opened again : " + sim.SlavePath()));
    EXPECT_TRUE(Logged(ReceiveErrorLine()));
    EXPECT_FALSE(g_SerialPort.IsOpen());
    EXPECT_FALSE(StoredExists("logo.bmp"));
}

TEST_F(ProtocolReceiveTest, UserStopEndsPromptlyWithoutAFile) {
    InstrumentSimulator& sim = StartWithFile(Content(200));
    sim.SetStallFrameAfter(50);
    SetLinkTiming(LinkTiming::Scaled(1)); // real waits: the stop must not wait for them
    Clock::time_point stoppedAt;
    std::jthread stopper([&] {
        ASSERT_TRUE(sim.WaitForStall(kEventBoundMs));
        stoppedAt = Clock::now();
        g_bTransferRunning = false;
    });
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "");
    stopper.join();
    // Unstopped, the stalled receive would wait out two stall times of the real table.
    EXPECT_LT(Clock::now() - stoppedAt,
              std::chrono::milliseconds(CurrentLinkTiming().receiveStallMs / 10));
    EXPECT_FALSE(StoredExists("logo.bmp"));
}

// Client.xml's ACK_Timeout "0" (or no number) leaves the ACK time-out at 0: the reads of the frame
// must still wait as the port's ACK mode does, not skip reading and reopen the port forever.
TEST_F(ProtocolReceiveTest, UnsetAckTimeoutStillReadsTheFrame) {
    StartWithFile(Content(28));
    g_nAckTimeoutMs = 0;
    std::jthread guard([](std::stop_token stop) {
        const auto end = Clock::now() + std::chrono::milliseconds(kEventBoundMs);
        while (!stop.stop_requested() && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        g_bTransferRunning = false;
    });
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "SUCCESS");
    EXPECT_EQ(Stored("logo.bmp"), Content(28));
}

TEST_F(ProtocolReceiveTest, NoTransferRunningMeansNoRead) {
    StartWithFile(Content(10));
    g_bTransferRunning = false;
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "");
    EXPECT_FALSE(StoredExists("logo.bmp"));
}

TEST_F(ProtocolReceiveTest, FileNameMustBeOnePlainName) {
    InstrumentSimulator& sim = StartWithFile(Content(10));
    for (const char* name : {"../logo.bmp", "sub/logo.bmp", "/tmp/logo.bmp", ".."}) {
        EXPECT_EQ(CEquipmentCommands().ReceiveFile(name, "05", "B"), "ReceiveError") << name;
        EXPECT_TRUE(
            Logged(std::string("File name refused for a file from the equipment : ") + name));
    }
    EXPECT_TRUE(sim.ReceivedLines().empty());
}

TEST_F(ProtocolReceiveTest, FolderCodeWithControlCharacterNeverReachesTheWire) {
    InstrumentSimulator& sim = StartWithFile(Content(10));
    for (const char* code : {"0\r*ZZ99", "05\n", "0\x01",
                             "\x7f"
                             "5"})
        EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", code, "B"), "ReceiveError");
    EXPECT_TRUE(Logged("Folder code refused for a file from the equipment : 0\x01"));
    EXPECT_TRUE(sim.ReceivedLines().empty());
    EXPECT_FALSE(StoredExists("logo.bmp"));
}

TEST_F(ProtocolReceiveTest, UnwritableTargetIsReceiveError) {
    StartWithFile(Content(10));
    std::filesystem::remove_all(g_strUserFolder + "/GetResource");
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "ReceiveError");
    EXPECT_TRUE(Logged("File not created properly in local system : " + g_strUserFolder +
                       "/GetResource/logo.bmp"));
}

TEST_F(ProtocolReceiveTest, MalformedHeadersAreReceiveErrors) {
    for (const char* frame : {"*FL00000002ab", "*FL0000zz20abcdefgh", "*FL7FFFFFFFabcdefgh"}) {
        SCOPED_TRACE(frame);
        g_SerialPort.Close();
        ScriptedPeer peer(std::string{kXoff, kAck} + frame);
        ASSERT_TRUE(peer.Ok());
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = peer.Path();
            identity.baudRate = 115200;
        });
        CEquipmentCommands().OpenPort(peer.Path());
        EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "ReceiveError");
        EXPECT_TRUE(Logged("Invalid file header received from the equipment"));
        EXPECT_FALSE(StoredExists("logo.bmp"));
    }
}

} // namespace
