#include "core/AppFlags.h"
#include "link/LinkTiming.h"
#include "resources/PcToEquipmentJob.h"
#include "resources/ResourceFixture.h"
#include "resources/ResourceStore.h"
#include "support/EventBound.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

std::string Bytes(size_t count, int seed) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
    return bytes;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

class SendTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        EnsureResourceFolders();
    }
    std::string Put(const std::string& model, const std::string& kind, const std::string& name,
                    const std::string& bytes) {
        const std::string path = Store(model + "/" + LocalKindFolder(kind) + "/" + name);
        WriteText(path, bytes);
        return path;
    }
    bool Send(const std::string& model, const std::string& kind, std::vector<std::string> names) {
        PcToEquipmentJob job(Context(), {model, kind, Store(model + "/" + kind), std::move(names)});
        Run(job);
        return job.Succeeded();
    }
};

TEST_F(SendTest, BlocksCarryTheirChecksumAndTheShortLastBlockIsPadded) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Datalogger", "LOG9.dl", Bytes(120, 1));
    ASSERT_TRUE(Send("VARDEX-II", "Datalogger", {"LOG9.dl"}));
    const std::vector<SimReceivedFile> files = sim.ReceivedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].header, "*FL");
    EXPECT_EQ(files[0].blocks, 3);
    EXPECT_TRUE(files[0].complete);
    EXPECT_EQ(sim.FileContent("0A", "LOG9"), Bytes(120, 1));
    EXPECT_TRUE(HasLine(sim.ReceivedLines(), "*FL00000078320ALOG9"));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T67"}));
    EXPECT_TRUE(Logged("PC to Equipment : File sent :LOG9.dl  "));
}

// The instrument takes an empty file as its header alone and lists it: the send succeeded.
TEST_F(SendTest, AnEmptyFileGoesAsItsHeaderAloneAndCounts) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Datalogger", "ZERO.dl", "");
    ASSERT_TRUE(Send("VARDEX-II", "Datalogger", {"ZERO.dl"}));
    EXPECT_TRUE(HasLine(sim.ReceivedLines(), "*FL00000000320AZERO"));
    EXPECT_EQ(sim.FileContent("0A", "ZERO"), "");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T67"}));
    EXPECT_TRUE(Logged("PC to Equipment : File sent :ZERO.dl  "));
}

// The bar fills exactly, and the status counts the blocks there are, in both roads.
TEST_F(SendTest, ProgressAndBlockCountEndWithTheLastBlock) {
    StartComplete();
    Put("VARDEX-II", "Datalogger", "LOG9.dl", Bytes(120, 1));       // 3 blocks of 50
    Put("VARDEX-II", "Video", "clip.ts", Bytes(2 * 10240 + 10, 2)); // 3 blocks of 10240
    ASSERT_TRUE(Send("VARDEX-II", "Datalogger", {"LOG9.dl"}));
    ASSERT_TRUE(Send("VARDEX-II", "Video", {"clip.ts"}));
    const auto peaks = m_view->RangesAndPeaks();
    EXPECT_NE(std::find(peaks.begin(), peaks.end(), std::pair{4, 4}), peaks.end()); // 1 + 3
    EXPECT_NE(std::find(peaks.begin(), peaks.end(), std::pair{3, 3}), peaks.end());
    for (const auto& [range, peak] : peaks)
        EXPECT_LE(peak, range);
    const std::vector<std::string> statuses = m_view->Statuses();
    EXPECT_TRUE(std::count(statuses.begin(), statuses.end(), "T168 3 T119 3") == 1);
    for (const std::string& status : statuses)
        EXPECT_EQ(status.find("T168 4"), std::string::npos) << status;
}

TEST_F(SendTest, BlockChecksumAndHeaders) {
    const unsigned char bytes[] = {1, 2, 3, 250};
    EXPECT_EQ(ResourceBlockChecksum(bytes, 4), 0);
    EXPECT_EQ(ResourceBlockChecksum(bytes, 3), 250);
    EXPECT_EQ(SendHeader(120, 50, "0A", "LOG9"), "*FL00000078320ALOG9");
    EXPECT_EQ(SendHeader(0x1234, 10240, "12", "CLIP"), "*LR000012342800/USR/PVR/CLIP.TS");
    EXPECT_EQ(SendHeader(1, 50, "18", "S"), "*LR000000010032/USR/VAR/TMP/S.BMP");
}

TEST_F(SendTest, AGenericBitmapOfTheSecondFamilyGoesInBlocks) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Generic", "shot.bmp", Bytes(70, 2));
    ASSERT_TRUE(Send("VARDEX-II", "Generic", {"shot.bmp"}));
    EXPECT_TRUE(HasLine(sim.ReceivedLines(), "*FL000000463217shot"));
    EXPECT_FALSE(HasLine(sim.ReceivedLines(), "*BO"));
    EXPECT_EQ(sim.FileContent("17", "shot"), Bytes(70, 2));
}

TEST_F(SendTest, SecondFamilyVideosGoThroughBootModeAndTheInstrumentRestarts) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Video", "a.ts", Bytes(10300, 3));
    Put("VARDEX-II", "Video", "b.ts", Bytes(500, 4));
    ASSERT_TRUE(Send("VARDEX-II", "Video", {"a.ts", "b.ts"}));
    const std::vector<std::string> lines = sim.ReceivedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*BO"), 1);
    EXPECT_TRUE(HasLine(lines, "*LR0000283c2800/usr/pvr/a.ts"));
    EXPECT_EQ(lines.back(), "*RA");
    EXPECT_EQ(sim.FileContent("12", "a.ts"), Bytes(10300, 3));
    EXPECT_EQ(sim.FileContent("12", "b.ts"), Bytes(500, 4));
    EXPECT_FALSE(sim.InBootMode());
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 115200);
    EXPECT_EQ(g_strActionWord.Get(), "Video");
}

TEST_F(SendTest, AFailedBootJobStillRestartsTheInstrument) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "PrintScreen", "s.bmp", Bytes(300, 5));
    sim.SetRefusedLine("*LR0000012c2800/usr/local/var/tmp/s.bmp");
    EXPECT_FALSE(Send("VARDEX-II", "PrintScreen", {"s.bmp"}));
    EXPECT_EQ(sim.ReceivedLines().back(), "*RA");
    EXPECT_FALSE(sim.InBootMode());
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 115200);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"TV-VARDEX-II T68"}));
}

TEST_F(SendTest, AnHdVideoIsFollowedByItsIndexFoundInAnyCase) {
    InstrumentSimulator& sim = StartComplete(VardexHDProfile());
    Put("VARDEX-HD", "Video", "CLIP.ts", Bytes(20000, 6));
    Put("VARDEX-HD", "Video", "clip.tsi", Bytes(60, 7));
    ASSERT_TRUE(Send("VARDEX-HD", "Video", {"CLIP.ts"}));
    const std::vector<std::string> lines = sim.ReceivedLines();
    EXPECT_TRUE(HasLine(lines, "*LR00004e202800/USR/PVR/CLIP.TS"));
    EXPECT_TRUE(HasLine(lines, "*FL0000003c3213CLIP"));
    EXPECT_EQ(sim.FileContent("12", "CLIP.TS"), Bytes(20000, 6));
    EXPECT_EQ(sim.FileContent("13", "CLIP.TSI"), Bytes(60, 7));
    EXPECT_FALSE(HasLine(lines, "*BO"));
}

TEST_F(SendTest, ATextFileStopsTheJobAfterTheFilesBeforeIt) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Datalogger", "A.dl", Bytes(10, 1));
    Put("VARDEX-II", "Datalogger", "B.txt", Bytes(10, 1));
    EXPECT_FALSE(Send("VARDEX-II", "Datalogger", {"A.dl", "B.txt", "C.dl"}));
    EXPECT_EQ(sim.FolderFiles("0A"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T142"}));
    EXPECT_TRUE(Logged("Text files cannot be sent to the equipment --B <-> "));
}

// Opening a FIFO would hold the job for ever: picked in the PC list, it is refused at once as a
// file that cannot be opened, after the files before it, and nothing of it reaches the instrument.
TEST_F(SendTest, AFifoPickedAsAResourceIsRefusedAtOnce) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Datalogger", "A.dl", Bytes(10, 1));
    const WatchedFifo fifo(Store("VARDEX-II/Datalogger/PIPE.dl"));
    ASSERT_TRUE(fifo.Made());
    EXPECT_FALSE(Send("VARDEX-II", "Datalogger", {"A.dl", "PIPE.dl"}));
    EXPECT_FALSE(fifo.WasOpened());
    EXPECT_EQ(sim.FolderFiles("0A"), (std::vector<std::string>{"A"}));
    for (const std::string& line : sim.ReceivedLines())
        EXPECT_EQ(line.find("PIPE"), std::string::npos) << line;
    EXPECT_TRUE(Logged("Not a regular file : " + fifo.Path()));
    EXPECT_TRUE(LoggedStartingWith("PC to Equipment: File sent :PIPE.dl "));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"TV-VARDEX-II T68"}));
}

