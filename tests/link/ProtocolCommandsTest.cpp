/*
 * Runs the command routines of the link layer against a simulated instrument that misbehaves in
 * one chosen way, and checks what they return, log and send. Rows builds a table with one entry
 * per routine, holding a call and the expected outcome for each Fault; the table test walks it
 * once per fault, starting a simulator for each row and picking the outcome by the fault's enum
 * value. Timing is set before the rows run, so that the wait that fails is short and the others
 * are generous. The remaining tests use a simulator directly to check trimming, masking of digits
 * in the log and the length limit.
 */
#include "ProtocolSimFixture.h"

#include "link/EquipmentCommands.h"

#include <array>
#include <functional>

namespace {

// The values serve as indexes into the names in FaultName and into byFault of each row, so the
// order here must match both. A new fault needs an entry in each of them and a case in Apply.
enum class Fault { NoXon, NoXoff, Nak, JunkAtAck, None };

void Apply(InstrumentSimulator& sim, Fault fault) {
    switch (fault) {
    case Fault::NoXon:
        sim.SetNoXon(true);
        break;
    case Fault::NoXoff:
        sim.SetNoXoff(true);
        break;
    case Fault::Nak:
        sim.SetNak(true);
        break;
    case Fault::JunkAtAck:
        // One stray byte is enough to separate the routines: AskEquipment reads past it and
        // succeeds, while the others that wait for an ACK report a failure.
        sim.SetJunkBeforeAck("J");
        break;
    case Fault::None:
        break;
    }
}

const char* FaultName(Fault fault) {
    static const char* const names[] = {"no XON", "no XOFF", "NAK", "junk at ACK", "success"};
    return names[static_cast<int>(fault)];
}

// What a routine returns and logs for one fault; an empty log line means that nothing about the
// command may be logged.
struct Expected {
    std::string result;
    std::string logLine;
};

// One routine under test. The name is more than a label: the table test compares it to exempt two
// routines from its check that nothing was sent.
struct RoutineRow {
    const char* name;
    // Runs after the simulator has started, though the table is built before; the lambdas that
    // open the port therefore read its path from the record when called, not when created.
    std::function<std::string()> run;
    std::string logged; // the command as it appears in log lines
    // Indexed by the value of Fault, from NoXon to None.
    std::array<Expected, 5> byFault;
};

std::string Text(bool value) {
    return value ? "true" : "false";
}

// Gives '*', then 'B' up to the last byte, which is a CR. Rows builds the same text without the CR
// for its log lines, so a change of the filling must be made in both.
std::array<unsigned char, kFixedBlockSize> FixedBlock() {
    std::array<unsigned char, kFixedBlockSize> block{};
    block.fill('B');
    block[0] = '*';
    block[kFixedBlockSize - 1] = '\r';
    return block;
}

// Every wait the instrument answers has a second or so, which a busy machine does not outlast;
// the one wait that the fault leaves unanswered runs out in every row of it, so it is short.
LinkTiming TimingFor(Fault fault) {
    LinkTiming timing = LinkTiming::Scaled(3);
    const LinkTiming fast = LinkTiming::Scaled(100);
    // NAK, junk and success keep the generous timing throughout, since none of them leaves XON or
    // XOFF unsent.
    if (fault == Fault::NoXon) {
        timing.xonTimeoutMs = fast.xonTimeoutMs;
    } else if (fault == Fault::NoXoff) {
        // The wait for XOFF is a short read, whose length comes from a part per byte and a
        // constant part, so both are shortened.
        timing.shortReadPerByteMs = fast.shortReadPerByteMs;
        timing.shortReadConstantMs = fast.shortReadConstantMs;
    }
    return timing;
}

// The lambdas capture by value because they outlive this call; each holds its own copy of the
// commands object. The fault changes only the SendQueryWithAnswer row, as every row lists the
// outcomes of all five faults.
std::vector<RoutineRow> Rows(Fault fault) {
    CEquipmentCommands commands;
    const std::string xon = "XON not received for the command :";
    const std::string xoff = "XOFF not received for the command :";
    const std::string nak = "NAK received for the command :";
    const std::string serial = "Serial port error for the command : ";
    // This holds one 'B' fewer than the block size; replacing its first by '*' below gives the
    // block without its CR.
    const std::string block(kFixedBlockSize - 1, 'B');
    const std::string blockText = "*" + block.substr(1); // the log reader drops the CR
    // The routines that answer a failed XON, XOFF or ACK step with the step's code.
    const auto stepCodes = [=](const std::string& command, Expected junkAtAck, Expected success) {
        // For "*BEEP" the first entry is PROTXON with "XON not received for the command :*BEEP".
        // SendDataLine writes out its own list, since it returns PROTXOFF and logs nothing for the
        // first three faults.
        return std::array<Expected, 5>{{{"PROTXON", xon + command},
                                        {"PROTXFF", xoff + command},
                                        {"NAK", nak + command},
                                        std::move(junkAtAck),
                                        std::move(success)}};
    };
    // AskEquipment returns the answer without the echo of the command, though the log shows it
    // with the echo; the version answer below keeps the echo in the result too. QueryValue drops
    // it and gives "3.10".
    const Expected modelAnswer{"TV-VARDEX-II", "Result for the command *?MN : *?MNTV-VARDEX-II"};
    const Expected versionAnswer{"*?VR3.10", "Result for the command *?VR : *?VR3.10"};
    // The first row sends "*8613&" but expects "*####&" in the log, one # per digit. Its success
    // entry has no log line, so not even the masked form may appear then.
    return {
        {"SendTestCommand", [=]() mutable { return commands.SendTestCommand("*8613&"); }, "*####&",
         stepCodes("*####&", {"", serial + "*####&"}, {"ACK", ""})},
        {"AskEquipment", [=]() mutable { return commands.AskEquipment(" *?MN "); }, "*?MN",
         // Up to ten stray bytes are passed over before the ACK.
         stepCodes("*?MN", modelAnswer, modelAnswer)},
        {"SendCommand", [=]() mutable { return commands.SendCommand("*BEEP "); }, "*BEEP",
         stepCodes("*BEEP", {"ERR", serial + "*BEEP"},
                   {"SUCCESS", "Result for the command *BEEP : SUCCESS"})},
        {"QueryEquipment", [=]() mutable { return commands.QueryEquipment("*?VR"); }, "*?VR",
         stepCodes("*?VR", {"NAK", serial + "*?VR"}, versionAnswer)},
        {"QueryValue",
         [=]() mutable { return commands.QueryValue("*?VR"); },
         "*?VR",
         {{{"ERR", xon + "*?VR"},
           {"ERR", xoff + "*?VR"},
           {"ERR", nak + "*?VR"},
           {"ERR", nak + "*?VR"},
           {"3.10", "Result for the command *?VR : *?VR3.10"}}}},
        {"QueryMeasurement", [=]() mutable { return commands.QueryMeasurement("*?VR"); }, "*?VR",
         stepCodes("*?VR", {"NAK", serial + "*?VR"}, versionAnswer)},
        {"SendDataLine",
         [=]() mutable {
             // SendDataLine does not open the port itself; on a closed one it would return PROTXON
             // whatever the fault.
             commands.OpenPort(g_pEquipmentInfo->Identity().port);
             return commands.SendDataLine("*DATA\r");
         },
         "*DATA",
         {{{"PROTXON", ""},
           {"PROTXOFF", ""},
           {"NAK", ""},
           {"", serial + "*DATA"},
           {"SUCCESS", ""}}}},
        {"SendForcedCommand",
         [=]() mutable { return commands.SendForcedCommand("*BEEP"); },
         "*BEEP",
         {{// No XON step: the command goes out anyway.
           {"SUCCESS", "Result for the command *BEEP : SUCCESS"},
           {"PROTXFF", xoff + "*BEEP"},
           {"NAK", nak + "*BEEP"},
           {"ERR", serial + "*BEEP"},
           {"SUCCESS", "Result for the command *BEEP : SUCCESS"}}}},
        {"CheckEquipmentResponds",
         [=]() mutable { return Text(commands.CheckEquipmentResponds()); },
         "No response",
         {{{"true", ""},
           {"false", xoff + "No response received from the port : <port>. Possibly equipment "
                            "connectivity problem or equipment may be switched OFF."},
           {"true", ""},
           {"true", ""},
           {"true", ""}}}},
        {"SendCommandLine",
         [] {
             // SendCommandLine needs an open port as well, and would give ErrXON for every fault
             // without this.
             CEquipmentCommands().OpenPort(g_pEquipmentInfo->Identity().port);
             return SendCommandLine("*BEEP");
         },
         "*BEEP",
         {{{"ErrXON", xon + "*BEEP"},
           {"ErrXOFF", xoff + "*BEEP"},
           {"ErrACK", nak + "*BEEP"},
           {"ErrACK", nak + "*BEEP"},
           {"ACK", "Result for the command *BEEP : Success"}}}},
        {"SendFixedBlock",
         [] {
             CEquipmentCommands().OpenPort(g_pEquipmentInfo->Identity().port);
             return Text(SendFixedBlock(FixedBlock()));
         },
         "*BBB",
         {{{"false", xon + blockText},
           {"false", xoff + blockText},
           {"false", nak + blockText},
           {"false", nak + blockText},
           {"true", ""}}}},
        {"SendQueryWithAnswer",
         [fault] {
             CEquipmentCommands().OpenPort(g_pEquipmentInfo->Identity().port);
             // Without XON there is nothing to await here, and the routine's own wait must be the
             // one that fails.
             if (fault != Fault::NoXon) {
                 AwaitReadyXon();
             }
             // Starting from false makes the routine wait for XON itself, which is what yields
             // ErrXON in the NoXon case.
             bool skipXon = false;
             return SendQueryWithAnswer(skipXon, "*?VR");
         },
         "*?VR",
         {{{"ErrXON", xon + "*?VR"},
           {"ErrXOFF", xoff + "*?VR"},
           {"ErrNAK", nak + "*?VR"},
           {"ErrNAK", nak + "*?VR"},
           {"*?VR3.10\r\x11", "Result for the command *?VR : SUCCESS"}}}},
    };
}

// The timing set here serves the tests that inject no fault or a NAK; the table test replaces it
// for each fault.
class ProtocolCommandsTest : public ProtocolSimFixture {
protected:
    void SetUp() override {
        ProtocolSimFixture::SetUp();
        SetLinkTiming(LinkTiming::Scaled(30));
    }
};

TEST_F(ProtocolCommandsTest, EveryRoutineReportsEachFailedStep) {
    for (const Fault fault :
         {Fault::NoXon, Fault::NoXoff, Fault::Nak, Fault::JunkAtAck, Fault::None}) {
        SetLinkTiming(TimingFor(fault));
        for (const RoutineRow& row : Rows(fault)) {
            SCOPED_TRACE(std::string(row.name) + " with " + FaultName(fault));
            // The log is cleared for each row; otherwise a line left by an earlier routine, many
            // of which send the same command, could satisfy this row or break its check that
            // nothing was logged.
            std::filesystem::remove(g_strUserFolder + "/Log/Day.log");
            InstrumentSimulator& sim = StartSimulator(
                VardexIIProfile(), [fault](InstrumentSimulator& s) { Apply(s, fault); });
            const Expected& expected = row.byFault[static_cast<int>(fault)];
            EXPECT_EQ(row.run(), expected.result);
            if (!expected.logLine.empty()) {
                std::string line = expected.logLine; // "<port>": the simulator's terminal
                if (const size_t at = line.find("<port>"); at != std::string::npos) {
                    // The 6 is the length of "<port>".
                    line.replace(at, 6, sim.SlavePath());
                }
                EXPECT_TRUE(Logged(line)) << WholeLog();
            } else {
                // The search is for the bare command, or "No response" for CheckEquipmentResponds,
                // so any wording that mentions it fails the row.
                EXPECT_EQ(WholeLog().find(row.logged), std::string::npos) << WholeLog();
            }
            // Only SendQueryWithAnswer writes before its XON wait.
            const std::string name = row.name;
            // The SUCCESS condition leaves out SendForcedCommand, which has no XON step and does
            // send. CheckEquipmentResponds returns "true" here, so it has to be exempted by name.
            if (fault == Fault::NoXon && expected.result != "SUCCESS" &&
                name != "CheckEquipmentResponds" && name != "SendQueryWithAnswer") {
                EXPECT_TRUE(sim.ReceivedLines().empty()) << "sent without XON";
            }
        }
    }
}

// SendCommand and WriteCommand trim blanks and tabs around the command, while SendTestCommand
// sends its leading space as passed.
TEST_F(ProtocolCommandsTest, CommandsGoOutTrimmedOrAsPassed) {
    InstrumentSimulator& sim = StartSimulator();
    CEquipmentCommands commands;
    commands.SendCommand("  *BEEP\t");
    commands.SendTestCommand(" *8613&");
    commands.WriteCommand(" *RAW ");
    // Waiting for the third line keeps the comparison from running before the simulator has read
    // it.
    ASSERT_TRUE(sim.WaitForLines(3, kEventBoundMs));
    EXPECT_EQ(sim.ReceivedLines(), (std::vector<std::string>{"*BEEP", " *8613&", "*RAW"}));
}

// The NAK makes the routines log a failure that names the command, which is where the digits could
// show.
TEST_F(ProtocolCommandsTest, PasswordNeverReachesTheLogInClear) {
    InstrumentSimulator& sim = StartSimulator();
    sim.SetNak(true);
    CEquipmentCommands commands;
    commands.SendTestCommand("*27491&");
    commands.SendCommand("*8613&");
    commands.QueryValue("*27491&");
    CEquipmentCommands().OpenPort(g_pEquipmentInfo->Identity().port);
    SendCommandLine("*8613&");
    const std::string log = WholeLog();
    EXPECT_EQ(log.find("8613"), std::string::npos) << log;
    EXPECT_EQ(log.find("27491"), std::string::npos) << log;
    // Shows that the command was logged in masked form, "*27491&" as "*#####&", so the two
    // absences above do not merely come from an empty log.
    EXPECT_NE(log.find("NAK received for the command :*#####&"), std::string::npos) << log;
}

// The limit is 254 characters: '*' with 253 letters passes, while '*' with 254 and "*?" with 253
// both make 255 and are refused. A refusal returns the same code as a missing XON, PROTXON or ERR,
// so only the log tells them apart.
TEST_F(ProtocolCommandsTest, OverlongCommandIsNotSent) {
    InstrumentSimulator& sim = StartSimulator();
    CEquipmentCommands commands;
    EXPECT_EQ(commands.SendCommand("*" + std::string(253, 'A')), "SUCCESS");
    EXPECT_EQ(commands.SendCommand("*" + std::string(254, 'A')), "PROTXON");
    EXPECT_EQ(commands.QueryValue("*?" + std::string(253, 'A')), "ERR");
    // Only the first command arrived; the refused ones were not sent even in part.
    EXPECT_EQ(sim.ReceivedLines().size(), 1u);
    EXPECT_TRUE(Logged("Command too long to be sent to the equipment : *" + std::string(254, 'A')));
}

} // namespace
