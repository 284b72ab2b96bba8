// The shared receive frame as other callers than ReceiveFile use it: their own words and lines,
// their own stop, and the silence rule whatever the ACK time-out.
#include "ProtocolScriptedPeer.h"
#include "ProtocolSimFixture.h"

#include "core/AppFlags.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "link/EquipmentCommands.h"
#include "link/FileReceive.h"
#include "link/LinkSession.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The pages' result words with lines of the test's own.
FileFrameWording PageWording() {
    FileFrameWording words = PageFrameWording();
    words.startLine = "-----start----->command =";
    words.logCommandWrite = true;
    words.sizeLine = "File size in the equipment  : ";
    words.loneXonLine = "lone XON";
    words.loneXonLimitLine = "too many lone XON";
    words.shortLine = "Error while receiving : ";
    words.wholeLine = "Exact bytes read from the equipment";
    words.storingLine = "File is creating in the local system.";
    return words;
}

class FileFrameWordingTest : public ProtocolSimFixture {
protected:
    void SetUp() override {
        ProtocolSimFixture::SetUp();
        SetLinkTiming(LinkTiming::Scaled(30));
        m_target = g_strUserFolder + "/frame.bin";
    }

    // The port opened on a peer that answers the request with the bytes.
    std::unique_ptr<ScriptedPeer> OpenPeer(const std::string& reply) {
        g_SerialPort.Close();
        auto peer = std::make_unique<ScriptedPeer>(reply);
        EXPECT_TRUE(peer->Ok());
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = peer->Path();
            identity.baudRate = 115200;
        });
        CEquipmentCommands().OpenPort(peer->Path());
        return peer;
    }

    FileFrameRequest Request(const std::string& command = "*?FL01PLAN") const {
        return {.command = command, .targetPath = m_target, .wording = PageWording()};
    }

    std::string m_target;
};

TEST_F(FileFrameWordingTest, WholeFrameInTheFirstChunkIsStoredInTheCallersWords) {
    // The instrument's XON may follow the frame.
    const auto peer = OpenPeer(std::string{kXoff, kAck} + "*FL0000000E0123456789SSSS" + kXon);
    EXPECT_EQ(ReceiveFileFrame(Request()), "Success");
    EXPECT_EQ(ReadText(m_target), "0123456789");
    const std::vector<std::string> lines = {
        "-----start----->command =*?FL01PLAN",
        "Command writing in serial port : *?FL01PLAN",
        "Result for the command *?FL01PLAN : Success",
        "File size in the equipment  : 0000000E",
        "Exact bytes read from the equipment",
        "File is creating in the local system.",
    };
    for (const std::string& line : lines) {
        EXPECT_TRUE(Logged(line)) << line << "\n" << WholeLog();
    }
}

// A frame whose bytes go on past the end its length gives is no file, in the pages' words as in
// the receive's own: junk behind it, or noise inside it that pushed its last bytes out.
TEST_F(FileFrameWordingTest, BytesPastTheFrameEndFailEveryCaller) {
    const std::pair<std::string, FileFrameWording> callers[] = {
        {"Error", PageWording()}, {"ReceiveError", FileFrameWording{}}};
    for (const char* frame : {"*FL0000000E0123456789SSSSjunk", "*FL0000000E01#23456789SSSS"}) {
        for (const auto& [word, wording] : callers) {
            SCOPED_TRACE(std::string(frame) + " " + word);
            const auto peer = OpenPeer(std::string{kXoff, kAck} + frame);
            FileFrameRequest request = Request();
            request.wording = wording;
            EXPECT_EQ(ReceiveFileFrame(request), word);
            EXPECT_FALSE(std::filesystem::exists(m_target));
            EXPECT_TRUE(LoggedStartingWith(
                "Data received from the equipment beyond the declared file length : "));
        }
    }
}

