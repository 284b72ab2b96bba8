// The XON and ACK time-outs of Client.xml as the port waits them.
#include "ProtocolScriptedPeer.h"
#include "ProtocolTestFixture.h"

#include "core/AppFlags.h"
#include "core/Numbers.h"
#include "core/Settings.h"
#include "link/EquipmentCommands.h"
#include "support/OwnTime.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <tuple>

namespace {

// What a wait may take beyond its length besides waiting for a processor.
constexpr double kSlackMs = 300;

// The wait lasts at least its length (wall time) and at most that and the slack (own time).
void ExpectWaitOf(int lengthMs, const std::function<void()>& wait) {
    const OwnTimer timer;
    wait();
    EXPECT_GE(timer.Wall().count(), lengthMs);
    EXPECT_LT(timer.Own().count(), lengthMs + kSlackMs);
}

class LinkTimeoutsTest : public ProtocolTestFixture {};

// A value that is not a positive number of seconds gives the default (here that of the scaled
// table), says so once in the log, and the port waits what the settings then hold.
TEST_F(LinkTimeoutsTest, PortWaitsWhatClientXmlGivesOrTheDefault) {
    const LinkTiming timing = LinkTiming::Scaled(30);
    SetLinkTiming(timing);
    struct Case {
        std::string xon;
        std::string ack;
        int xonMs;
        int ackMs;
    };
    const Case cases[] = {
        {"0", "abc", timing.xonTimeoutMs, timing.ackTimeoutMs},
        {"-2", "", timing.xonTimeoutMs, timing.ackTimeoutMs},
        {"", "-1", timing.xonTimeoutMs, timing.ackTimeoutMs},
        {"1", " 1s", 1000, 1000},
    };
    RawTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    ASSERT_EQ(g_SerialPort.Open(terminal.Path(), 0, 0, true), SerialResult::Success);
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.xon + "' / '" + c.ack + "'");
        std::filesystem::remove(g_strUserFolder + "/Log/Day.log");
        WriteClientXml({{"XON_Timeout", c.xon}, {"ACK_Timeout", c.ack}});
        ReadLinkTimeouts(timing.xonTimeoutMs, timing.ackTimeoutMs);
        EXPECT_EQ(g_nXonTimeoutMs.load(), c.xonMs);
        EXPECT_EQ(g_nAckTimeoutMs.load(), c.ackMs);

        ExpectWaitOf(c.xonMs, [] { WaitForXon(0); });
        ExpectWaitOf(c.ackMs, [] { WaitForAckNak(); });

        const std::vector<std::string> entries = LogEntries();
        for (const auto& [key, value, defaultMs] :
             {std::tuple{"XON_Timeout", c.xon, timing.xonTimeoutMs},
              std::tuple{"ACK_Timeout", c.ack, timing.ackTimeoutMs}}) {
            const std::string line =
                std::string(key) + " of Client.xml is not a positive number of seconds : " + value +
                ". The default of " + std::to_string(defaultMs) + " ms is used.";
            const bool defaulted = !value.empty() && AtoiLeading(value) <= 0;
            EXPECT_EQ(std::count(entries.begin(), entries.end(), line), defaulted ? 1 : 0) << line;
        }
    }
    g_SerialPort.Close();
}

TEST_F(LinkTimeoutsTest, ProgramDefaultsAreThreeAndFifteenSeconds) {
    WriteClientXml({{"XON_Timeout", "0"}, {"ACK_Timeout", "x"}});
    ReadLinkTimeouts();
    EXPECT_EQ(g_nXonTimeoutMs.load(), 3000);
    EXPECT_EQ(g_nAckTimeoutMs.load(), 15000);
    EXPECT_EQ(XonTimeoutInForceMs(), 3000u);
    EXPECT_EQ(AckTimeoutInForceMs(), 15000u);
    WriteClientXml({{"XON_Timeout", "9999999999"}, {"ACK_Timeout", "20"}});
    ReadLinkTimeouts();
    EXPECT_EQ(g_nXonTimeoutMs.load(), INT_MAX);
    EXPECT_EQ(g_nAckTimeoutMs.load(), 20000);
}

} // namespace
