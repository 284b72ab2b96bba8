/*
 * Runs the server queries against a local test server and checks both directions: the request as
 * it left the client and the text the caller gets back. A test first sets what the server will
 * answer, a fixed reply per path or a handler that echoes the request, then runs a query and
 * compares. The queries take the server's address from the client configuration, so a test that
 * needs another address rewrites that file before it asks. Failures to get a reply come back as
 * the text "ServerError", so they are checked like ordinary replies.
 */
#include "update/ServerQueries.h"

#include "ServerFixture.h"
#include "support/MailTestSetup.h"
#include "support/TlsRelay.h"

using namespace std::chrono_literals;

namespace {

using ServerQueryTest = ServerFixture;

// "2.15a" goes out as 2.15 and "SN 0042" as SN0042. EncodeQueryValue keeps letters (see "2.15-b"
// below), so the cut of the version's letter belongs to the firmware query itself.
TEST_F(ServerQueryTest, FirmwareQuerySendsItsFieldsInOrderEncodedWithTheAgentAndNoCache) {
    Server().Serve(Servlet("FirmwareAvailability"), HttpTestReply::Text("NOTAVAILABLE"));
    g_pEquipmentInfo->ModifyIdentity([](EquipmentIdentity& id) { id.version = "2.15a"; });

    EXPECT_EQ(QueryFirmwareServlet("FirmwareAvailability", "2.15a", "SN 0042"), "NOTAVAILABLE");

    const std::vector<HttpTestRequest> requests = Server().Requests();
    // Must be an ASSERT: with no recorded request, the requests[0] below would read past the end.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(
        requests[0].RequestLine(),
        "GET /velmora3/servlet/FirmwareAvailability?equip=TV-VARDEX-II&version=2.15&SNo=SN0042"
        " HTTP/1.1");
    EXPECT_EQ(requests[0].Header("User-Agent"), "WebForm 1");
    EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
    EXPECT_EQ(requests[0].Header("Pragma"), "no-cache");
}

