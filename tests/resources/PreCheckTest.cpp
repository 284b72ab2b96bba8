/*
 * Checks what happens before a transfer: ResourceDetection makes sure that the instrument is
 * known, detects it if not, and asks the server whether newer firmware exists. A local HTTP server
 * plays the servlet and the simulator plays the instrument. The result shows in the status labels,
 * the log and the activity flags. The global equipment identity decides which way the check goes,
 * so the tests set it before they start.
 */
#include "link/LinkTiming.h"
#include "resources/EquipmentJobs.h"
#include "resources/ResourceFixture.h"
#include "support/HttpTestServer.h"
#include "update/ServerQueries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

class PreCheckTest : public ResourceFixture {
protected:
    // The two files together give the address of the query: the base URL of the test server,
    // /servlet/ and the name Check, which is the path the tests serve.
    void SetUp() override {
        ResourceFixture::SetUp();
        WriteText(g_strUserFolder + "/Client.xml",
                  ConfigText("Client", {{"ComPort", "1"},
                                        {"Server_Location", m_server.BaseUrl()},
                                        {"Servlet_Path", "/servlet/"}}));
        WriteText(g_strProgramFolder + "/Server.xml", ConfigText("Server", {{"5", "Check"}}));
        m_servlet = QueryFirmwareServlet;
    }
    // The variable outlives the test, so it is removed here; otherwise a later test would look for
    // the port of a simulator that is gone.
    void TearDown() override {
        ::unsetenv("VELMORA3_PORTS");
        ResourceFixture::TearDown();
    }
    // Builds a new object for each call, over the view and activity shared by the fixture, so the
    // calls of one test are linked only through those and the global identity.
    ResourceDetection Detection() { return ResourceDetection(*m_view, *m_activity, m_servlet); }

    HttpTestServer m_server;
};

TEST_F(PreCheckTest, ServerRepliesGoToTheStatusLabelsAndTheLog) {
    struct Case {
        const char* reply;
        const char* status; // empty: none
        const char* logLine;
    };
    const Case cases[] = {
        {"AVAILABLE<>3.20", "T163",
         "Latest version found for the equipment while checking for Reminder"},
        {"NOTAVAILABLE", "T30", "Server reports your equipment is up-to date"},
        {"  ", "T30", "Server reports your equipment is up-to date"},
        {"Myerror in servlet", "", "Problem in retrieving details from the Server"},
        {"<html>java</html>", "", "Internet down or Server unavailable"},
    };
    g_pEquipmentInfo->SetIdentity({"TV-VARDEX-II", "3.10", "/dev/null", "2003417", 1, 0x1A, 20});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_server.Serve("/servlet/Check", HttpTestReply::Text(c.reply));
        // The labels pile up over the cases, so the count taken before the call shows whether a
        // reply added none.
        const size_t before = m_view->MainStatusTexts().size();
        Detection().CheckResServerVersion();
        const std::vector<std::string> statuses = m_view->MainStatusTexts();
        if (*c.status == '\0')
            EXPECT_EQ(statuses.size(), before);
        else
            EXPECT_EQ(statuses.back(), c.status);
        EXPECT_TRUE(Logged(c.logLine));
    }
    m_server.Serve("/servlet/Check", HttpTestReply::Status(500));
    m_server.Stop();
    Detection().CheckResServerVersion();
    EXPECT_TRUE(Logged("Internet down or Server unavailable"));
}

// An empty identity has no family to ask about, so the check stops before any request goes out.
TEST_F(PreCheckTest, AnUnknownFamilyAsksNothing) {
    g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
    Detection().CheckResServerVersion();
    EXPECT_TRUE(Logged("Wrong family ID found in CheckResServerVersion()"));
    EXPECT_TRUE(m_server.Requests().empty());
}

// A refused password is only logged. As the identity is already complete, neither detection nor
// the server is needed.
TEST_F(PreCheckTest, ACompleteIdentityPassesEvenWhenThePasswordIsRefused) {
    InstrumentSimulator& sim = StartComplete();
    sim.SetRefusedLine("*8613&");
    EXPECT_TRUE(Detection().CheckEquipmentBeforeTransfer());
    EXPECT_TRUE(Logged("Error while issuing the password after checking the Equipment"));
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(PreCheckTest, AnIncompleteIdentityIsDetectedAgainAndTheServerAsked) {
    // The instrument's own time-outs: every wait of this detection ends with its answer, which a
    // busy machine may delay beyond a scaled-down time-out.
    SetLinkTiming(LinkTiming{});
    InstrumentSimulator& sim = StartInstrument();
    ::setenv("VELMORA3_PORTS", sim.SlavePath().c_str(), 1);
    // Emptying the identity is what forces the detection; VELMORA3_PORTS gives it the simulator's
    // port to try.
    g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
    m_server.Serve("/servlet/Check", HttpTestReply::Text("NOTAVAILABLE"));
    ASSERT_TRUE(Detection().CheckEquipmentBeforeTransfer());
    EXPECT_EQ(g_pEquipmentInfo->Identity().name, "TV-VARDEX-II");
    const std::vector<std::string> statuses = m_view->MainStatusTexts();
    ASSERT_FALSE(statuses.empty());
    // The label for a server that has nothing newer, so the query did follow the detection.
    EXPECT_EQ(statuses.back(), "T30");
    EXPECT_FALSE(LoggedStartingWith("Scanning port : "));
}

// An instrument in boot mode is found but does not count as detected: the call returns false, and
// bootMode tells the caller why. No box opens and the server is not asked.
TEST_F(PreCheckTest, ABootModeInstrumentEndsTheDetectionWithoutAQuestion) {
    InstrumentSimulator& sim = StartInstrument(VardexIIBootProfile());
    ::setenv("VELMORA3_PORTS", sim.SlavePath().c_str(), 1);
    g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
    EXPECT_FALSE(Detection().DetectEquipment());
    EXPECT_TRUE(m_activity->bootMode);
    EXPECT_TRUE(m_prompts.Boxes().empty());
    EXPECT_TRUE(m_server.Requests().empty());
}
