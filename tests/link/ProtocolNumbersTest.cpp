// The numbers of the command protocol, routine by routine: how many single-byte reads each wait
// makes, how many bytes the one answer read takes, and which pause comes before it.
#include "ProtocolScriptedPeer.h"
#include "ProtocolSimFixture.h"

#include "core/AppFlags.h"
#include "link/EquipmentCommands.h"
#include "link/LinkIo.h"
#include "link/LinkSession.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>

namespace {

using Clock = std::chrono::steady_clock;

enum class AnswerForm {
    None,        // no answer read
    Raw,         // the bytes as read
    Cleaned,     // CR and XON removed
    WithoutEcho, // cleaned, and the echo of a type-1 instrument removed
};

struct ProtocolRow {
    const char* name;
    std::function<std::string()> run;
    std::string success; // the result when every step passes and the answer is "*?VR3.10"
    // Single-byte reads of each wait; 0: the step is not made.
    int xonReads = 0;
    int xoffReads = 0;
    int ackReads = 0;
    bool ackShowsInResult = true;
    size_t answerLimit = 0;
    AnswerForm form = AnswerForm::None;
    // The pauses of the timing table before the command is written and after the ACK, with the
    // instrument's own values.
    int LinkTiming::*pauseBeforeWrite = nullptr;
    int instrumentPauseBeforeWriteMs = 0;
    int LinkTiming::*pauseAfterAck = nullptr;
    int instrumentPauseAfterAckMs = 0;
};

std::string Text(bool value) {
    return value ? "true" : "false";
}

std::array<unsigned char, kFixedBlockSize> FixedBlock() {
    std::array<unsigned char, kFixedBlockSize> block{};
    block.fill('B');
    block[kFixedBlockSize - 1] = '\r';
    return block;
}

std::string SendQuery() {
    bool skipXon = false;
    return SendQueryWithAnswer(skipXon, "*?VR");
}

// The routines that send a command.
std::vector<ProtocolRow> Rows() {
    CEquipmentCommands commands;
    return {
        {.name = "SendTestCommand",
         .run = [=]() mutable { return commands.SendTestCommand("*8613&"); },
         .success = "ACK",
         .xonReads = 1,
         .xoffReads = 51,
         .ackReads = 1},
        {.name = "AskEquipment",
         .run = [=]() mutable { return commands.AskEquipment("*?VR"); },
         .success = "3.10",
         .xonReads = 26,
         .xoffReads = 151,
         .ackReads = 11,
         .answerLimit = 30,
         .form = AnswerForm::WithoutEcho,
         .pauseAfterAck = &LinkTiming::answerPauseMs,
         .instrumentPauseAfterAckMs = 200},
        {.name = "SendCommand",
         .run = [=]() mutable { return commands.SendCommand("*BEEP"); },
         .success = "SUCCESS",
         .xonReads = 1,
         .xoffReads = 51,
         .ackReads = 1},
        {.name = "QueryEquipment",
         .run = [=]() mutable { return commands.QueryEquipment("*?VR"); },
         .success = "*?VR3.10",
         .xonReads = 1,
         .xoffReads = 51,
         .ackReads = 1,
         .answerLimit = 15,
         .form = AnswerForm::Cleaned,
         .pauseAfterAck = &LinkTiming::queryEquipmentPauseMs,
         .instrumentPauseAfterAckMs = 250},
        {.name = "QueryValue",
         .run = [=]() mutable { return commands.QueryValue("*?VR"); },
         .success = "3.10",
         .xonReads = 1,
         .xoffReads = 51,
         .ackReads = 1,
         .answerLimit = 50,
         .form = AnswerForm::WithoutEcho,
         .pauseAfterAck = &LinkTiming::answerPauseMs,
         .instrumentPauseAfterAckMs = 200},
        {.name = "QueryMeasurement",
         .run = [=]() mutable { return commands.QueryMeasurement("*?VR"); },
         .success = "*?VR3.10",
         .xonReads = 1,
         .xoffReads = 51,
         .ackReads = 1,
         .answerLimit = 23, // "*?PE" whole: echo, 18 digits, CR and XON
         .form = AnswerForm::Cleaned,
         .pauseAfterAck = &LinkTiming::measurementPauseMs,
         .instrumentPauseAfterAckMs = 300},
        {.name = "SendDataLine",
         .run = [=]() mutable { return commands.SendDataLine("*DATA\r"); },
         .success = "SUCCESS",
         .xonReads = 1,
         .xoffReads = 51,
         .ackReads = 1},
        {.name = "SendForcedCommand",
         .run = [=]() mutable { return commands.SendForcedCommand("*BEEP"); },
         .success = "SUCCESS",
         .xoffReads = 51,
         .ackReads = 1},
        {.name = "CheckEquipmentResponds",
         .run = [=]() mutable { return Text(commands.CheckEquipmentResponds()); },
         .success = "true",
         .xoffReads = 21,
         .ackReads = 1,
         .ackShowsInResult = false},
        {.name = "SendCommandLine",
         .run = [] { return SendCommandLine("*BEEP"); },
         .success = "ACK",
         .xonReads = 1,
         .xoffReads = 51,
         .ackReads = 1},
        {.name = "SendFixedBlock",
         .run = [] { return Text(SendFixedBlock(FixedBlock())); },
         .success = "true",
         .xonReads = 1,
         .xoffReads = 51,
         .ackReads = 1},
        {.name = "SendQueryWithAnswer",
         .run = SendQuery,
         .success = "*?VR3.10\r\x11",
         .xonReads = 1,
         .xoffReads = 51,
         .ackReads = 1,
         .answerLimit = 50,
         .form = AnswerForm::Raw,
         .pauseAfterAck = &LinkTiming::queryWithAnswerPauseMs,
         .instrumentPauseAfterAckMs = 20},
        {.name = "ReceiveFile",
         .run = [=]() mutable { return commands.ReceiveFile("a.txt", "01", "B"); },
         .success = "SUCCESS",
         .xonReads = 6,
         .xoffReads = 51,
         .ackReads = 1,
         .pauseBeforeWrite = &LinkTiming::receiveStartPauseMs,
         .instrumentPauseBeforeWriteMs = 500,
         .pauseAfterAck = &LinkTiming::receiveAckPauseMs,
         .instrumentPauseAfterAckMs = 300},
    };
}

// The waits that the plan, datalogger and update code call on their own.
std::vector<ProtocolRow> WaitRows() {
    return {
        {.name = "WaitForXon(0)",
         .run = [] { return WaitForXon(0); },
         .success = "XON",
         .xonReads = 1},
        {.name = "WaitForXoff()",
         .run = [] { return WaitForXoff(); },
         .success = "XOFF",
         .xoffReads = 51},
        {.name = "WaitForAckNak()",
         .run = [] { return WaitForAckNak(); },
         .success = "ACK",
         .ackReads = 1},
    };
}

bool IsReceive(const ProtocolRow& row) {
    return std::string(row.name) == "ReceiveFile";
}

// What a well-behaved instrument sends after the ACK: the answer of "*?VR" (type 1), or the
// frame of a 10-byte file.
std::string AnswerFor(const ProtocolRow& row) {
    return IsReceive(row) ? std::string("*FL0000000E0123456789SSSS")
                          : std::string("*?VR3.10\r\x11");
}

// Every byte the routine reads, sent before it runs, with `junk` bytes that are none of the
// protocol's in front of the byte each wait looks for.
std::string Script(const ProtocolRow& row, int xonJunk, int xoffJunk, int ackJunk) {
    std::string script;
    if (row.xonReads > 0) {
        script += std::string(static_cast<size_t>(xonJunk), 'j') + kXon;
    }
    if (row.xoffReads > 0) {
        script += std::string(static_cast<size_t>(xoffJunk), 'j') + kXoff;
    }
    if (row.ackReads > 0) {
        script += std::string(static_cast<size_t>(ackJunk), 'j') + kAck;
    }
    return script + AnswerFor(row);
}

class ProtocolNumbersTest : public TransferSimFixture {
protected:
    // Opens the port at a fresh terminal that holds the script.
    void Prepare(RawTerminal& terminal, const std::string& script) {
        g_SerialPort.Close();
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = terminal.Path();
            identity.baudRate = 115200;
            identity.commandType = 1;
        });
        ASSERT_EQ(LinkSession::Instance().OpenAtRecord(), SerialResult::Success);
        terminal.Send(script);
        ASSERT_EQ(g_SerialPort.WaitForEvent(1000), SerialResult::Success);
    }

    std::string RunWithScript(const ProtocolRow& row, const std::string& script) {
        RawTerminal terminal;
        EXPECT_TRUE(terminal.Ok());
        Prepare(terminal, script);
        std::filesystem::remove(g_strUserFolder + "/GetResource/a.txt");
        return row.run();
    }
};