TEST_F(SendTest, PlansAskTheirAttributeOncePerJob) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Ter", "P1.can", Bytes(40, 1));
    Put("VARDEX-II", "Ter", "P2.can", Bytes(40, 2));
    m_view->QueueAttribute(FileAttribute::ReadWrite);
    ASSERT_TRUE(Send("VARDEX-II", "Ter", {"P1.can", "P2.can"}));
    EXPECT_EQ(m_view->AttributeQuestions(), 1);
    EXPECT_EQ(sim.FolderFiles("02"), (std::vector<std::string>{"P1", "P2"}));

    EXPECT_FALSE(Send("VARDEX-II", "Sat", {"P1.can"})); // no attribute chosen
    EXPECT_TRUE(Logged("Unknown file attribute found while sending from PC to Equipment"));
}

TEST_F(SendTest, RefusalsBeforeAnythingIsSent) {
    struct Refusal {
        const char* model;
        const char* kind;
        const char* name;
        const char* version;
        const char* box;
    };
    const Refusal refusals[] = {
        {"VARDEX-II", "PrintScreen", "s.bmp", "1.21", "T187"},
        {"VARDEX-HD", "Datalogger", "LOG1.dl", "3.10", "T142"},
        {"VARDEX-II", "Backup", "x.dl", "3.10", "T366"},
        {"VARDEX-II", "Datalogger", "ABCDEFGHIJKLM.dl", "3.10", "T606"},
        {"VARDEX-II", "Datalogger", "..", "3.10", "T160"},
        {"VARDEX-II", "Datalogger", "", "3.10", "T160"},
        {"VARDEX-II", "Datalogger", "noext", "3.10", "T160"},
    };
    InstrumentSimulator& sim = StartComplete();
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        g_pEquipmentInfo->ModifyIdentity(
            [&](EquipmentIdentity& identity) { identity.version = refusal.version; });
        Put(refusal.model, refusal.kind, "ABCDEFGHIJKLM.dl", "x");
        EXPECT_FALSE(Send(refusal.model, refusal.kind, {refusal.name}));
        EXPECT_EQ(m_prompts.Boxes().back().text, refusal.box);
    }
    for (const std::string& line : sim.ReceivedLines())
        EXPECT_NE(line.rfind("*FL", 0), 0u) << line;
}

// Characters are counted as the instrument stores them, one byte each.
TEST_F(SendTest, NameLengthsFollowTheModel) {
    PcToEquipmentJob second(Context(), {"VARDEX-II", "Datalogger", "", {}});
    PcToEquipmentJob hd(Context(), {"VARDEX-HD", "Datalogger", "", {}});
    EXPECT_TRUE(second.CheckNameLength("ABCDEFGHIJKL"));
    EXPECT_FALSE(hd.CheckNameLength("ABCDEFGHIJKL"));
    EXPECT_TRUE(hd.CheckNameLength("ABCDEFGH"));
    EXPECT_FALSE(hd.CheckNameLength("ABCDEFGHI"));
    EXPECT_TRUE(Logged("File name should be less then 8 characters  :ABCDEFGHIJKL<--->"));
    EXPECT_TRUE(second.CheckNameLength("ÀÉÎÕÜàéîõüçñ"));
    EXPECT_FALSE(second.CheckNameLength("ÀÉÎÕÜàéîõüçñ€"));
    EXPECT_TRUE(hd.CheckNameLength("éééééééé"));
    EXPECT_FALSE(hd.CheckNameLength("ééééééééé"));
}

