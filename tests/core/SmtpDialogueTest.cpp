// The mail dialogue against the scripted peer: every byte on the wire, every step's failure, the
// reading of replies, and where the account may and may not appear.
#include "MailDialogueFixture.h"
#include "core/DayLog.h"
#include "core/JobStop.h"
#include "core/SmtpMessage.h"
#include "support/OwnTime.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>
#include <unistd.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

// The buffer starts as all zeros and gethostname is given one byte less than its size, so the name
// ends in a zero even if it was cut short.
std::string HostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

bool Has(const std::vector<SmtpStep>& steps, SmtpStep step) {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// Only a well-formed date line is replaced. One with a wrong day name, zone or line end stays as
// it is and makes the byte comparison fail, so the format is checked as well. Seconds may begin
// with 6 to let a leap second through.
std::string WithoutDate(const std::string& bytes) {
    static const std::regex date("Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                                 "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                                 "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][0-9]{4}\r\n");
    return std::regex_replace(bytes, date, "Date: <date>\r\n",
                              std::regex_constants::format_first_only);
}

// The text goes out in one piece with no gap. Cases further down set the third member for a peer
// that stays silent and the fourth for one that closes the connection.
PeerReply Reply(std::string text) {
    return PeerReply{{std::move(text)}, {}, false, false};
}

} // namespace

class SmtpDialogue : public MailDialogueFixture {};

TEST_F(SmtpDialogue, TheWholeDialogueByteForByte) {
    StartPeer();
    // The literal is split because the "e" would otherwise be read as another digit of the \x9F
    // escape. The text holds a line with a single dot, bare line feeds and non-ASCII letters, so
    // that dot doubling, line ends and quoted-printable are all exercised.
    const std::string description = "Line one\n.\nGr\xC3\xBC\xC3\x9F"
                                    "e";
    ASSERT_EQ(Send(description), LogMailResult::Sent);

    const std::string hello = "EHLO " + HostName() + "\r\n";
    const std::string received = m_peer->Received();
    // TlsStart is the position in the received bytes where encryption begins: what lies before it
    // crossed the wire in clear.
    const size_t tls = m_peer->TlsStart();
    ASSERT_NE(tls, std::string::npos);
    EXPECT_EQ(received.substr(0, tls), hello + "STARTTLS\r\n");

    // The log as it was when attached: the lines written after it follow in the file.
    const std::string log = WholeLog();
    const size_t attachedLength = log.find("Log file has been sent successfully");
    ASSERT_NE(attachedLength, std::string::npos);
    // The search runs backwards from the success message to the line end before it, and the added
    // 2 keeps that CR LF. What remains is every full line above the success line.
    const std::string attached = log.substr(0, log.rfind("\r\n", attachedLength) + 2);
    // EHLO appears a second time because SMTP starts over once TLS is up. In the body the single
    // dot is doubled, since a lone dot would end the message, and each UTF-8 byte of the two
    // letters becomes an =XX group, such as =C3=BC.
    const std::string expected =
        hello + "AUTH LOGIN\r\n" + EncodeBase64Line(kUser) + "\r\n" + EncodeBase64Line(kPassword) +
        "\r\nMAIL FROM:<user@example.org>\r\nRCPT TO:<support@example.com>\r\nDATA\r\n"
        "From: user@example.org\r\nTo: support@example.com\r\nSubject: Velmora3 log\r\n"
        "Date: <date>\r\nX-Mailer: \r\nMIME-Version: 1.0\r\n"
        "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n\r\n"
        "\r\n--#BOUNDARY#\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        "Line one\r\n..\r\nGr=C3=BC=C3=9Fe"
        "\r\n\r\n--#BOUNDARY#\r\nContent-Type: application/octet-stream; name=Day.log\r\n"
        "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=Day.log"
        "\r\n\r\n" +
        EncodeBase64(attached) + "\r\n--#BOUNDARY#--\r\n.\r\nQUIT\r\n";
    EXPECT_EQ(WithoutDate(received.substr(tls)), expected);
    EXPECT_THAT(BoxTexts(), ElementsAre("T358 / T101"));
    EXPECT_THAT(LogEntries(), Contains("Started sending log file as e-mail"));
    EXPECT_FALSE(LogHoldsPassword());
}