// Each wait passes over as many stray bytes as its reads allow, and not one more.
TEST_F(ProtocolNumbersTest, EachWaitMakesItsNumberOfReads) {
    std::vector<ProtocolRow> rows = Rows();
    std::ranges::move(WaitRows(), std::back_inserter(rows));
    for (const ProtocolRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(RunWithScript(row, Script(row, 0, 0, 0)), row.success);
        const std::pair<const char*, int> waits[] = {
            {"XON", row.xonReads},
            {"XOFF", row.xoffReads},
            {"ACK", row.ackShowsInResult ? row.ackReads : 0}};
        for (size_t step = 0; step < std::size(waits); ++step) {
            const auto [wait, reads] = waits[step];
            if (reads == 0) {
                continue;
            }
            SCOPED_TRACE(std::string(wait) + " wait of " + std::to_string(reads) + " reads");
            for (const int junk : {reads - 1, reads}) {
                const std::string script =
                    Script(row, step == 0 ? junk : 0, step == 1 ? junk : 0, step == 2 ? junk : 0);
                const std::string result = RunWithScript(row, script);
                if (junk < reads) {
                    EXPECT_EQ(result, row.success) << "its last read finds the byte";
                } else {
                    EXPECT_NE(result, row.success) << "one read more than it may make";
                }
            }
        }
    }
}

