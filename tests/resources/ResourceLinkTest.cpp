/*
 * Checks the resource link routines at byte level. The wait tests open the port on a bare terminal
 * and feed it chosen bytes, so what is left unread shows how many reads a wait made; the query,
 * command and block tests talk to the instrument simulator and check its records and the log. Two
 * globals steer the outcome: g_bResTransferActive decides whether an abortable wait goes on
 * reading, and g_bResXonSeen whether the next query needs a fresh XON. Both are set before each
 * test and cleared after it.
 */
#include "resources/ResourceLink.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "resources/FolderCode.h"
#include "support/EventBound.h"
#include "support/PtyPeer.h"
#include "support/SimImageRecords.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Cuts to whole milliseconds, so a result can read up to one below the real time.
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
        // Set to true because the abortable waits use up their full read count only while a
        // transfer is active.
        g_bResTransferActive = true;
    }
    void TearDown() override {
        g_bResTransferActive = false;
        g_bResXonSeen = false;
        UpdateTestFixture::TearDown();
        // Released last, so the terminal still exists while the base class tears down.
        m_peer.reset();
    }

    // A bare terminal in place of the instrument, with the port open at it.
    PtyPeer& StartPeer() {
        // The fixture owns the peer; the returned reference stays valid until TearDown or another
        // StartPeer.
        m_peer = std::make_unique<PtyPeer>();
        EXPECT_TRUE(m_peer->IsOpen());
        g_pEquipmentInfo->ModifyIdentity(
            [&](EquipmentIdentity& identity) { identity.port = m_peer->SlavePath(); });
        CEquipmentCommands().OpenPort(m_peer->SlavePath());
        return *m_peer;
    }

    // The bytes wait at the port before the test goes on.
    static void SendFromPeer(PtyPeer& peer, const std::string& bytes) {
        // ASSERT macros need a void function, and a failure here returns from this helper only,
        // not from the calling test.
        peer.Send(bytes);
        ASSERT_TRUE(peer.WaitUntilSent(kEventBoundMs));
        ASSERT_EQ(g_SerialPort.WaitForEvent(kEventBoundMs), SerialResult::Success);
    }

    std::unique_ptr<PtyPeer> m_peer;
};

// The waits count their reads by the bytes they take: stray bytes stand before an XON, so each
// read shows, whatever the machine's load.
TEST_F(ResourceLinkTest, AbortableXonWaitReadsOnceMoreThanItsCountUntilStopped) {
    PtyPeer& peer = StartPeer();
    const int xonTimeout = g_nXonTimeoutMs;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ResWaitForXonAbortable(5), "ERR"); // six reads of silence
    // A count of 5 means six reads, each running into the timeout. With a timeout of 100 ms the
    // bound would be 590, the 10 allowing for rounding and timers that end a little early.
    EXPECT_GE(ElapsedMs(start), 6 * xonTimeout - 10);

    SendFromPeer(peer, "jjjjjj\x11");
    EXPECT_EQ(ResWaitForXonAbortable(5), "ERR"); // six stray bytes, the XON left unread
    EXPECT_EQ(ResWaitForXonAbortable(0), "XON");

    // With the flag down the wait still makes its first read, which takes the "j", and then gives
    // up. The XON behind it is left for the next call.
    g_bResTransferActive = false;
    SendFromPeer(peer, "j\x11");
    EXPECT_EQ(ResWaitForXonAbortable(5), "ERR"); // one read instead of six
    EXPECT_EQ(ResWaitForXonAbortable(0), "XON"); // one read, whatever the flag
}

TEST_F(ResourceLinkTest, AbortableXoffWaitEndsWhenTheTransferStops) {
    PtyPeer& peer = StartPeer();
    // The wait takes one byte per read, so 51 stray bytes use up all its reads and the XOFF is the
    // first byte the second call meets.
    SendFromPeer(peer, std::string(51, 'j') + "\x13");
    EXPECT_EQ(ResWaitForXoffAbortable(), "ERR"); // 51 reads, the XOFF left unread
    EXPECT_EQ(ResWaitForXoffAbortable(), "XOFF");

    g_bResTransferActive = false;
    SendFromPeer(peer, "j\x13");
    EXPECT_EQ(ResWaitForXoffAbortable(), "ERR"); // one read
    EXPECT_EQ(ResWaitForXoffAbortable(), "XOFF");
}

TEST_F(ResourceLinkTest, AckWaitTakesOneByteOnly) {
    // Two equal bytes show how many were taken: had the ACK wait read on past the first, the XON
    // wait below would find nothing.
    SendFromPeer(StartPeer(), "\x11\x11");
    EXPECT_EQ(ResWaitForAck(), "ERR"); // an XON is no ACK
    EXPECT_EQ(ResWaitForXon(), "XON"); // the second one is still there
}