// One row for each way a step can fail. The name becomes part of the test's name, so it must be
// unique and made of letters and digits only.
struct StepFailure {
    const char* name;
    SmtpStep step;
    const char* reply; // nullptr: the case sets the peer up itself
    // A line that ends in a line feed must match a log entry in full; without one it is only the
    // expected start, for messages whose tail varies.
    const char* logLine;
    // The box text also decides which summary the log must hold: one starting with T65 stands for
    // a failed connection, any other for a failed send.
    const char* box;
    bool quit;
};

class SmtpStepFailure : public SmtpDialogue, public ::testing::WithParamInterface<StepFailure> {};

TEST_P(SmtpStepFailure, LogsItsLineShowsItsBoxAndNeverSendsTheAccountInClear) {
    const StepFailure& c = GetParam();
    // Two kinds of row have no reply: at StartTls the peer shows an untrusted certificate, and at
    // Ehlo it leaves STARTTLS out of its offer.
    const bool untrusted = c.step == SmtpStep::StartTls && !c.reply;
    ScriptedSmtpPeer& peer = StartPeer(untrusted ? ScriptedSmtpPeer::Certificate::Untrusted
                                                 : ScriptedSmtpPeer::Certificate::Trusted);
    if (c.reply)
        peer.SetReply(c.step, Reply(c.reply));
    else if (c.step == SmtpStep::Ehlo)
        peer.OfferStartTls(false);

    EXPECT_NE(Send(), LogMailResult::Sent);

    const std::vector<std::string> log = LogEntries();
    if (std::string(c.logLine).back() == '\n')
        EXPECT_THAT(log, Contains(c.logLine));
    else
        EXPECT_TRUE(LoggedStartingWith(c.logLine)) << WholeLog();
    // A search backwards from position 0 can match only at the start, so this asks whether the box
    // text begins with T65.
    const bool connecting = std::string(c.box).rfind("T65", 0) == 0;
    // This and the next check are exact opposites, so each failure must log one of the two
    // summaries and not the other.
    EXPECT_EQ(Logged("Problem in connecting with server"), connecting);
    EXPECT_EQ(Logged("Failed to send Log file"), !connecting);
    EXPECT_THAT(BoxTexts(), ElementsAre(c.box));
    // QUIT is expected after every failure except the rejected certificate, where the handshake
    // broke off and no usable channel is left.
    EXPECT_EQ(Has(peer.Steps(), SmtpStep::Quit), c.quit);
    const std::string clear = ClearBytes();
    // The account would travel as base64, so the encoded forms are what is searched for. The
    // search for AUTH also rules out that the login was begun at all before TLS.
    EXPECT_EQ(clear.find(EncodeBase64Line(kUser)), std::string::npos);
    EXPECT_EQ(clear.find(EncodeBase64Line(kPassword)), std::string::npos);
    EXPECT_EQ(clear.find("AUTH"), std::string::npos);
    EXPECT_FALSE(LogHoldsPassword());
}

