#include "ProtocolScriptedPeer.h"
#include "ProtocolSimFixture.h"

#include "link/EquipmentCommands.h"
#include "support/OwnTime.h"

#include <chrono>

namespace {

class ProtocolAnswersTest : public ProtocolSimFixture {
protected:
    // Points the record at the peer's terminal and opens the port there.
    void UsePort(const std::string& path, int commandType = 1) {
        g_SerialPort.Close();
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = path;
            identity.baudRate = 115200;
            identity.commandType = commandType;
        });
        CEquipmentCommands().OpenPort(path);
        ASSERT_TRUE(g_SerialPort.IsOpen());
    }
};

TEST_F(ProtocolAnswersTest, QueryValueDropsTheEchoOfTheCommandType) {
    // The simulator echoes 3 characters as a type-0 instrument and 4 as a type-1 one; a type-1
    // record finds no 4-character echo in a type-0 answer.
    const std::tuple<int, int, std::string> cases[] = {
        {0, 0, "3.10"}, {1, 1, "3.10"}, {-1, 1, "3.10"}, {0, 1, "R3.10"}, {1, 0, "ERR"},
    };
    for (const auto& [recordType, instrumentType, expected] : cases) {
        SCOPED_TRACE(std::to_string(recordType) + " / " + std::to_string(instrumentType));
        SimProfile profile = VardexIIProfile();
        profile.commandType = instrumentType;
        StartSimulator(profile);
        SetCommandType(recordType);
        EXPECT_EQ(CEquipmentCommands().QueryValue("*?VR"), expected);
    }
}

// An answer is the command's echo, the value and a CR, with XON bytes anywhere; the echo goes
// only when it is the command's. Any other answer is garbled, and no value.
TEST_F(ProtocolAnswersTest, AnswersAreCleanedBeforeTheEchoGoes) {
    const std::string garbled = "Garbled answer received for the command :*?XY";
    const std::tuple<std::string, int, std::string, std::string> cases[] = {
        {"*?X12\r\x11", 0, "12", "Result for the command *?XY : *?X12"},
        {"*?XY12\r\x11", 1, "12", "Result for the command *?XY : *?XY12"},
        {"*?\x11XY12\r", 1, "12", "Result for the command *?XY : *?XY12"},
        {"*?XY\r\x11", 1, "", "Result for the command *?XY : *?XY"}, // no value: empty, not ERR
        {"\r\x11\r", 1, "ERR", "NULL value received for the command :*?XY"},
        {"abc12\r\x11", 0, "ERR", garbled},       // not the command's echo
        {"*?XY12", 1, "ERR", garbled},            // cut short
        {"*?\r\x11", 0, "ERR", garbled},          // shorter than the echo
        {"*?XY12\r\x11Q\x82", 1, "ERR", garbled}, // more after the CR
        {"*?XY1\r2\r", 1, "ERR", garbled},
    };
    for (const auto& [answer, commandType, expected, logLine] : cases) {
        SCOPED_TRACE(answer);
        ScriptedPeer peer(std::string{kXoff, kAck} + answer);
        ASSERT_TRUE(peer.Ok());
        UsePort(peer.Path(), commandType);
        EXPECT_EQ(CEquipmentCommands().QueryValue("*?XY"), expected);
        EXPECT_TRUE(Logged(logLine)) << WholeLog();
    }
}

TEST_F(ProtocolAnswersTest, AskEquipmentCallsAnEmptyAnswerNak) {
    ScriptedPeer peer(std::string{kXoff, kAck} + "\r\x11");
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Path());
    EXPECT_EQ(CEquipmentCommands().AskEquipment("*?XY"), "NAK");
    EXPECT_TRUE(Logged("Serial port error for the command : *?XY"));
}

TEST_F(ProtocolAnswersTest, WaitForAckPassesOverTenStrayBytes) {
    const std::tuple<std::string, std::string> cases[] = {
        {std::string(10, 'j') + kAck, "ACK"},  {std::string(11, 'j') + kAck, "ERR"},
        {std::string(3, 'j') + kNak, "NAK"},   {std::string{kXon, kAck}, "ERR"},
        {std::string{'j', kXon, kAck}, "ERR"},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes);
        RawTerminal terminal;
        ASSERT_TRUE(terminal.Ok());
        UsePort(terminal.Path());
        terminal.Send(bytes);
        EXPECT_EQ(CEquipmentCommands().WaitForAck(10), expected);
    }
}

