// The one way the link opens g_SerialPort at an instrument: a fresh port holds no bytes from
// before the open, a failed open leaves it closed, and one baud rule decides the speed.
#include "DetectRecordingView.h"
#include "ProtocolScriptedPeer.h"
#include "ProtocolSimFixture.h"

#include "core/JobStop.h"
#include "link/EquipmentCommands.h"
#include "link/EquipmentDetector.h"
#include "link/LinkSession.h"
#include "resources/ResourceLink.h"
#include "support/OwnTime.h"
#include "support/ScriptedPrompts.h"
#include "update/EquipmentLink.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What the port brings within a short read of up to five bytes (the words the tests send).
std::string ReadWaiting() {
    g_SerialPort.SetReadTimeoutMode(0);
    std::string bytes(5, '\0');
    uint32_t count = 0;
    g_SerialPort.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &count);
    bytes.resize(count);
    return bytes;
}

class LinkSessionTest : public ProtocolSimFixture {
protected:
    // A terminal that nothing answers on, named in the record at 115200 baud.
    void UseTerminal(const RawTerminal& terminal) {
        g_SerialPort.Close();
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = terminal.Path();
            identity.baudRate = 115200;
        });
    }
};

TEST_F(LinkSessionTest, EveryOpenStartsWithoutTheBytesFromBeforeIt) {
    const std::pair<const char*, std::function<void()>> opens[] = {
        {"LinkSession::Open",
         [] { LinkSession::Instance().Open(g_pEquipmentInfo->Identity().port, 115200); }},
        {"OpenAtRecord", [] { LinkSession::Instance().OpenAtRecord(); }},
        {"OpenAtRecordWhenClosed", [] { LinkSession::Instance().OpenAtRecordWhenClosed(); }},
        {"CEquipmentCommands::OpenPort",
         [] { CEquipmentCommands().OpenPort(g_pEquipmentInfo->Identity().port); }},
        {"SwitchBaudRate", [] { CEquipmentCommands().SwitchBaudRate(115200); }},
        {"ReopenSerialPort", [] { ReopenSerialPort(); }},
        {"ResOpenPort", [] { ResOpenPort(); }},
        {"ResReopenAt230400", [] { ResReopenAt230400(); }},
        {"OpenScriptPort", [] { EquipmentLink().OpenScriptPort(); }},
    };
    {
        // The terminal keeps what was sent before a port opened it: a bare open reads it.
        RawTerminal terminal;
        ASSERT_TRUE(terminal.Ok());
        terminal.Send("stale");
        ASSERT_EQ(g_SerialPort.Open(terminal.Path(), 0, 0, true), SerialResult::Success);
        ASSERT_EQ(ReadWaiting(), "stale");
    }
    for (const auto& [name, open] : opens) {
        SCOPED_TRACE(name);
        RawTerminal terminal;
        ASSERT_TRUE(terminal.Ok());
        UseTerminal(terminal);
        terminal.Send("stale");
        open();
        ASSERT_TRUE(g_SerialPort.IsOpen());
        EXPECT_EQ(ReadWaiting(), "");
        terminal.Send("fresh");
        EXPECT_EQ(ReadWaiting(), "fresh");
    }
}

// An XOFF and ACK left over from before the open are no answer to the mode check or the scan.
TEST_F(LinkSessionTest, StaleHandshakeBytesAreNoAnswer) {
    DetectRecordingView view;
    ScriptedPrompts prompts;
    CEquipmentDetector detector(view);
    RawTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    UseTerminal(terminal);
    const std::string stale{kXoff, kAck, kXoff, kAck};

    terminal.Send(stale);
    EXPECT_EQ(detector.CheckBootMode(115200, "TV-VARDEX-II", "*?MN", "False", "", "1A",
                                     terminal.Path(), "1"),
              BootModeResult::NoAnswer);

    WriteText(g_strProgramFolder + "/Equipment.xml",
              "<?xml version=\"1.0\"?>\n<Equipment><A><Name>TV-VARDEX-II</Name><Baud>115200</Baud>"
              "<Command>*?MN</Command></A></Equipment>\n");
    ::setenv("VELMORA3_PORTS", terminal.Path().c_str(), 1);
    WriteClientXml({{"ComPort", "1"}});
    g_SerialPort.Close();
    terminal.Send(stale);
    detector.ScanComPorts();
    EXPECT_TRUE(detector.FoundPorts().empty());
}