// A name goes on the wire inside a command line, one byte a character: a control character
// would start a second command, and a character Windows-1252 lacks would arrive as "?". Such a
// name is refused, naming what the wire cannot hold, before anything at all is sent.
TEST_F(SendTest, NamesTheWireCannotHoldAreRefusedBeforeAnythingIsSent) {
    struct Refusal {
        const char* name;
        const char* box;
        const char* logStart;
    };
    const Refusal refusals[] = {
        {"a\r*FD0AVIC.dl", "T669a\\x0D*FD0AVIC.dl",
         "File name refused for a control character : a\\x0D*FD0AVIC.dl<--->"},
        {"日本.dl", "日本.dl\nT665日 本",
         "File name refused for characters outside Windows-1252 : "},
        {"Łódź.dl", "Łódź.dl\nT665Ł ź", "File name refused for characters outside Windows-1252 : "},
        {"nel\u0085x.dl", "nel\\u0085x.dl\nT665\\u0085",
         "File name refused for characters outside Windows-1252 : nel\\u0085x.dl<--->"},
    };
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "VIC", "kept");
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        Put("VARDEX-II", "Datalogger", "A.dl", "first");
        Put("VARDEX-II", "Datalogger", refusal.name, "x");
        EXPECT_FALSE(Send("VARDEX-II", "Datalogger", {"A.dl", refusal.name}));
        ASSERT_FALSE(m_prompts.Boxes().empty());
        EXPECT_EQ(m_prompts.Boxes().back().text, refusal.box);
        EXPECT_TRUE(LoggedStartingWith(refusal.logStart));
    }
    EXPECT_EQ(sim.ReceivedLines(), std::vector<std::string>{});
    EXPECT_EQ(sim.FolderFiles("0A"), std::vector<std::string>{"VIC"});
}

// Ten accented characters fit the twelve the instrument takes, and go as ten bytes.
TEST_F(SendTest, AWesternEuropeanNameGoesOneByteACharacter) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Datalogger", "cafébébébé.dl", "x");
    ASSERT_TRUE(Send("VARDEX-II", "Datalogger", {"cafébébébé.dl"}));
    EXPECT_TRUE(HasLine(sim.ReceivedLines(), "*FL00000001320Acaf\xE9"
                                             "b\xE9"
                                             "b\xE9"
                                             "b\xE9"));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T67"}));
}

// Sends that the stop cuts short in the middle of a file. The default instrument gives a file up
// once no byte has come for a while; the program waits longer than that before its next command.
// An instrument that waits for the rest for ever cannot be brought back: the user is told to
// switch it off and on.
class StoppedSendTest : public SendTest {
protected:
    void SetUp() override {
        SendTest::SetUp();
        LinkTiming timing = CurrentLinkTiming();
        timing.interruptedSendSettleMs = kSimAbandonTransferMs + 1000;
        SetLinkTiming(timing);
    }
    void SendAndStopAfter(int blocks, const std::string& kind, const std::string& name) {
        PcToEquipmentJob job(Context(), {"VARDEX-II", kind, Store("VARDEX-II/" + kind), {name}});
        std::stop_source stop;
        std::thread runner([&] { ExecuteJob(job, stop.get_token(), SilentProgress()); });
        EXPECT_TRUE(m_simulator->WaitForBlocks(blocks, kEventBoundMs));
        stop.request_stop();
        runner.join();
        EXPECT_FALSE(job.Succeeded());
    }
    static bool HandshakeFailedFor(const std::string& command) {
        return LoggedStartingWith("XON not received for the command :" + command) ||
               LoggedStartingWith("XOFF not received for the command :" + command) ||
               LoggedStartingWith("NAK received for the command :" + command);
    }
};

TEST_F(StoppedSendTest, AStoppedBootSendRestartsTheInstrumentAtItsBaud) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Video", "big.ts", Bytes(2'000'000, 8));
    SendAndStopAfter(3, "Video", "big.ts");
    EXPECT_EQ(sim.ReceivedLines().back(), "*RA");
    EXPECT_FALSE(HandshakeFailedFor("*RA")) << WholeLog();
    EXPECT_FALSE(sim.InBootMode());
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 115200);
    EXPECT_EQ(ResSendCommand("*?VR"), "ACK"); // the instrument answers at its baud again
    ASSERT_EQ(sim.ReceivedFiles().size(), 1u);
    EXPECT_FALSE(sim.ReceivedFiles()[0].complete);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(StoppedSendTest, AStoppedBlockSendLetsTheNextJobsPasswordThrough) {
    InstrumentSimulator& sim = StartComplete();
    Put("VARDEX-II", "Datalogger", "LONG.dl", Bytes(200'000, 9));
    Put("VARDEX-II", "Datalogger", "NEXT.dl", Bytes(120, 10));
    SendAndStopAfter(20, "Datalogger", "LONG.dl");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    ASSERT_TRUE(Send("VARDEX-II", "Datalogger", {"NEXT.dl"}));
    EXPECT_FALSE(HandshakeFailedFor("*####&")) << WholeLog();
    EXPECT_EQ(sim.FolderFiles("0A"), std::vector<std::string>{"NEXT"});
    EXPECT_EQ(sim.FileContent("0A", "NEXT"), Bytes(120, 10));
}

// Both roads against an instrument that keeps waiting for the rest of the file: what it eats of
// the next command gets no answer, and the box says plainly what the user must do.
TEST_F(StoppedSendTest, AnInstrumentThatKeepsWaitingForTheFileIsToBeSwitchedOffAndOn) {
    const struct {
        const char* kind;
        const char* name;
        const char* box;
        const char* logLine;
    } roads[] = {
        {"Video", "big.ts", "T670\nT79", "The equipment did not restart and stays in BOOT mode"},
        {"Datalogger", "LONG.dl", "T671\nT79",
         "The equipment still waits for the rest of the file that was cut short"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.kind);
        InstrumentSimulator& sim = StartComplete();
        sim.SetAbandonTransferAfterMs(0);
        Put("VARDEX-II", road.kind, road.name, Bytes(2'000'000, 8));
        const size_t boxesBefore = BoxTexts().size();
        SendAndStopAfter(3, road.kind, road.name);
        const std::vector<std::string> boxes = BoxTexts();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + boxesBefore, boxes.end()),
                  std::vector<std::string>{road.box});
        EXPECT_TRUE(Logged(road.logLine));
        EXPECT_EQ(g_SerialPort.GetBaudRate(), 115200);
    }
}

