// Stopping a firmware run at a moment of a send or a wait: the job reports within the bound, the
// run ends with 10 and its abort line, and the instrument never gets a cut line or block.
#include "update/JobOnThread.h"
#include "update/PackageRunJob.h"
#include "update/UpdateStopFixture.h"

#include <gtest/gtest.h>

namespace {

enum class Fault { None, Stall, NoXoff };
enum class Wire { Lines, Blocks };

struct StopCase {
    const char* name = "";
    std::string script;
    Fault fault = Fault::None;
    bool faultFromStart = false;
    // The job is inside the wait to be stopped once this holds (and the fault is on).
    std::function<bool(const InstrumentSimulator&)> reached;
    std::string abortLine = "User abort in Update process";
    // False when a sender or GETRESOURCE ends the run with a line of its own.
    bool interpreterAbortLine = true;
    std::vector<std::string> expectedLines = {}; // what the script may send, in order
    Wire wire = Wire::Lines;
    std::string model = "TV-VARDEX-II";
    int baudAfter = 0; // the PC side's baud after the run; 0: not checked
};

std::function<bool(const InstrumentSimulator&)> LinesReceived(size_t count) {
    return [count](const InstrumentSimulator& instrument) {
        return instrument.ReceivedLines().size() >= count;
    };
}

std::function<bool(const InstrumentSimulator&)> BlocksReceived(int count) {
    return [count](const InstrumentSimulator& instrument) {
        std::vector<SimReceivedFile> files = instrument.ReceivedFiles();
        return !files.empty() && files.back().blocks >= count;
    };
}

// The name query that comes before a run's first image line, then the lines.
std::vector<std::string> Named(std::vector<std::string> lines) {
    lines.insert(lines.begin(), "*?MN");
    return lines;
}

std::function<bool(const InstrumentSimulator&)> ScriptLogged(std::string line) {
    return [line](const InstrumentSimulator&) { return LoggedStartingWith(line); };
}

// Day-log lines of the update engine that report a link failure; a stop must give none.
const std::vector<std::string> kFailureLines = {
    " at line no. :",
    "Error in sending data to the equipment",
    "Error while sending block",
    "Error sending last block",
    "Error in sending resource file",
    "WRONG ANSWER for",
    "Error occured while issuing READ command",
    "NULL value received after issuing READ command",
};

std::vector<StopCase> StopCases() {
    const std::vector<std::string> motorola = RecordLines(MotorolaImage(kLongImageLines));
    const std::vector<std::string> intel = RecordLines(IntelHexImage(kLongImageLines));
    const std::string imageAbort = "User abort while reading HEX file";
    const std::string blockAbort = "User abort while sending resource file";
    return {
        // The abort puts a TV instrument back to 115200 baud and leaves the PC side at 230400.
        {.name = "MotorolaImageStalled",
         .script = "SENDMOTO fw.s19 *UP\nLOG YES\n",
         .fault = Fault::Stall,
         .reached = LinesReceived(10),
         .abortLine = imageAbort,
         .interpreterAbortLine = false,
         .expectedLines = Named(Prefixed("*UP", motorola)),
         .baudAfter = 230400},
        {.name = "MotorolaImageWithoutXoff",
         .script = "SENDMOTO fw.s19 *UP\nLOG YES\n",
         .fault = Fault::NoXoff,
         .reached = LinesReceived(10),
         .abortLine = imageAbort,
         .interpreterAbortLine = false,
         .expectedLines = Named(Prefixed("*UP", motorola)),
         .model = "VARDEX-II"},
        {.name = "IntelHexImageStalled",
         .script = "SENDHEX fw.hex *UH\nLOG YES\n",
         .fault = Fault::Stall,
         .reached = LinesReceived(10),
         .abortLine = imageAbort,
         .interpreterAbortLine = false,
         .expectedLines = Named(Prefixed("*UH", intel))},
        {.name = "ResourceBlocksStalled",
         .script = "SENDRESOURCE logo.bmp 05\nLOG YES\n",
         .fault = Fault::Stall,
         .reached = BlocksReceived(5),
         .abortLine = blockAbort,
         .interpreterAbortLine = false,
         .expectedLines = {NormalModeHeader(kResourceBytes, "05", "logo.bmp")},
         .wire = Wire::Blocks},
        {.name = "ResourceBlocksWithoutXoff",
         .script = "SENDRESOURCE logo.bmp 05\nLOG YES\n",
         .fault = Fault::NoXoff,
         .reached = BlocksReceived(5),
         .abortLine = blockAbort,
         .interpreterAbortLine = false,
         .expectedLines = {NormalModeHeader(kResourceBytes, "05", "logo.bmp")},
         .wire = Wire::Blocks},
        {.name = "BootResourceBlocksStalled",
         .script = "SENDBOOTRES 05 big.bmp\nLOG YES\n",
         .fault = Fault::Stall,
         .reached = BlocksReceived(2),
         .abortLine = blockAbort + " in BOOT mode",
         .interpreterAbortLine = false,
         .expectedLines = {"*?MN", BootModeHeader(kBootResourceBytes, "05", "big.bmp")},
         .wire = Wire::Blocks},
        {.name = "SendWithoutXon",
         .script = "SEND *AB\nLOG YES\n",
         .fault = Fault::Stall,
         .faultFromStart = true,
         .reached = ScriptLogged("Inside SendCommand"),
         .expectedLines = {"*AB"}},
        {.name = "ReadWithoutXon",
         .script = "READ(B01,*?LV)\nLOG YES\n",
         .fault = Fault::Stall,
         .faultFromStart = true,
         .reached = ScriptLogged("Command executed : READ  (B01,*?LV)"),
         .expectedLines = {"*?LV"}},
        {.name = "GetResourceWithoutXon",
         .script = "GETRESOURCE report.txt 0A\nLOG YES\n",
         .fault = Fault::Stall,
         .faultFromStart = true,
         .reached = ScriptLogged("Command executed : GETRESOURCE  report.txt 0A"),
         .abortLine = "User abort while getting resource file",
         .interpreterAbortLine = false,
         .expectedLines = {"*?FL0Areport.txt"}},
        // The last line: the run still ends as stopped.
        {.name = "Wait",
         .script = "WAIT 3600\n",
         .reached = ScriptLogged("Command executed : WAIT  3600")},
        {.name = "WaitFlushingPause",
         .script = "CLOSECOM\nOPENCOM\nWAITFLUSHING 3600\nLOG YES\n",
         .reached = ScriptLogged("Command executed : WAITFLUSHING  3600")},
        {.name = "WaitFlushingRead",
         .script = "CLOSECOM\nOPENCOM\nWAITFLUSHING 0\nLOG YES\n",
         .reached = ScriptLogged("Command executed : WAITFLUSHING  0")},
        {.name = "WaitAnswer",
         .script = "CLOSECOM\nOPENCOM\nWAITANSWER (OK)\nLOG YES\n",
         .reached = ScriptLogged("Command executed : WAITANSWER   (OK)")},
    };
}

void PrintTo(const StopCase& stop, std::ostream* out) {
    *out << stop.name;
}

void SetFault(InstrumentSimulator& instrument, Fault fault) {
    if (fault == Fault::Stall)
        instrument.SetStalled(true);
    if (fault == Fault::NoXoff)
        instrument.SetNoXoff(true);
}

} // namespace

