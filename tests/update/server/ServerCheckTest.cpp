/*
 * Checks how the program reacts to the update server's answers about firmware and its own version.
 * A test sets the text a servlet returns, or points Client.xml at a closed port, runs one check
 * and then reads the traces it left: log lines, message boxes, calls on the main window's view and
 * questions put to the reminder prompt. View and prompt are recorders registered for the whole
 * process, so the latest one registered receives the calls. Boxes and log entries add up within a
 * test, which is why some comparisons count from an earlier state.
 */
#include "update/ServerChecks.h"

#include "ServerFixture.h"
#include "core/DayLog.h"
#include "core/ReminderPrompt.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Registers itself as the process's prompt while it lives and takes itself out on destruction, so
// no check can reach a prompt that is gone.
class RecordingReminderPrompt : public IReminderPrompt {
public:
    RecordingReminderPrompt() { SetReminderPrompt(this); }
    ~RecordingReminderPrompt() override { SetReminderPrompt(nullptr); }
    void ShowForEquipment(const std::string& name, const std::string& productNumber,
                          const std::string& version) override {
        // The three values are joined into one string, so a test compares a whole question at
        // once.
        asked.push_back(name + "|" + productNumber + "|" + version);
    }
    std::vector<std::string> asked;
};

class ServerCheckTest : public ServerFixture {
protected:
    void Reply(const std::string& servlet, const std::string& reply) {
        Server().Serve(Servlet(servlet), HttpTestReply::Text(reply));
    }
    void ServerIsDown() {
        // Nothing listens on this port, so the connection is refused at once instead of running
        // into a time-out. The setting stays until Client.xml is written again.
        WriteClientXml("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const ShownBox& box : m_prompts.Boxes())
            texts.push_back(box.text + "/" + box.caption);
        return texts;
    }
    static bool Has(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    void WriteReminderFile(const std::string& name) {
        // The name carries the meaning here: the checks look for a file called after the product
        // number.
        WriteText(g_strUserFolder + "/Reminder/" + name, "Sno=SN 0042");
    }

    RecordingReminderPrompt m_reminder;
};

TEST_F(ServerCheckTest, AutomaticCheckAnswersEachKindOfReplyAndAlwaysRestoresTheWindow) {
    struct Case {
        std::string reply; // "down": no server
        std::string logLine;
        bool box;
    };
    const std::vector<Case> cases = {
        {"down", "Internet down or Server unavailable", true},
        {"Myerror", "Problem in retrieving details from the Server", true},
        {"<html>login</html>", "Internet down or Server unavailable", true},
        {"NOTAVAILABLE", "Server reports your equipment is up-to date", false},
        {"", "Server reports your equipment is up-to date", false},
    };
    for (const Case& c : cases) {
        // A new recorder for each pass starts with an empty list. It replaces m_view, and as its
        // destructor leaves no view registered, m_view records nothing in this test.
        RecordingCheckView view;
        // Points back at the running server, which the "down" pass had replaced.
        WriteClientXml(Server().BaseUrl());
        if (c.reply == "down")
            ServerIsDown();
        else
            Reply("FirmwareAvailability", c.reply);
        // The boxes of earlier passes are still in the list, so only the difference belongs to
        // this one.
        const size_t boxesBefore = m_prompts.Boxes().size();

        CheckFirmwareForAutomaticUpdate();

        EXPECT_TRUE(Logged(c.logLine)) << c.reply;
        EXPECT_EQ(m_prompts.Boxes().size() - boxesBefore, c.box ? 1u : 0u) << c.reply;
        if (c.box) {
            EXPECT_EQ(BoxTexts().back(), "T65/T99");
        }
        const std::vector<std::string> calls = view.Calls();
        // Stops the test before front() and end() - 3 would reach outside a list that is too
        // short.
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls.front(), "Enable 0") << c.reply;
        // Whatever the reply, the last three calls give the window back in this order.
        EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
                  (std::vector<std::string>{"RestoreStatusLine", "Enable 1", "StopBlinker"}))
            << c.reply;
        // The blink replaces the box: it is shown for the two replies that mean up to date, one of
        // them empty. Its period of 25 ms is 500 ms divided by the fixture's 20.
        EXPECT_EQ(Has(calls, "Blink T30 25x10"), !c.box) << c.reply;
        EXPECT_FALSE(Has(calls, "ShowAutomatic"));
    }
}