// More blocks than a 16-bit progress range holds: the range set at the start counts every one of
// them (the header's step and the blocks), so the bar never runs past its end.
TEST_F(StoppedSendTest, TheProgressRangeCountsBlocksBeyondSixteenBits) {
    StartComplete();
    const int blocks = 65540;
    Put("VARDEX-II", "Datalogger", "BIG.dl", Bytes(static_cast<size_t>(blocks) * 50, 3));
    SendAndStopAfter(3, "Datalogger", "BIG.dl");
    const std::vector<int> ranges = m_view->ProgressRanges();
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), blocks + 1), ranges.end());
}

// A stop that comes while the instrument is being switched into BOOT mode, at each of its steps:
// the instrument is restarted all the same and answers at its own baud afterwards.
TEST_F(StoppedSendTest, AStopDuringTheSwitchToBootModeStillRestartsTheInstrument) {
    for (const char* lastLine : {"*BO", "*SB230400"}) {
        SCOPED_TRACE(lastLine);
        InstrumentSimulator& sim = StartComplete();
        Put("VARDEX-II", "Video", "big.ts", Bytes(200'000, 8));
        PcToEquipmentJob job(Context(),
                             {"VARDEX-II", "Video", Store("VARDEX-II/Video"), {"big.ts"}});
        std::stop_source stop;
        std::thread runner([&] { ExecuteJob(job, stop.get_token(), SilentProgress()); });
        EXPECT_TRUE(sim.WaitForLine(lastLine, 1, kEventBoundMs));
        stop.request_stop();
        runner.join();
        EXPECT_EQ(sim.ReceivedLines().back(), "*RA") << WholeLog();
        EXPECT_FALSE(sim.InBootMode());
        EXPECT_EQ(g_SerialPort.GetBaudRate(), 115200);
        EXPECT_EQ(ResSendCommand("*?VR"), "ACK");
    }
}

// The road's stop is the one stop: the flags the road raised drop with it at once, whoever polls
// them; a flag that another window raised stays as it is.
TEST_F(StoppedSendTest, TheStopLowersTheFlagsTheRoadRaisedAtOnce) {
    StartComplete();
    Put("VARDEX-II", "Datalogger", "LONG.dl", Bytes(200'000, 9));
    g_bTransferRunning = true;
    PcToEquipmentJob job(Context(),
                         {"VARDEX-II", "Datalogger", Store("VARDEX-II/Datalogger"), {"LONG.dl"}});
    std::stop_source stop;
    std::thread runner([&] { ExecuteJob(job, stop.get_token(), SilentProgress()); });
    EXPECT_TRUE(m_simulator->WaitForBlocks(2, kEventBoundMs));
    EXPECT_TRUE(g_bResTransferActive);
    EXPECT_TRUE(m_activity->operationRunning);
    stop.request_stop();
    EXPECT_FALSE(g_bResTransferActive);
    EXPECT_FALSE(m_activity->operationRunning);
    runner.join();
    EXPECT_FALSE(g_bResTransferActive);
    EXPECT_TRUE(g_bTransferRunning);
    g_bTransferRunning = false;
}