class StopLatency : public UpdateStopFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopLatency, StopEndsTheRunWithinTheBoundAndCutsNothing) {
    const StopCase& stop = GetParam();
    InstrumentSimulator& instrument = StartInstrument();
    // An idle instrument keeps sending XON, which keeps every read of a wait alive.
    instrument.SetXonIntervalMs(10);
    instrument.AddInstrumentFile("0A", "report.txt", "measured 42\r\n");
    SetModel(stop.model, 0x1A);
    // The instrument answers the name it was detected with.
    instrument.SetQueryAnswer("*?MN", stop.model);
    if (stop.faultFromStart)
        SetFault(instrument, stop.fault);
    WritePackageFile("test.pro", stop.script);
    auto job = PackageRunJob::ForScript(m_package, "test.pro");
    JobOnThread running(*job);

    ASSERT_TRUE(WaitUntil([&] { return stop.reached(instrument); }));
    if (!stop.faultFromStart)
        SetFault(instrument, stop.fault);
    std::this_thread::sleep_for(kInsideTheWait);
    EXPECT_LT(running.StopAndTime(kReportLimit), kStopBound);
    EXPECT_EQ(running.Outcome(), JobOutcome::Completed);

    EXPECT_EQ(job->Result(), 10);
    EXPECT_EQ(g_nUpdateStatus, 10);
    EXPECT_FALSE(g_bTransferRunning);
    // Contained, not equal: the bytes a wait logs may come without a line end before it.
    EXPECT_TRUE(LoggedContaining(stop.abortLine));
    EXPECT_EQ(LoggedContaining("User abort in Update process"), stop.interpreterAbortLine);
    EXPECT_FALSE(Logged("Log Enabled"));
    for (const std::string& failure : kFailureLines)
        EXPECT_FALSE(LoggedContaining(failure)) << failure;

    if (stop.baudAfter != 0) {
        EXPECT_EQ(g_SerialPort.GetBaudRate(), stop.baudAfter);
    }
    EXPECT_TRUE(IsPrefixOf(instrument.ReceivedLines(), stop.expectedLines));
    if (stop.wire == Wire::Lines) {
        EXPECT_TRUE(NextLineArrivesWhole());
        return;
    }
    std::vector<SimReceivedFile> files = instrument.ReceivedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(files[0].complete);
    EXPECT_GT(files[0].blocks, 0);
    EXPECT_EQ(files[0].data.size(), files[0].blocks * size_t{files[0].blockSize});
    EXPECT_EQ(files[0].data, PatternBytes(files[0].data.size()));
}

INSTANTIATE_TEST_SUITE_P(UpdateStop, StopLatency, ::testing::ValuesIn(StopCases()),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });
