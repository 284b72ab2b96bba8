// Scripts and images built to hurt the engine: an endless JUMP loop, images cut short or
// without line ends.
#include "update/EquipmentUpdate.h"
#include "update/ImageFiles.h"
#include "update/ImageLines.h"
#include "update/ProInterpreter.h"
#include "update/ScriptLog.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

#include "support/EventBound.h"

#include <chrono>
#include <ctime>
#include <pthread.h>
#include <thread>

namespace {

// CPU time the thread has used so far, in milliseconds.
double ThreadCpuMs(std::jthread& thread) {
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &used) != 0)
        return 0;
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

std::string WithoutLastLine(const std::string& image) {
    std::string cut = image.substr(0, image.size() - 2); // its CR LF
    return cut.substr(0, cut.rfind('\n') + 1);
}

} // namespace

class UpdateRobustnessTest : public UpdateTestFixture {
protected:
    int Run(const std::string& script) {
        WritePackageFile("test.pro", script);
        CProInterpreter interpreter;
        return interpreter.RunProFile(m_package, "test.pro", "");
    }
};

// A script that jumps back to its own label runs until it is stopped; its log stops growing
// after the run's limit, with one line that says so.
TEST_F(UpdateRobustnessTest, AnEndlessJumpLoopStopsLoggingAtTheRunsLimit) {
    std::atomic<int> result{-1};
    std::jthread run([&] { result = Run(":AGAIN\nJUMP AGAIN\n"); });
    ASSERT_TRUE(AwaitCondition([] { return Logged(kScriptRunLogSuppressed); }));
    // More passes of the loop, none of them logged: the run works on for a while of its own.
    const double cpuAtTheLimit = ThreadCpuMs(run);
    EXPECT_TRUE(AwaitCondition([&] { return ThreadCpuMs(run) > cpuAtTheLimit + 50; }));
    g_bTransferRunning = false;
    run.join();
    EXPECT_EQ(result, 10);

    const std::vector<std::string> entries = LogEntries();
    const auto suppressed = std::find(entries.begin(), entries.end(), kScriptRunLogSuppressed);
    ASSERT_NE(suppressed, entries.end());
    const auto first = std::find(entries.begin(), entries.end(), "Jump value found = :AGAIN");
    EXPECT_EQ(suppressed - first, kScriptRunLogLimit);
    EXPECT_EQ(std::count(first, suppressed, "Command executed : JUMP  AGAIN"),
              kScriptRunLogLimit - 1);
    EXPECT_EQ(std::vector<std::string>(suppressed + 1, entries.end()),
              std::vector<std::string>{"User abort in Update process"});

    // The next run has its own count.
    g_bTransferRunning = true;
    EXPECT_EQ(Run("JUMP END\n:END\n"), 9);
    EXPECT_TRUE(Logged("Command executed : JUMP  END"));
}

// An image cut short would be sent whole and acknowledged line by line: it is refused before its
// first line, with the code of an image that cannot be read.
TEST_F(UpdateRobustnessTest, ImagesWithoutTheirEndRecordAreRefusedBeforeTheFirstLine) {
    InstrumentSimulator& instrument = StartInstrument();
    const std::string motorola = MotorolaImage(6);
    const std::string intelHex = IntelHexImage(6);
    struct Case {
        std::string file;
        std::string image;
        std::string script;
    };
    const Case cases[] = {
        {"cut.s19", WithoutLastLine(motorola), "SENDMOTO cut.s19 *UP\n"},
        {"half.s19", motorola.substr(0, motorola.size() / 2), "SENDMOTO half.s19 *UP\n"},
        {"tail.s19", motorola + "S1130000\r\n", "SENDMOTO tail.s19 *UP\n"},
        {"cut.hex", WithoutLastLine(intelHex), "SENDHEX cut.hex *UH\n"},
        {"half.hex", intelHex.substr(0, intelHex.size() / 2), "SENDHEX half.hex *UH\n"},
    };
    for (const Case& c : cases) {
        WritePackageFile(c.file, c.image);
        EXPECT_EQ(Run(c.script), 283) << c.file;
        EXPECT_TRUE(Logged("The HEX file does not end with its end record : " + m_package + c.file))
            << c.file;
    }
    EXPECT_TRUE(instrument.ReceivedLines().empty());

    // Whole images still go, with the blank lines and comments the senders allow after the end.
    WritePackageFile("fw.s19", motorola + "\r\n");
    WritePackageFile("fw.hex", intelHex + "; end\r\n");
    EXPECT_EQ(Run("SENDMOTO fw.s19 *UP\nSENDHEX fw.hex *UH\n"), 9);
    // The name query comes once, before the run's first image line.
    EXPECT_EQ(instrument.ReceivedLines().size(), 1u + 8u + 1u + 7u);
}

// An image without line ends is never taken into memory whole: a line past the bound is refused
// the same way, and the step count reads it in blocks.
TEST_F(UpdateRobustnessTest, AnOverlongLineIsRefusedBeforeAnythingIsSent) {
    InstrumentSimulator& instrument = StartInstrument();
    WritePackageFile("long.s19",
                     "S1" + std::string(kMaxImageLineBytes, '0') + "\r\nS9030000FC\r\n");
    EXPECT_EQ(Run("SENDMOTO long.s19 *UP\n"), 283);
    EXPECT_TRUE(Logged("Line longer than " + std::to_string(kMaxImageLineBytes) +
                       " characters in the HEX file : " + m_package + "long.s19"));
    EXPECT_TRUE(instrument.ReceivedLines().empty());
    EXPECT_EQ(g_strImageLineCount.Get(), "2");
}

TEST(ImageLines, EndRecordsOfBothFormats) {
    for (const char* line : {"S9030000FC", "S804000000FB", "S70500000000FA", "s9030000FC"})
        EXPECT_TRUE(IsImageEndRecord(line, ImageFormatKind::Motorola)) << line;
    for (const char* line : {"S1130000", "S5030001FB", "S", ":00000001FF"})
        EXPECT_FALSE(IsImageEndRecord(line, ImageFormatKind::Motorola)) << line;
    EXPECT_TRUE(IsImageEndRecord(":00000001FF", ImageFormatKind::IntelHex));
    for (const char* line : {":10000000", ":0000000", ":020000040800F2", "00000001FF"})
        EXPECT_FALSE(IsImageEndRecord(line, ImageFormatKind::IntelHex)) << line;
}

// The link's own lines count toward the run's limit too: a loop that talks to the instrument
// stops growing the log as well.
TEST_F(UpdateRobustnessTest, TheLinksLinesCountTowardTheRunsLimit) {
    InstrumentSimulator& instrument = StartInstrument();
    constexpr int kLimit = 300;
    std::jthread run([&] {
        const ScopedScriptRun outer(kLimit);
        Run(":AGAIN\nWRITE(B03,*XY)\nJUMP AGAIN\n");
    });
    ASSERT_TRUE(AwaitCondition([] { return Logged(kScriptRunLogSuppressed); }));
    const size_t linesAtTheLimit = LogEntries().size();
    // More passes of the loop, each with its line to the instrument, none of them logged.
    const size_t sentAtTheLimit = instrument.ReceivedLines().size();
    EXPECT_TRUE(instrument.WaitForLines(sentAtTheLimit + 3, kEventBoundMs));
    g_bTransferRunning = false;
    run.join();

    // Nothing more but the line that says how the run ended.
    const std::vector<std::string> entries = LogEntries();
    ASSERT_EQ(entries.size(), linesAtTheLimit + 1);
    EXPECT_EQ(entries[linesAtTheLimit - 1], kScriptRunLogSuppressed);
    EXPECT_EQ(entries.back(), "User abort in Update process");
    const auto linkLines = std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.find("*XY") != std::string::npos && entry.rfind("Command executed", 0) != 0;
    });
    EXPECT_GT(linkLines, 0);
}