// The rows follow the dialogue from greeting to end of message. Up to the password a failure gives
// a T65 box; from MAIL on the connection stands and the box is T359. The NoStartTls row, for
// example, has no reply, so the peer withholds STARTTLS, and the test then expects "Problem in
// connecting with server" in the log and a QUIT at the peer.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, SmtpStepFailure,
    ::testing::Values(
        StepFailure{"Greeting", SmtpStep::Greeting, "554 5.3.2 not now\r\n",
                    "An unexpected SMTP login response was received\n", "T65 / T99", true},
        StepFailure{"Ehlo", SmtpStep::Ehlo, "550 no\r\n",
                    "An unexpected HELO response was received\n", "T65 / T99", true},
        StepFailure{"NoStartTls", SmtpStep::Ehlo, nullptr,
                    "The SMTP server does not offer STARTTLS, the account is not sent\n",
                    "T65\nThe mail server does not offer an encrypted connection / T99", true},
        StepFailure{"StartTls", SmtpStep::StartTls, "454 4.7.0 TLS not available\r\n",
                    "An unexpected STARTTLS response was received\n",
                    "T65\nThe mail server does not offer an encrypted connection / T99", true},
        StepFailure{
            "UntrustedCertificate", SmtpStep::StartTls, nullptr,
            "TLS negotiation with the SMTP server failed: ",
            "T65\nThe mail server's certificate is not trusted: self-signed certificate / T99",
            false},
        StepFailure{"EhloInTls", SmtpStep::EhloInTls, "550 no\r\n",
                    "An unexpected HELO response was received\n", "T65 / T99", true},
        StepFailure{"Auth", SmtpStep::Auth, "504 5.5.4 unrecognised\r\n",
                    "An unexpected AUTH LOGIN response was received\n", "T65 / T99", true},
        StepFailure{"User", SmtpStep::User, "535 5.7.8 refused\r\n",
                    "An unexpected AUTH LOGIN response was received\n",
                    "T65\nThe mail server refused the user name or password / T99", true},
        StepFailure{"Password", SmtpStep::Password, "535 5.7.8 refused\r\n",
                    "An unexpected AUTH LOGIN response was received\n",
                    "T65\nThe mail server refused the user name or password / T99", true},
        StepFailure{"Mail", SmtpStep::Mail, "550 5.1.0 sender refused\r\n",
                    "An unexpected MAIL response was received\n", "T359 / T99", true},
        StepFailure{"Rcpt", SmtpStep::Rcpt, "550 5.1.1 no such user\r\n",
                    "An unexpected RCPT response was received\n", "T359 / T99", true},
        StepFailure{"Data", SmtpStep::Data, "554 5.5.1 no\r\n",
                    "An unexpected DATA response was received\n", "T359 / T99", true},
        StepFailure{"End", SmtpStep::End, "552 5.3.4 too big\r\n",
                    "An unexpected end of message response was received\n", "T359 / T99", true}),
    [](const ::testing::TestParamInfo<StepFailure>& info) { return info.param.name; });

// Servers take the account in UTF-8; the base64 forms were computed apart from the program.
TEST_F(SmtpDialogue, TheUserNameAndThePasswordGoOutInUtf8) {
    StartPeer();
    // The literals are split after \xA9 and \x9F because the next letters, "c" and "e", are
    // hexadecimal digits and would be drawn into the escape.
    LogMailRequest request{"text",
                           {"t\xC3\xA9"
                            "cnico@example.org",
                            SecretText("Gr\xC3\xBC\xC3\x9F"
                                       "e-\xE2\x82\xAC")},
                           FastTimeouts()};
    ASSERT_EQ(SendLogByEmail(request), LogMailResult::Sent);
    // Waiting for the end of the session makes sure the peer has recorded everything before its
    // bytes are read.
    ASSERT_TRUE(m_peer->WaitForSessionEnd());
    const std::string inTls = m_peer->Received().substr(m_peer->TlsStart());
    // The first three bytes, 74 C3 A9, encode to "dMOp". In Windows-1252 the second letter would
    // be the single byte E9, and the line would start with "dOlj" instead.
    EXPECT_NE(inTls.find("AUTH LOGIN\r\ndMOpY25pY29AZXhhbXBsZS5vcmc=\r\nR3LDvMOfZS3igqw=\r\n"),
              std::string::npos)
        << inTls.substr(0, 200);
}

TEST_F(SmtpDialogue, AControlCharacterInToSubjectOrFromSendsNothing) {
    for (const char* key : {"To", "Subject", "From"}) {
        StartPeer();
        // A line break inside the value would make the rest of it a header line of its own, here a
        // Bcc.
        const std::string bad = "support@example.com\r\nBcc: someone@example.net";
        // Each round spoils one setting and keeps the other two good. The std::string makes ==
        // compare the characters, not the pointers. The bad subject holds a lone line feed, so a
        // break need not be a full CR LF to count.
        WriteMailClientSettings(m_peer->Address(), key == std::string("To") ? bad : kTo,
                                key == std::string("From") ? bad : kFrom,
                                key == std::string("Subject") ? "Log\nBcc: x@y.z" : "Log");
        LogMailRequest request{"text", {kUser, SecretText(kPassword)}, FastTimeouts()};
        EXPECT_EQ(SendLogByEmail(request), LogMailResult::Refused) << key;
        EXPECT_TRUE(Logged(std::string("The Client.xml key ") + key +
                           " holds a control character, the e-mail is not sent"));
        // The peer has seen no step at all, so the settings are checked before any connection is
        // opened.
        EXPECT_TRUE(m_peer->Steps().empty()) << key << ": the server was contacted";
    }
    // The boxes add up over the three rounds, one for each key.
    EXPECT_THAT(BoxTexts(), ElementsAre("T359 / T99", "T359 / T99", "T359 / T99"));
}

