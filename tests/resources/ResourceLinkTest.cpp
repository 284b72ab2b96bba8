#include "resources/ResourceLink.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "resources/FolderCode.h"
#include "support/SimImageRecords.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

} // namespace

class ResourceLinkTest : public UpdateTestFixture {
protected:
    void SetUp() override {
        UpdateTestFixture::SetUp();
        g_bResXonSeen = false;
        g_bResTransferActive = true;
    }
    void TearDown() override {
        g_bResTransferActive = false;
        g_bResXonSeen = false;
        UpdateTestFixture::TearDown();
    }
};

TEST_F(ResourceLinkTest, AbortableXonWaitReadsOnceMoreThanItsCountUntilStopped) {
    InstrumentSimulator& instrument = StartInstrument();
    instrument.SetNoXon(true);
    const int xonTimeout = g_nXonTimeoutMs;

    Clock::time_point start = Clock::now();
    EXPECT_EQ(ResWaitForXonAbortable(5), "ERR");
    EXPECT_GE(ElapsedMs(start), 6 * xonTimeout - 10);

    g_bResTransferActive = false;
    start = Clock::now();
    EXPECT_EQ(ResWaitForXonAbortable(5), "ERR");
    // One read instead of six; the bound leaves room for a loaded machine.
    EXPECT_LT(ElapsedMs(start), 4 * xonTimeout);

    instrument.SetNoXon(false);
    EXPECT_EQ(ResWaitForXonAbortable(0), "XON"); // one read, whatever the flag
}

TEST_F(ResourceLinkTest, AbortableXoffWaitEndsWhenTheTransferStops) {
    InstrumentSimulator& instrument = StartInstrument();
    instrument.SetNoXon(true);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(ResWaitForXoffAbortable(), "ERR");
    int fullWait = ElapsedMs(start);
    g_bResTransferActive = false;
    start = Clock::now();
    EXPECT_EQ(ResWaitForXoffAbortable(), "ERR");
    EXPECT_LT(ElapsedMs(start) * 3, fullWait);
}

TEST_F(ResourceLinkTest, AckWaitTakesOneByteOnly) {
    StartInstrument(); // idle XON bytes come
    EXPECT_EQ(ResWaitForAck(), "ERR");
    EXPECT_EQ(ResWaitForXon(), "XON");
}

TEST_F(ResourceLinkTest, QueryAnswerDropsCrAndXonAndRemembersTheTrailingXon) {
    InstrumentSimulator& instrument = StartInstrument();
    instrument.SetQueryAnswer("*?FI05", "3");
    EXPECT_EQ(ResSendQuery("  *?FI05 "), "*?FI3");
    EXPECT_TRUE(g_bResXonSeen);
    EXPECT_TRUE(Logged("Result for the command   *?FI05  : SUCCESS"));
    EXPECT_TRUE(Logged("Result is : *?FI3"));

    // With the XON already seen the next query does not wait for one.
    instrument.SetNoXon(true);
    EXPECT_EQ(ResSendQuery("*?FI05"), "*?FI3");
    EXPECT_FALSE(g_bResXonSeen); // no XON after this answer's CR
    EXPECT_EQ(ResSendQuery("*?FI05"), "ErrXON");
    EXPECT_TRUE(Logged("XON not received for the command :*?FI05"));
}

TEST_F(ResourceLinkTest, CommandResults) {
    InstrumentSimulator& instrument = StartInstrument();
    instrument.AddInstrumentFile("05", "old", "x");
    instrument.AddInstrumentFile("05", "old2", "x");
    EXPECT_EQ(ResSendCommand("*FD05old"), "ACK");
    EXPECT_TRUE(Logged("Result for the command *FD05old : Success"));
    EXPECT_TRUE(ResSendCommandChecked("*FD05old2"));
    instrument.SetNakAtLine(1);
    EXPECT_EQ(ResSendCommand("*FD05old"), "ErrACK");
    EXPECT_TRUE(Logged("NAK received for the command :*FD05old"));
    instrument.SetNoXoff(true);
    EXPECT_EQ(ResSendCommand("*FD05old"), "ErrXOFF");
    instrument.SetNoXoff(false);

    size_t before = instrument.ReceivedLines().size();
    EXPECT_EQ(ResSendCommand("*FD05" + std::string(300, 'x')), "ErrXON");
    EXPECT_TRUE(LoggedStartingWith("Command too long for the send buffer, not sent :*FD05xx"));
    EXPECT_EQ(instrument.ReceivedLines().size(), before);
}

TEST_F(ResourceLinkTest, RefusedLongCommandKeepsPasswordsOutOfTheLog) {
    StartInstrument();
    EXPECT_EQ(ResSendCommand("*8613&" + std::string(300, 'x')), "ErrXON");
    EXPECT_TRUE(LoggedStartingWith("Command too long for the send buffer, not sent :*####&xx"));
}

TEST_F(ResourceLinkTest, BlockOfFiftyGoesAsFiftyOneBytes) {
    InstrumentSimulator& instrument = StartInstrument();
    std::vector<uint8_t> block(51);
    for (size_t i = 0; i < 50; ++i)
        block[i] = static_cast<uint8_t>(i + 1);
    block[50] = BlockChecksum(std::string_view(reinterpret_cast<char*>(block.data()), 50));
    ASSERT_EQ(ResSendCommand("*FL0000003232" + std::string(FolderCode::Image) + "pic"), "ACK");
    EXPECT_TRUE(ResSendBlock(50, block.data()));
    std::vector<SimReceivedFile> files = instrument.ReceivedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].data, std::string(block.begin(), block.begin() + 50));
    EXPECT_TRUE(files[0].complete);

    ASSERT_EQ(ResSendCommand("*FL000000323206bad"), "ACK");
    block[50] ^= 1;
    EXPECT_FALSE(ResSendBlockAbortable(50, block.data()));
    EXPECT_TRUE(LoggedStartingWith("NAK received for the command :\x01\x02\x03"));
}

TEST_F(ResourceLinkTest, PortRoutines) {
    StartInstrument();
    g_SerialPort.Close();
    ResOpenPort();
    EXPECT_TRUE(g_SerialPort.IsOpen());
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 115200);
    EXPECT_EQ(ResReopenAt230400(), 230400);
    ResOpenPort(); // open already: nothing changes
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 230400);
    ResClosePort();
    EXPECT_FALSE(g_SerialPort.IsOpen());
}

TEST(FolderCodes, KindsWithOneCode) {
    EXPECT_EQ(FolderCodeForKind("Datalogger"), "0A");
    EXPECT_EQ(FolderCodeForKind("Language"), "19");
    EXPECT_EQ(FolderCodeForKind("ChannelPlan"), "");
    EXPECT_EQ(FolderCodeForKind("Ter"), "");
}
