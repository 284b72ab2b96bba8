#include "update/PackageRunJob.h"
#include "update/JobOnThread.h"
#include "update/UpdateStopFixture.h"

#include <gtest/gtest.h>

class PackageRunJobTest : public UpdateStopFixture {
protected:
    // The package of the simulated instrument: its model in INI.xml, a description naming the
    // script, and the script that sends the long image and then says it got through.
    void WritePackage() {
        WriteText(g_strProgramFolder + "/INI.xml",
                  "<?xml version=\"1.0\"?>\n<INI>\n"
                  "\t<Model><Name>TV-VARDEX-II</Name><ID>1A</ID></Model>\n</INI>\n");
        WritePackageFile("Package.INI",
                         "NAME=TV-VARDEX-II\r\nID=1A\r\nPATCHFILE=main.pro\r\nMODEL END\r\n");
        WritePackageFile("main.pro", "SEND *UPDATE\r\nSENDMOTO fw.s19 *UM\r\nLOG YES\r\n");
    }
};

TEST_F(PackageRunJobTest, ExitDuringAPackageEndsItAtALineBoundary) {
    InstrumentSimulator& instrument = StartInstrument();
    WritePackage();
    auto job = PackageRunJob::ForPackage(m_package);
    EXPECT_EQ(job->Result(), -1);
    JobOnThread running(*job);
    ASSERT_TRUE(instrument.WaitForLines(40, kEventBoundMs));
    EXPECT_TRUE(g_bTransferRunning);
    const ThreadMoment asked = running.RequestStop();
    // The abort flag follows the stop request at once, from the thread that asked.
    EXPECT_FALSE(g_bTransferRunning);
    EXPECT_LT(running.TimeToReport(asked, kReportLimit), kStopBound);
    EXPECT_EQ(running.Outcome(), JobOutcome::Completed);

    EXPECT_EQ(job->Result(), 10);
    EXPECT_FALSE(g_bTransferRunning);
    EXPECT_TRUE(Logged("User abort while reading HEX file"));
    EXPECT_FALSE(Logged("Log Enabled"));
    std::vector<std::string> lines = instrument.ReceivedLines();
    ASSERT_FALSE(lines.empty());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "*UPDATE");
    EXPECT_EQ(lines[1], "*?MN");
    lines.erase(lines.begin(), lines.begin() + 2);
    EXPECT_GE(lines.size(), 38u);
    EXPECT_LT(lines.size(), RecordLines(m_motorola).size());
    EXPECT_TRUE(IsPrefixOf(lines, Prefixed("*UM", RecordLines(m_motorola))));
    EXPECT_TRUE(IsPrefixOf(instrument.ImageRecords(), RecordLines(m_motorola)));
    // The TV instrument is put back to 115200 baud; the PC side stays at 230400.
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 230400);
    EXPECT_TRUE(NextLineArrivesWhole());
}

TEST_F(PackageRunJobTest, AnUnstoppedRunGivesTheEngineResultAndLowersTheFlag) {
    StartInstrument();
    WritePackage();
    WritePackageFile("fw.s19", MotorolaImage(3));
    WritePackageFile("refused.pro", "SEND *AB\r\nLOG YES\r\n");
    struct Run {
        const char* name;
        std::unique_ptr<PackageRunJob> job;
        int result;
    };
    Run runs[] = {
        {"package", PackageRunJob::ForPackage(m_package), 9},
        {"script", PackageRunJob::ForScript(m_package, "main.pro"), 9},
        {"refused command", PackageRunJob::ForScript(m_package, "refused.pro"), 5},
        {"missing script", PackageRunJob::ForScript(m_package, "absent.pro"), 284},
    };
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        m_simulator->SetNakAtLine(run.result == 5 ? 1 : 0);
        // The job raises the flag itself: a run with the flag down would end at once with 10.
        g_bTransferRunning = false;
        JobOnThread running(*run.job);
        ASSERT_TRUE(running.WaitReported(kReportLimit));
        EXPECT_EQ(running.Outcome(), JobOutcome::Completed);
        EXPECT_EQ(run.job->Result(), run.result);
        EXPECT_FALSE(g_bTransferRunning);
    }
}