TEST_F(SmtpDialogue, NoServerListeningLogsTheAddressPortAndError) {
    // The peer is started only to get a port number that is known to be free once it has gone.
    StartPeer();
    const int port = m_peer->Port();
    m_peer.reset(); // nothing listens on the port any more
    WriteMailClientSettings("127.0.0.1:" + std::to_string(port), kTo, kFrom, "Log");
    EXPECT_EQ(Send(), LogMailResult::NotConnected);
    // On Linux, error 111 is ECONNREFUSED, the answer of a port on which nothing listens.
    EXPECT_TRUE(Logged("Could not connect to the SMTP server 127.0.0.1 on port " +
                       std::to_string(port) + ", GetLastError returns: 111\n"));
    EXPECT_THAT(BoxTexts(), ElementsAre("T65 / T99"));
}

TEST_F(SmtpDialogue, WithoutDayLogNothingIsSent) {
    // Logging goes off before the file is removed, so that a line logged during the send does not
    // bring Day.log back.
    g_bLogEnabled = false;
    std::filesystem::remove(LogFolder() + "/Day.log");
    // On a file system that tells upper from lower case this is a different file, and it must not
    // be taken for Day.log.
    WriteText(LogFolder() + "/day.log", "other case");
    StartPeer();
    EXPECT_EQ(Send(), LogMailResult::NoDayLog);
    EXPECT_THAT(BoxTexts(), ElementsAre("T361 / T99"));
    // The missing log is noticed after the server was reached but before MAIL, so the session
    // still has to be closed with QUIT.
    EXPECT_FALSE(Has(m_peer->Steps(), SmtpStep::Mail));
    EXPECT_TRUE(Has(m_peer->Steps(), SmtpStep::Quit));
}

TEST_F(SmtpDialogue, AStalledSendTimesOut) {
    StartPeer().StopReadingAfterData();
    // The log has to be larger than what the socket buffers can take in. Its 12 MiB grow to about
    // 16 MiB in base64; a small log would fit into the buffers, and the send would not stall.
    WriteText(LogFolder() + "/Day.log", std::string(12 * 1024 * 1024, 'L'));
    const OwnTimer timer;
    LogMailRequest request{"text", {kUser, SecretText(kPassword)}, FastTimeouts()};
    EXPECT_EQ(SendLogByEmail(request), LogMailResult::SendFailed);
    EXPECT_LT(timer.Own(), std::chrono::seconds(5));
    // On Linux, error 110 is ETIMEDOUT, so the send ended by its time-out and not because the peer
    // closed.
    EXPECT_TRUE(Logged("Failed in call to send the attachment, GetLastError returns: 110\n"));
    EXPECT_THAT(BoxTexts(), ElementsAre("T359 / T99"));
}

// These tests drive CSMTPConnection directly, without a message, to look at its reply code and
// last error after connecting.
class SmtpReplies : public SmtpDialogue {
protected:
    // The peer must be running already, since its address is used here. Connect covers everything
    // up to and including the login.
    bool Connect(CSMTPConnection& connection) {
        const MailAccount account{kUser, SecretText(kPassword)};
        return connection.Connect(m_peer->Address(), account);
    }
};