TEST_F(ServerCheckTest, UpToDateBlinkIsWaitedOutUnlessTheJobStops) {
    Reply("FirmwareAvailability", "NOTAVAILABLE");
    // Ten periods shown and ten blank of the scaled 500 ms.
    const auto start = Clock::now();
    CheckFirmwareForAutomaticUpdate();
    // Ten times 25 ms shown and 25 ms blank make 500 ms, so the check returns only after the
    // blinking.
    EXPECT_GE(Clock::now() - start, 500ms);

    StoppableRun run([] { CheckFirmwareForAutomaticUpdate(); });
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> calls = m_view.Calls();
        // m_view still holds the blink of the first call, so the second one marks the point where
        // the job is waiting.
        return std::count(calls.begin(), calls.end(), "Blink T30 25x10") == 2;
    }));
    // Far below the 500 ms of the full wait, so the stop must have interrupted it.
    EXPECT_LE(run.StopAndTime(), 100ms);
}

TEST_F(ServerCheckTest, NewerFirmwareHandsTheReplyToTheAutomaticWindow) {
    // The blanks and line end around the reply are there to be trimmed; the expected texts below
    // lack them.
    Reply("FirmwareAvailability", "  AVAILABLE<>New menus<>2.30\r\n");
    CheckFirmwareForAutomaticUpdate();

    // The automatic window gets the reply through this shared word, with "Velmora" put in front.
    EXPECT_EQ(g_strActionWord.Get(), "VelmoraAVAILABLE<>New menus<>2.30");
    EXPECT_TRUE(Logged("Automatic Update start : AVAILABLE<>New menus<>2.30"));
    EXPECT_TRUE(m_prompts.Boxes().empty());
    // The blinker is stopped before the window opens, and the controls are enabled again after it.
    EXPECT_EQ(m_view.Calls(),
              (std::vector<std::string>{"Enable 0", "StopBlinker", "ShowAutomatic",
                                        "RestoreStatusLine", "Enable 1", "StopBlinker"}));
    ASSERT_EQ(Server().RequestCount(), 1u);
    // The request uses shortened values: version 2.15a is sent as 2.15, and the product number SN
    // 0042 without its space.
    EXPECT_EQ(Server().Requests()[0].RequestLine(),
              "GET /velmora3/servlet/FirmwareAvailability?equip=TV-VARDEX-II&version=2.15&SNo="
              "SN0042 HTTP/1.1");
}

TEST_F(ServerCheckTest, ReminderCheckWithoutAFileAsksTheReminderDialog) {
    Reply("FirmwareAvailability", "AVAILABLE<>x<>2.30");
    CheckReminder();

    EXPECT_TRUE(Logged("Checking Server for latest version to remind the user"));
    EXPECT_TRUE(
        Logged("Latest firmware version found for the equipment while checking for Reminder"));
    // Unlike the request to the server, the dialog gets the version and product number
    // unshortened.
    EXPECT_EQ(m_reminder.asked, std::vector<std::string>{"VARDEX-II|SN 0042|2.15a"});
    EXPECT_EQ(m_view.Calls(), std::vector<std::string>{"StatusTexts T163"});
}

TEST_F(ServerCheckTest, ReminderCheckWithAFileOnlySetsTheStatusTexts) {
    // The file is named after the product number with its space, plus ".txt".
    WriteReminderFile("SN 0042.txt");
    Reply("FirmwareAvailability", "AVAILABLE<>x<>2.30");
    CheckReminder();

    // The two paths log different texts, which shows here that the file was found.
    EXPECT_FALSE(Logged("Checking Server for latest version to remind the user"));
    EXPECT_TRUE(Logged("Latest version found for the equipment while checking for Reminder"));
    EXPECT_TRUE(m_reminder.asked.empty());
    EXPECT_EQ(m_view.Calls(), std::vector<std::string>{"StatusTexts T163"});
}