// An instrument sends XON every 100 ms while idle, and the port keeps them until a program
// opens it. Were they read, the 21 reads of the XOFF wait after "*" would find only old XONs:
// the scan, the mode check and the identity read would each miss the instrument.
TEST_F(LinkSessionTest, IdleXonsKeptFromBeforeTheOpenDoNotHideTheInstrument) {
    std::vector<std::unique_ptr<InstrumentSimulator>> sims;
    for (int i = 0; i < 3; ++i) {
        sims.push_back(std::make_unique<InstrumentSimulator>());
        ASSERT_TRUE(sims.back()->IsRunning());
        sims.back()->SetXonIntervalMs(100);
        sims.back()->SetIdleXonsPileUp(true);
    }
    constexpr size_t kXoffReads = 21;
    for (const auto& sim : sims) {
        ASSERT_TRUE(sim->WaitForBytesWaiting(kXoffReads + 1, kEventBoundMs));
    }
    SetCommandType(1);

    DetectRecordingView view;
    ScriptedPrompts prompts;
    CEquipmentDetector detector(view);
    WriteText(g_strProgramFolder + "/Equipment.xml",
              "<?xml version=\"1.0\"?>\n<Equipment><A><Name>TV-VARDEX-II</Name><Baud>115200</Baud>"
              "<Command>*?MN</Command></A></Equipment>\n");
    ::setenv("VELMORA3_PORTS", sims[0]->SlavePath().c_str(), 1);
    WriteClientXml({{"ComPort", "1"}});
    detector.ScanComPorts();
    ::unsetenv("VELMORA3_PORTS");
    EXPECT_EQ(detector.FoundPorts(), std::vector<std::string>{sims[0]->SlavePath()});

    EXPECT_EQ(detector.CheckBootMode(115200, "TV-VARDEX-II", "*?MN", "False", "", "",
                                     sims[1]->SlavePath(), "1"),
              BootModeResult::Normal);
    EXPECT_TRUE(
        detector.GetEquipmentDetails(sims[2]->SlavePath(), 115200, "*?MN", "*?ID", "*?VR", "1"));
    EXPECT_EQ(g_pEquipmentInfo->Identity().name, "TV-VARDEX-II");
    EXPECT_TRUE(prompts.Boxes().empty());
    g_SerialPort.Close();
}

TEST_F(LinkSessionTest, FailedOpenLeavesThePortClosed) {
    InstrumentSimulator& sim = StartSimulator();
    LinkSession& session = LinkSession::Instance();
    ASSERT_EQ(session.OpenAtRecord(), SerialResult::Success);

    EXPECT_EQ(session.Open("/dev/velmora3-no-such-port", 115200), SerialResult::FileNotFound);
    EXPECT_FALSE(g_SerialPort.IsOpen());

    CSerial holder; // another program holds the instrument's port
    ASSERT_EQ(holder.Open(sim.SlavePath()), SerialResult::Success);
    EXPECT_EQ(session.OpenAtRecord(), SerialResult::SharingViolation);
    EXPECT_FALSE(g_SerialPort.IsOpen());
    holder.Close();

    ASSERT_EQ(session.OpenAtRecordWhenClosed(), SerialResult::Success);
    session.Close();
    EXPECT_FALSE(g_SerialPort.IsOpen());
}

TEST_F(LinkSessionTest, OneBaudRuleForTheRecord) {
    InstrumentSimulator& sim = StartSimulator();
    const std::pair<int, int> cases[] = {
        {9600, 9600},    {19200, 19200},   {115200, 115200}, {230400, 230400},
        {-1, 115200},    {0, 115200},      {4800, 115200},   {38400, 115200},
        {57600, 115200}, {460800, 115200}, {921600, 115200},
    };
    const std::pair<const char*, std::function<void()>> opens[] = {
        {"OpenAtRecord", [] { LinkSession::Instance().OpenAtRecord(); }},
        {"CEquipmentCommands::OpenPort", [&] { CEquipmentCommands().OpenPort(sim.SlavePath()); }},
        {"ResOpenPort", [] { ResOpenPort(); }},
        {"OpenScriptPort", [] { EquipmentLink().OpenScriptPort(); }},
    };
    for (const auto& [recordBaud, linkBaud] : cases) {
        SCOPED_TRACE(recordBaud);
        EXPECT_EQ(LinkBaudRate(recordBaud), linkBaud);
        g_pEquipmentInfo->ModifyIdentity(
            [baud = recordBaud](EquipmentIdentity& identity) { identity.baudRate = baud; });
        for (const auto& [name, open] : opens) {
            g_SerialPort.Close();
            open();
            EXPECT_EQ(g_SerialPort.GetBaudRate(), linkBaud) << name;
        }
    }
}

} // namespace

// The restore step after an aborted image send tells the instrument its baud with a raw
// command; a stop cuts the wait for what comes back, never the command itself.
TEST_F(LinkSessionTest, AStoppedJobStillSendsARawCommandButDoesNotWaitForItsAnswer) {
    RawTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    UseTerminal(terminal);
    ASSERT_EQ(LinkSession::Instance().OpenAtRecord(), SerialResult::Success);
    std::stop_source stopped;
    stopped.request_stop();
    const OwnTimer timer;
    {
        ScopedJobStop current(stopped.get_token());
        CEquipmentCommands().SendRawCommand("*SB115200");
    }
    // Unstopped, the wait for what comes back would last the ACK time-out.
    EXPECT_LT(timer.Own(), std::chrono::milliseconds(CurrentLinkTiming().ackTimeoutMs / 2));
    EXPECT_EQ(terminal.Received(kEventBoundMs), "*SB115200\r");
}