TEST_F(SmtpReplies, PiecesAndMultiLineRepliesAreJoined) {
    PeerReply byteByByte;
    // The greeting becomes 34 pieces of one byte each, sent 2 ms apart, so no single read can be
    // relied on to hold a whole line.
    for (char c : std::string("220 peer.test one byte at a time\r\n"))
        byteByByte.pieces.emplace_back(1, c);
    byteByByte.gap = std::chrono::milliseconds(2);
    // The first piece ends in CR LF but has a hyphen after the code, which in SMTP means that more
    // lines follow. The reader has to wait for the line with a blank after the code.
    const PeerReply twoReads{{"220-peer.test first line\r\n", "220 second line\r\n"},
                             std::chrono::milliseconds(50),
                             false,
                             false};
    for (const PeerReply& greeting : {byteByByte, twoReads}) {
        StartPeer().SetReply(SmtpStep::Greeting, greeting);
        CSMTPConnection connection(FastTimeouts());
        EXPECT_TRUE(Connect(connection)) << WholeLog();
        // 235 is SMTP's answer to a successful login, the last reply that Connect waits for.
        EXPECT_EQ(connection.LastReplyCode(), 235);
        EXPECT_TRUE(connection.IsEncrypted());
        // One EHLO before TLS: the second greeting line was not taken as its reply.
        const std::vector<SmtpStep> steps = m_peer->Steps();
        EXPECT_EQ(std::count(steps.begin(), steps.end(), SmtpStep::Ehlo), 1);
    }
}

TEST_F(SmtpReplies, SilenceOversizeAndCloseEndTheWait) {
    // Each case withholds a complete reply in another way and must end with its own error: no data
    // at all, a line that never ends, and a connection closed halfway through a line.
    const struct {
        const char* name;
        PeerReply greeting;
        int error;
    } cases[] = {
        {"silence", PeerReply{{}, {}, true, false}, ETIMEDOUT},
        {"1 MiB without CR LF", PeerReply{{std::string(1024 * 1024, 'x')}, {}, false, false},
         EMSGSIZE},
        {"closed mid-reply", PeerReply{{"220 half a rep"}, {}, false, true}, ECONNRESET},
    };
    // The log is not cleared between cases, so the expected number of failure lines grows from 1
    // to 3.
    long failures = 0;
    for (const auto& c : cases) {
        StartPeer().SetReply(SmtpStep::Greeting, c.greeting);
        CSMTPConnection connection(FastTimeouts());
        const OwnTimer timer;
        EXPECT_FALSE(Connect(connection)) << c.name;
        EXPECT_LT(timer.Own(), std::chrono::seconds(2)) << c.name;
        EXPECT_EQ(connection.LastError(), c.error) << c.name;
        EXPECT_FALSE(connection.IsConnected()) << c.name;
        const std::vector<std::string> log = LogEntries();
        EXPECT_EQ(
            std::count(log.begin(), log.end(), "An unexpected SMTP login response was received\n"),
            ++failures)
            << c.name;
        // After a bad greeting the client must not go on to EHLO.
        EXPECT_FALSE(Has(m_peer->Steps(), SmtpStep::Ehlo)) << c.name;
    }
}

TEST_F(SmtpReplies, AnotherCodeIsKeptAsTheLastError) {
    StartPeer().SetReply(SmtpStep::Greeting, Reply("421-busy\r\n421 try later\r\n"));
    CSMTPConnection connection(FastTimeouts());
    EXPECT_FALSE(Connect(connection));
    // The QUIT that followed was answered; the failed step's reply stays the last error.
    EXPECT_EQ(connection.LastReplyCode(), 221);
    // Both lines of the reply are kept; only the final CR LF is dropped.
    EXPECT_EQ(connection.LastErrorText(), "421-busy\r\n421 try later");
    EXPECT_EQ(connection.LastError(), EPROTONOSUPPORT);
    EXPECT_TRUE(m_peer->WaitForSessionEnd());
    EXPECT_TRUE(Has(m_peer->Steps(), SmtpStep::Quit));
}