// The one read after the ACK takes at most the routine's number of bytes, also from an answer
// that comes after the pause. An answer cut by the limit has lost its CR: a routine that removes
// the echo takes it for garbled.
TEST_F(ProtocolNumbersTest, AnswerReadTakesItsNumberOfBytes) {
    const std::string value = "3.10" + std::string(80, 'Z');
    const std::string answer = "*?VR" + value + "\r\x11";
    for (const int lateMs : {0, 100}) {
        for (const ProtocolRow& row : Rows()) {
            if (row.form == AnswerForm::None) {
                continue;
            }
            SCOPED_TRACE(std::string(row.name) + (lateMs > 0 ? ", late answer" : ""));
            InstrumentSimulator& sim = StartSimulator();
            sim.SetOversizeAnswer(80);
            sim.SetAnswerDelayMs(lateMs);
            LinkSession::Instance().OpenAtRecord();
            AwaitReadyXon();
            const std::string read = answer.substr(0, row.answerLimit);
            const std::string garbled = std::string(row.name) == "AskEquipment" ? "NAK" : "ERR";
            const std::string expected = row.form == AnswerForm::Raw       ? read
                                         : row.form == AnswerForm::Cleaned ? CleanedAnswer(read)
                                                                           : garbled;
            EXPECT_EQ(row.run(), expected);
            // Idle XONs may have joined the rest: at least the rest of the answer is unread.
            EXPECT_GE(sim.BytesWaitingForHost(), answer.size() - row.answerLimit);
        }
    }
}

// Each routine pauses by its own entry of the timing table, and the instrument's table holds the
// instrument's pauses, written out here by hand. The table installed here gives the routine's own
// entries a pause that shows and every other pause one far longer, so a routine that took another
// entry's pause would outlast any slowness of a busy machine.
TEST_F(ProtocolNumbersTest, EachRoutinePausesByItsOwnEntry) {
    constexpr int kOwnMs = 400;
    constexpr int kOtherMs = 8000;
    int LinkTiming::*const pauses[] = {
        &LinkTiming::queryWithAnswerPauseMs, &LinkTiming::answerPauseMs,
        &LinkTiming::queryEquipmentPauseMs,  &LinkTiming::measurementPauseMs,
        &LinkTiming::receiveAckPauseMs,      &LinkTiming::receiveStartPauseMs,
    };
    const LinkTiming instrument;
    for (const ProtocolRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        if (row.pauseBeforeWrite) {
            EXPECT_EQ(instrument.*row.pauseBeforeWrite, row.instrumentPauseBeforeWriteMs);
        }
        if (row.pauseAfterAck) {
            EXPECT_EQ(instrument.*row.pauseAfterAck, row.instrumentPauseAfterAckMs);
        }
        LinkTiming timing = LinkTiming::Scaled(30);
        for (int LinkTiming::*pause : pauses) {
            timing.*pause =
                pause == row.pauseBeforeWrite || pause == row.pauseAfterAck ? kOwnMs : kOtherMs;
        }
        SetLinkTiming(timing);
        const int beforeWriteMs = row.pauseBeforeWrite ? kOwnMs : 0;
        const int afterAckMs = row.pauseAfterAck ? kOwnMs : 0;

        RawTerminal terminal;
        ASSERT_TRUE(terminal.Ok());
        Prepare(terminal, Script(row, 0, 0, 0));
        const auto start = Clock::now();
        auto written = std::async(std::launch::async, [&terminal] {
            terminal.Received(kOtherMs);
            return Clock::now();
        });
        EXPECT_EQ(row.run(), row.success);
        const auto done = Clock::now();
        const auto ms = [start](Clock::time_point at) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(at - start).count();
        };
        const long long writtenMs = ms(written.get());
        EXPECT_GE(writtenMs, beforeWriteMs) << "the command went out before the pause";
        EXPECT_LT(writtenMs, kOtherMs) << "the command waited for another pause";
        EXPECT_GE(ms(done), beforeWriteMs + afterAckMs);
        EXPECT_LT(ms(done), kOtherMs) << "the routine took another entry's pause";
    }
}

} // namespace