TEST_F(FileFrameWordingTest, ShortFrameAndRefusalsGiveTheCallersWords) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {std::string{kXoff, kAck} + "*FL000000200123", "Error", "Error while receiving : "},
        {std::string{kXoff, kNak}, "ErrNAK", "NAK received for the command :*?FL01PLAN"},
        {std::string{kXon}, "ErrXOFF", "XOFF not received for the command :*?FL01PLAN"},
    };
    for (const auto& [reply, word, line] : cases) {
        SCOPED_TRACE(word);
        const auto peer = OpenPeer(reply);
        EXPECT_EQ(ReceiveFileFrame(Request()), word);
        EXPECT_TRUE(Logged(line)) << WholeLog();
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }
}

TEST_F(FileFrameWordingTest, CommandWithControlCharacterNeverReachesTheWire) {
    InstrumentSimulator& sim = StartSimulator();
    CEquipmentCommands().OpenPort(sim.SlavePath());
    EXPECT_EQ(ReceiveFileFrame(Request("*?FL0APLAN\r*FD01X")), "Error");
    EXPECT_TRUE(sim.ReceivedLines().empty());
}

// The datalogger page writes its command result only once the file is stored.
TEST_F(FileFrameWordingTest, CommandResultCanFollowTheStoredFile) {
    InstrumentSimulator& sim = StartSimulator();
    sim.AddInstrumentFile("0A", "LOG1", "datalogger bytes");
    CEquipmentCommands().OpenPort(sim.SlavePath());
    FileFrameRequest request = Request("*?FL0ALOG1");
    request.wording.commandResultAfterAck = false;
    request.wording.setUpQueues = false;
    EXPECT_EQ(ReceiveFileFrame(request), "Success");
    EXPECT_EQ(ReadText(m_target), "datalogger bytes");
    const std::string log = WholeLog();
    EXPECT_LT(log.find("File is creating in the local system."),
              log.find("Result for the command *?FL0ALOG1 : Success"));
}

// An ACK time-out far below the silence time: the silent reads add up to one silence each 15 s
// (scaled), and the port is never closed and opened again for them.
TEST_F(FileFrameWordingTest, ShortAckTimeoutStillCountsSilenceNotReopens) {
    InstrumentSimulator& sim = StartSimulator();
    sim.AddInstrumentFile("01", "PLAN", std::string(200, 'p'));
    sim.SetStallFrameAfter(50);
    CEquipmentCommands().OpenPort(sim.SlavePath());
    g_nAckTimeoutMs = 20;
    const auto start = Clock::now();
    EXPECT_EQ(ReceiveFileFrame(Request()), "Error");
    const LinkTiming timing = CurrentLinkTiming();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2 * timing.receiveStallMs));
    EXPECT_FALSE(Logged("Opening port after checking the port.")) << WholeLog();
    EXPECT_TRUE(Logged("Error while receiving : "));
}

TEST_F(FileFrameWordingTest, CallersStopEndsTheReceivePromptly) {
    InstrumentSimulator& sim = StartSimulator();
    sim.AddInstrumentFile("01", "PLAN", std::string(200, 'p'));
    sim.SetStallFrameAfter(50);
    CEquipmentCommands().OpenPort(sim.SlavePath());
    SetLinkTiming(LinkTiming::Scaled(1)); // real waits: the stop must not wait for them
    std::stop_source source;
    FileFrameRequest request = Request();
    request.wording.stopped = "stopped";
    request.stop = source.get_token();
    Clock::time_point stoppedAt;
    std::jthread stopper([&] {
        ASSERT_TRUE(sim.WaitForStall(kEventBoundMs));
        stoppedAt = Clock::now();
        source.request_stop();
    });
    EXPECT_EQ(ReceiveFileFrame(request), "stopped");
    stopper.join();
    // Unstopped, the stalled receive would wait out two stall times of the real table.
    EXPECT_LT(Clock::now() - stoppedAt,
              std::chrono::milliseconds(CurrentLinkTiming().receiveStallMs / 10));
    EXPECT_FALSE(std::filesystem::exists(m_target));
    EXPECT_FALSE(CurrentJobStopRequested()); // the caller's stop stays its own
}

} // namespace