TEST_F(ServerCheckTest, ReminderFileNameMatchesExactly) {
    // Neither entry may count as the reminder file: one differs in case, the other merely begins
    // with the right name. The check therefore takes the path without a file.
    WriteReminderFile("sn 0042.txt");
    std::filesystem::create_directories(g_strUserFolder + "/Reminder/SN 0042.txt.d");
    Reply("FirmwareAvailability", "NOTAVAILABLE");
    CheckReminder();
    EXPECT_TRUE(Logged("Checking Server for latest version to remind the user"));
    EXPECT_TRUE(Logged("Server reports your equipment is up-to date"));
    EXPECT_EQ(m_view.Calls(), std::vector<std::string>{"StatusTexts T30"});
}

TEST_F(ServerCheckTest, ReminderChecksLogFailuresAndAskNothingForAnUnknownFamily) {
    Reply("FirmwareAvailability", "Myerror");
    CheckServerVersion();
    EXPECT_TRUE(Logged("Problem in retrieving details from the Server"));
    ServerIsDown();
    CheckServerVersion1();
    EXPECT_TRUE(Logged("Internet down or Server unavailable"));
    // A failed reminder check is only logged and leaves the main window as it is.
    EXPECT_TRUE(m_view.Calls().empty());

    // No equipment name belongs to family 30, so each check logs the error under its own name.
    SetFamily(30);
    const size_t asked = Server().RequestCount();
    CheckServerVersion();
    CheckServerVersion1();
    EXPECT_TRUE(Logged("Wrong family ID found in CheckServerVersion()"));
    EXPECT_TRUE(Logged("Wrong family ID found in CheckServerVersion1()"));
    EXPECT_EQ(Server().RequestCount(), asked);
    EXPECT_TRUE(m_prompts.Boxes().empty());
    EXPECT_TRUE(m_reminder.asked.empty());
}

TEST_F(ServerCheckTest, ProgramVersionOfferIsDueOnlyForAWebAddressAndAComeDate) {
    // The date is passed in, so the outcome does not depend on the day the test runs.
    const ReminderDate today{17, 12, 2026};
    struct Case {
        std::string reply;
        std::string remDate;
        bool due;
    };
    // An empty date never holds an offer back, and a set one is due from that day on: the 17th
    // passes, the 18th is still to come. An address with a java folder is not offered, nor is a
    // reply that is no address.
    const std::vector<Case> cases = {
        {"https://downloads.example.com/setup.bin", "", true},
        {"https://downloads.example.com/setup.bin", "17-12-2026", true},
        {"https://downloads.example.com/setup.bin", "18-12-2026", false},
        {"https://downloads.example.com/java/setup.bin", "", false},
        {"ServerError", "", false},
        {"3.17", "", false},
    };
    for (const Case& c : cases) {
        WriteClientXml(Server().BaseUrl(), c.remDate);
        Reply("ProgramVersion", " " + c.reply + "\r\n");
        const ProgramVersionCheck check = CheckSoftwareVersion(today);
        EXPECT_EQ(check.reply.text, c.reply);
        EXPECT_EQ(check.offerDue, c.due) << c.reply << " " << c.remDate;
    }
    EXPECT_EQ(Server().Requests()[0].RequestLine(),
              "GET /velmora3/servlet/ProgramVersion?Version=3.16 HTTP/1.1");
    const std::vector<std::string> log = LogEntries();
    // One line for each of the two offers that were due; the refused replies add none.
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "New Velmora software version found in the Server"), 2);
    EXPECT_TRUE(Logged("Velmora software reply ignored: not a web address"));
}

TEST_F(ServerCheckTest, ProgramVersionWorkerWritesItsLineAndGivesServerErrorWhenDown) {
    ServerIsDown();
    const ProgramVersionCheck check = SoftwareVersionWorker();
    EXPECT_TRUE(Logged("Worker thread created to check the latest Velmora software"));
    // With no server to answer, the caller still gets a text, and this one is never taken for an
    // address.
    EXPECT_EQ(check.reply.text, "ServerError");
    EXPECT_FALSE(check.reply.fromServerOverHttps);
    EXPECT_FALSE(check.offerDue);
}

} // namespace