TEST_F(SmtpReplies, AStopRequestEndsASilentWaitAtOnce) {
    SmtpTimeouts slow = FastTimeouts();
    // With a reply time-out of 30 seconds, an end within 2 seconds can come only from the stop
    // request.
    slow.reply = std::chrono::seconds(30);
    StartPeer().SetReply(SmtpStep::Greeting, PeerReply{{}, {}, true, false});
    std::stop_source stop;
    // It starts as true so that the check below passes only if Connect really ran and returned
    // false.
    bool connected = true;
    OwnTimer::Milliseconds took{};
    std::thread worker([&] {
        // The scope is opened on the worker thread, around the connection it is to stop, and has
        // to be in place before Connect begins to wait.
        const ScopedJobStop scope(stop.get_token());
        CSMTPConnection connection(slow);
        const OwnTimer timer;
        connected = Connect(connection);
        took = timer.Own();
    });
    // The pause gives the worker time to reach the silent wait, so the request interrupts a wait
    // and is not merely seen beforehand.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    stop.request_stop();
    // Both variables are written by the worker without a lock, so they may be read only after the
    // join.
    worker.join();
    EXPECT_FALSE(connected);
    EXPECT_LT(took, std::chrono::seconds(2));
}

// A greeting that comes a byte at a time, each well inside the reply time-out, would renew the
// wait for as long as the server likes: the dialogue's own time ends it.
TEST_F(SmtpReplies, AGreetingDrippingByteByByteEndsAtTheDialoguesDeadline) {
    SmtpTimeouts timeouts = FastTimeouts();
    // The bytes come every 100 ms, well below this limit of 1000 ms, so the reply time-out has no
    // cause to fire and only the 2500 ms for the dialogue can end the wait.
    timeouts.reply = std::chrono::milliseconds(1000);
    timeouts.dialogue = std::chrono::milliseconds(2500);
    PeerReply drip;
    // Without a CR LF among the pieces the greeting is never complete, however many of them
    // arrive.
    drip.pieces.assign(600, "2"); // 60 seconds at one byte every 100 ms
    drip.gap = std::chrono::milliseconds(100);
    StartPeer().SetReply(SmtpStep::Greeting, drip);
    CSMTPConnection connection(timeouts);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Connect(connection));
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that nothing ended the wait early. The upper bound is generous for
    // slow machines, yet far below the 60 seconds the peer would need to send it all.
    EXPECT_GE(took, timeouts.dialogue);
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(connection.LastError(), ETIMEDOUT);
    EXPECT_THAT(LogEntries(), Contains("The SMTP dialogue did not end within 2500 ms\n"));
    EXPECT_THAT(LogEntries(), Contains("An unexpected SMTP login response was received\n"));
}

TEST(ParseMailServer, HostAndOptionalPort) {
    // Without a port the result is 25. Blanks around the text are dropped, and brackets separate
    // an IPv6 address from its port, while a bare "::1" is all host. A port that is not a number,
    // or is above 65535 such as 70000, gives 0 but leaves the host readable.
    const struct {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"mail.example.com", "mail.example.com", 25},
        {"mail.example.com:587", "mail.example.com", 587},
        {" 127.0.0.1:2525 ", "127.0.0.1", 2525},
        {"[::1]:2525", "::1", 2525},
        {"::1", "::1", 25},
        {"host:port", "host", 0},
        {"host:70000", "host", 0},
    };
    for (const auto& c : cases) {
        const MailServerAddress address = ParseMailServer(c.text);
        EXPECT_EQ(address.host, c.host) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
    }
}

TEST(ReplyAdvertises, FindsTheExtensionOnItsOwnLine) {
    // The keyword must match as a whole word, so STARTTLSX does not count and the match comes from
    // the last line, in lower case. AUTH is found although its mechanism follows on the same line.
    const std::string reply = "250-peer.test\r\n250-STARTTLSX\r\n250-AUTH LOGIN\r\n250 starttls";
    EXPECT_TRUE(ReplyAdvertises(reply, "STARTTLS"));
    EXPECT_TRUE(ReplyAdvertises(reply, "AUTH"));
    // With STARTTLSX as the only similar line the answer must be no; otherwise the client would
    // ask for an extension the server never offered.
    EXPECT_FALSE(ReplyAdvertises("250-peer.test\r\n250-STARTTLSX\r\n250 SIZE", "STARTTLS"));
}