TEST_F(ResourceLinkTest, QueryAnswerDropsCrAndXonAndRemembersTheTrailingXon) {
    InstrumentSimulator& instrument = StartInstrument();
    instrument.SetQueryAnswer("*?FI05", "3");
    // The spaces around the command do not stop the simulator from matching it, yet the log keeps
    // them as passed in.
    EXPECT_EQ(ResSendQuery("  *?FI05 "), "*?FI3");
    EXPECT_TRUE(g_bResXonSeen);
    EXPECT_TRUE(Logged("Result for the command   *?FI05  : SUCCESS"));
    EXPECT_TRUE(Logged("Result is : *?FI3"));

    // With the XON already seen the next query does not wait for one.
    instrument.SetNoXonBetweenExchanges();
    // The first query left g_bResXonSeen true, so this one succeeds without an XON. Its own answer
    // brings none, the flag drops to false, and the third query waits in vain and returns
    // "ErrXON".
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
    // The error text names the step that failed: a NAK gives "ErrACK", a missing XOFF "ErrXOFF".
    instrument.SetNakAtLine(1);
    EXPECT_EQ(ResSendCommand("*FD05old"), "ErrACK");
    EXPECT_TRUE(Logged("NAK received for the command :*FD05old"));
    instrument.SetNoXoff(true);
    EXPECT_EQ(ResSendCommand("*FD05old"), "ErrXOFF");
    instrument.SetNoXoff(false);

    // The 305-character command is refused before anything is sent, which the unchanged line count
    // proves. It shares the result "ErrXON" with a missing XON, so only the log tells the two
    // apart.
    size_t before = instrument.ReceivedLines().size();
    EXPECT_EQ(ResSendCommand("*FD05" + std::string(300, 'x')), "ErrXON");
    EXPECT_TRUE(LoggedStartingWith("Command too long for the send buffer, not sent :*FD05xx"));
    EXPECT_EQ(instrument.ReceivedLines().size(), before);
}

TEST_F(ResourceLinkTest, RefusedLongCommandKeepsPasswordsOutOfTheLog) {
    StartInstrument();
    // The four characters between "*" and "&" are logged as "####", while the rest of the command
    // stays readable.
    EXPECT_EQ(ResSendCommand("*8613&" + std::string(300, 'x')), "ErrXON");
    EXPECT_TRUE(LoggedStartingWith("Command too long for the send buffer, not sent :*####&xx"));
}

TEST_F(ResourceLinkTest, BlockOfFiftyGoesAsFiftyOneBytes) {
    InstrumentSimulator& instrument = StartInstrument();
    // Fifty data bytes with the values 1 to 50, and one more place for the checksum.
    std::vector<uint8_t> block(51);
    for (size_t i = 0; i < 50; ++i)
        block[i] = static_cast<uint8_t>(i + 1);
    // Taken over the first 50 bytes only; the length passed to ResSendBlock is likewise 50,
    // although 51 bytes go out.
    block[50] = BlockChecksum(std::string_view(reinterpret_cast<char*>(block.data()), 50));
    ASSERT_EQ(ResSendCommand("*FL0000003232" + std::string(FolderCode::Image) + "pic"), "ACK");
    EXPECT_TRUE(ResSendBlock(50, block.data()));
    std::vector<SimReceivedFile> files = instrument.ReceivedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].data, std::string(block.begin(), block.begin() + 50));
    EXPECT_TRUE(files[0].complete);

    ASSERT_EQ(ResSendCommand("*FL000000323206bad"), "ACK");
    // Flipping the lowest bit makes the checksum wrong for certain while the data stays the same,
    // so the NAK can come only from the check. The log line then begins with the block's own first
    // bytes, 1, 2 and 3.
    block[50] ^= 1;
    EXPECT_FALSE(ResSendBlockAbortable(50, block.data()));
    EXPECT_TRUE(LoggedStartingWith("NAK received for the command :\x01\x02\x03"));
}

TEST_F(ResourceLinkTest, PortRoutines) {
    StartInstrument();
    // Closed first so that ResOpenPort has a port to open. Later the rate tells whether a second
    // call reopened it: a fresh open would bring back 115200 instead of leaving 230400.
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
    // A kind without a single code gives an empty string, not a default, so a caller has to check
    // for it before building a command.
    EXPECT_EQ(FolderCodeForKind("ChannelPlan"), "");
    EXPECT_EQ(FolderCodeForKind("Ter"), "");
}