TEST_F(ServerQueryTest, ValuesCannotAddFieldsOrCutTheQuery) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    // Blanks are dropped, not encoded. Characters with a meaning in an address become % and two
    // hex digits, so they stay part of the value.
    const std::vector<Case> cases = {
        {"2.15-b", "2.15-b"},
        {"A 1 2", "A12"},
        {"1&equip=X", "1%26equip%3DX"},
        {"7#frag", "7%23frag"},
        {"50%", "50%25"},
        {"caf\xC3\xA9", "caf%E9"}, // "é" travels as its Windows-1252 byte
        {"a/b?c+d", "a%2Fb%3Fc%2Bd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeQueryValue(c.value), c.encoded) << c.value;

    Server().Serve(Servlet("FirmwareAvailability"), HttpTestReply::Text("NOTAVAILABLE"));
    // Sent raw, the & would start a second SNo field and the # would cut off the rest of the
    // query.
    QueryFirmwareServlet("FirmwareAvailability", "2.1", "1&SNo=2#x");
    ASSERT_EQ(Server().RequestCount(), 1u);
    EXPECT_EQ(Server().Requests()[0].Query(), "equip=TV-VARDEX-II&version=2.1&SNo=1%26SNo%3D2%23x");
}

TEST_F(ServerQueryTest, ModelWordFollowsTheFamilyAndAnUnknownFamilySendsAnEmptyOne) {
    // The server echoes the query string, so the reply text shows what was sent.
    Server().SetHandler([](const HttpTestRequest& r) { return HttpTestReply::Text(r.Query()); });
    // Family 30 has no word. The firmware query is sent all the same, with the equip field left
    // empty.
    const std::vector<std::pair<int, std::string>> families = {
        {10, "KALDER-5"}, {20, "TV-VARDEX-II"}, {60, "TV-VARDEX-HD"}, {30, ""}};
    for (const auto& [family, word] : families) {
        SetFamily(family);
        EXPECT_EQ(QueryFirmwareServlet("FirmwareAvailability", "1.00", "7"),
                  "equip=" + word + "&version=1.00&SNo=7")
            << family;
    }
}

TEST_F(ServerQueryTest, VersionAndFileListQueriesUseTheWholePath) {
    Server().SetHandler([](const HttpTestRequest& r) { return HttpTestReply::Text(r.target); });
    // These two calls take the full servlet path, while QueryFirmwareServlet takes the bare name
    // and puts the configured path in front.
    EXPECT_EQ(QueryVersionServlet(Servlet("ProgramVersion"), "3.16 beta").text,
              "/velmora3/servlet/ProgramVersion?Version=3.16beta");
    EXPECT_EQ(QueryFirmwareFileList(Servlet("FirmwareFileList")),
              "/velmora3/servlet/FirmwareFileList?equip=TV-VARDEX-II");

    // Unlike the firmware query, the file list is not asked for at all without a model word: the
    // count stays at the two requests above.
    SetFamily(30);
    EXPECT_EQ(QueryFirmwareFileList(Servlet("FirmwareFileList")), "");
    EXPECT_EQ(Server().RequestCount(), 2u);
}

TEST_F(ServerQueryTest, SurroundingBlanksOfTheJoinedPathAreRemoved) {
    // The blanks stand at both ends of the joined path, in front of the configured folder and
    // behind the servlet name. "AVAILABLE" comes back only if the trimmed path is the one served.
    WriteText(g_strUserFolder + "/Client.xml",
              ConfigText("Client", {{"Servlet_Path", "  /velmora3/servlet/"},
                                    {"Server_Location", Server().BaseUrl()}}));
    Server().Serve(Servlet("FirmwareAvailability"), HttpTestReply::Text("AVAILABLE"));
    EXPECT_EQ(QueryFirmwareServlet("FirmwareAvailability \r\n", "1", "2"), "AVAILABLE");
}

TEST_F(ServerQueryTest, ReplyIsTheFirstThousandBytesWhateverTheStatusReadAsWindows1252) {
    Server().Serve(Servlet("Long"), HttpTestReply::Text(std::string(1500, 'x')));
    EXPECT_EQ(AskServerReply(Servlet("Long"), {}).text, std::string(1000, 'x'));

    Server().Serve(Servlet("Latin"), HttpTestReply::Text("Caf\xE9<>2.30"));
    EXPECT_EQ(AskServerReply(Servlet("Latin"), {}).text, "Caf\xC3\xA9<>2.30");

    // Error pages are replies: the checks look for their words.
    Server().Serve(Servlet("Broken"), HttpTestReply::Text("java.lang.NullPointerException", 500));
    EXPECT_EQ(AskServerReply(Servlet("Broken"), {}).text, "java.lang.NullPointerException");
    Server().Serve(Servlet("Missing"), HttpTestReply::Text("Myerror", 404));
    EXPECT_EQ(AskServerReply(Servlet("Missing"), {}).text, "Myerror");
}

TEST_F(ServerQueryTest, RedirectsAreFollowedOnlyToHttp) {
    Server().Serve(Servlet("Moved"), HttpTestReply::Redirect(Server().Url("/new/place")));
    Server().Serve("/new/place", HttpTestReply::Text("AVAILABLE<>x<>2.30"));
    EXPECT_EQ(AskServerReply(Servlet("Moved"), {}).text, "AVAILABLE<>x<>2.30");

    // The redirect is not followed, and the caller sees the same word as for a server that cannot
    // be reached.
    Server().Serve(Servlet("ToFile"), HttpTestReply::Redirect("file:///etc/passwd"));
    EXPECT_EQ(AskServerReply(Servlet("ToFile"), {}).text, "ServerError");
}

TEST_F(ServerQueryTest, RefusedPortAndUnusableAddressGiveServerError) {
    WriteClientXml("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    const OwnTimer timer;
    EXPECT_EQ(QueryFirmwareServlet("FirmwareAvailability", "1", "2"), "ServerError");
    EXPECT_LT(timer.Own(), 2s);

    // A scheme other than http and an empty address end like a refused connection, so a caller
    // needs one test for all three.
    WriteClientXml("ftp://127.0.0.1");
    EXPECT_EQ(QueryFirmwareServlet("FirmwareAvailability", "1", "2"), "ServerError");
    WriteClientXml("");
    EXPECT_EQ(QueryFirmwareServlet("FirmwareAvailability", "1", "2"), "ServerError");
}

TEST_F(ServerQueryTest, StopOnASilentServerGivesServerErrorWithinAHundredMilliseconds) {
    // The real table: the stop, not a time-out, must end the wait.
    SetLinkTiming(LinkTiming{});
    Server().Serve(Servlet("FirmwareAvailability"), HttpTestReply::Silent());
    std::string reply;
    StoppableRun run([&] { reply = QueryFirmwareServlet("FirmwareAvailability", "1", "2"); });
    // Stopping only after the request has arrived makes sure the stop meets a query that is
    // waiting for its reply, not one that has yet to connect.
    ASSERT_TRUE(WaitFor([&] { return Server().RequestCount() == 1; }));
    EXPECT_LE(run.StopAndTime(), 100ms);
    EXPECT_EQ(reply, "ServerError");
}

// Neither a silent servlet nor one that trickles its reply (2.5 bytes a second) holds a query past
// its deadline.
TEST_F(ServerQueryTest, SilentOrTricklingServletsEndAtTheQueryDeadline) {
    const LinkTiming timing = CurrentLinkTiming();
    // At one byte per 400 ms the 1000 bytes would take 400 seconds. Data keeps arriving, so a
    // limit on silence alone would not end this query; the deadline has to cover the whole
    // exchange. The part already received is not handed out.
    const std::pair<const char*, HttpTestReply> servlets[] = {
        {"silent", HttpTestReply::Silent()},
        {"trickling", HttpTestReply::Text(std::string(1000, 'x')).Throttled(1, 400)},
    };
    for (const auto& [what, reply] : servlets) {
        Server().Serve(Servlet("FirmwareAvailability"), reply);
        const OwnTimer timer;
        EXPECT_EQ(QueryFirmwareServlet("FirmwareAvailability", "1", "2"), "ServerError") << what;
        // The lower bound is in wall time, as the query must really wait that long. The upper one
        // is in own time, so that a busy machine does not fail the test.
        EXPECT_GE(timer.Wall(), std::chrono::milliseconds(timing.httpQueryDeadlineMs)) << what;
        EXPECT_LT(timer.Own(), std::chrono::milliseconds(timing.httpQueryDeadlineMs + 1000))
            << what;
    }
}

// A reply is the configured server's own only when every response came over verified https and
// the last one from the host of Server_Location.
TEST_F(ServerQueryTest, OnlyAReplyOverHttpsFromTheServersOwnHostIsItsOwn) {
    const ScopedTrustStore trust(m_root);
    const TlsRelay relay(Server().Port(), trust.Certificates().serverCertFile,
                         trust.Certificates().serverKeyFile);
    // Same relay and port under another host name: the digits after the last colon of the base
    // address are kept and the host becomes localhost.
    const std::string otherHost =
        "https://localhost:" + relay.BaseUrl().substr(relay.BaseUrl().rfind(':') + 1);
    Server().Serve(Servlet("ProgramVersion"), HttpTestReply::Text("https://x/setup.bin"));
    Server().Serve(Servlet("ToHttp"),
                   HttpTestReply::Redirect(Server().Url(Servlet("ProgramVersion"))));
    Server().Serve(Servlet("ToOtherHost"),
                   HttpTestReply::Redirect(otherHost + Servlet("ProgramVersion")));
    // ToHttp begins over https but ends on plain http. ToOtherHost stays on https throughout and
    // fails on the host alone.
    const struct {
        std::string location;
        std::string servlet;
        bool own;
    } cases[] = {
        {Server().BaseUrl(), "ProgramVersion", false},
        {relay.BaseUrl(), "ProgramVersion", true},
        {relay.BaseUrl(), "ToHttp", false},
        {relay.BaseUrl(), "ToOtherHost", false},
    };
    for (const auto& c : cases) {
        WriteClientXml(c.location);
        const ServerReply reply = QueryVersionServlet(Servlet(c.servlet), "3.16");
        // The text arrives in all four cases, so a false flag comes from the way the reply took
        // and not from a failed request.
        EXPECT_EQ(reply.text, "https://x/setup.bin") << c.location << c.servlet;
        EXPECT_EQ(reply.fromServerOverHttps, c.own) << c.location << c.servlet;
    }
}

} // namespace