TEST_F(ProtocolAnswersTest, SkipXonFlagFollowsTheLastCr) {
    InstrumentSimulator& sim = StartSimulator();
    CEquipmentCommands().OpenPort(sim.SlavePath());
    AwaitReadyXon();
    bool skipXon = false;
    EXPECT_EQ(SendQueryWithAnswer(skipXon, "*?VR"), "*?VR3.10\r\x11");
    EXPECT_TRUE(skipXon);

    // With the flag set no XON is awaited, so an instrument that sends none still answers.
    sim.SetNoXonBetweenExchanges();
    EXPECT_EQ(SendQueryWithAnswer(skipXon, "*?VR"), "*?VR3.10\r");
    EXPECT_FALSE(skipXon);
    EXPECT_EQ(SendQueryWithAnswer(skipXon, "*?VR"), "ErrXON"); // nothing waiting, none coming
    EXPECT_FALSE(skipXon);
}

TEST_F(ProtocolAnswersTest, SkipXonFlagKeptWithoutCr) {
    for (const bool start : {false, true}) {
        ScriptedPeer peer(std::string{kXon, kXoff, kAck} + "abc");
        ASSERT_TRUE(peer.Ok());
        UsePort(peer.Path());
        bool skipXon = start;
        EXPECT_EQ(SendQueryWithAnswer(skipXon, "*?XY"), "abc");
        EXPECT_EQ(skipXon, start);
    }
}

TEST_F(ProtocolAnswersTest, BaudRatesTheLinkConfigures) {
    InstrumentSimulator& sim = StartSimulator();
    CEquipmentCommands commands;
    const std::string port = sim.SlavePath();
    const std::tuple<int, int> openCases[] = {
        {38400, 115200}, {-1, 115200}, {9600, 9600}, {19200, 19200}, {230400, 230400}};
    for (const auto& [recordBaud, configured] : openCases) {
        g_SerialPort.Close();
        g_pEquipmentInfo->ModifyIdentity(
            [baud = recordBaud](EquipmentIdentity& identity) { identity.baudRate = baud; });
        commands.OpenPort(port);
        EXPECT_EQ(g_SerialPort.GetBaudRate(), configured) << recordBaud;
    }
    g_pEquipmentInfo->ModifyIdentity([](EquipmentIdentity& identity) { identity.baudRate = 9600; });
    commands.SwitchBaudRate(57600);
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 115200);
    EXPECT_TRUE(Logged("115200 baud rate is assigned for the port by default"));
    commands.SwitchBaudRate(230400);
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 230400);
    EXPECT_TRUE(Logged("230400 baud rate is assigned for the port :" + port + " successfully"));
}

TEST_F(ProtocolAnswersTest, ClosedPortFailsAtOnceWhereTheRoutineDoesNotOpen) {
    SetLinkTiming(LinkTiming{}); // a wait for XON would take 3 s
    g_pEquipmentInfo->ModifyIdentity(
        [](EquipmentIdentity& identity) { identity.port = "/dev/velmora3-no-such-port"; });
    const OwnTimer timer;
    EXPECT_EQ(CEquipmentCommands().SendDataLine("S00600004844521B\r"), "PROTXON");
    EXPECT_EQ(SendCommandLine("*BEEP"), "ErrXON");
    EXPECT_EQ(CEquipmentCommands().QueryValue("*?VR"), "ERR"); // opening fails silently
    EXPECT_LT(timer.Own(), std::chrono::milliseconds(1000));
    EXPECT_FALSE(g_SerialPort.IsOpen());
}

TEST_F(ProtocolAnswersTest, RawCommandAndFlushLogWhatCameBack) {
    ScriptedPeer peer("raw-answer", false);
    ASSERT_TRUE(peer.Ok());
    UsePort(peer.Path());
    CEquipmentCommands commands;
    commands.SendRawCommand(" *RAW ");
    EXPECT_TRUE(Logged("RAWTX command issued to the equipment"));
    EXPECT_NE(WholeLog().find("Value received from the equipment after RAWTX command is : <-->"),
              std::string::npos);
    commands.WaitFlushing(2);
    // Raw bytes stand in the log as they came, without a line of their own.
    EXPECT_NE(WholeLog().find("raw-answerDelay introduced for 2 seconds<-->"), std::string::npos)
        << WholeLog();
}

} // namespace
