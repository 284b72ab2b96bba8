/*
 * Checks the transfer of files from the instrument to the store on the PC, with good, damaged,
 * stalled and stopped transmissions. EquipmentToPcJob takes pane rows, asks the simulator for the
 * files, checks the frames and stores the contents under a path that follows from the kind. A
 * frame is *FL, eight hexadecimal digits of length, the data and four closing bytes, which the
 * length includes. Tests set up the files and the fault first, run the job, and then look at the
 * store, the boxes, the log and the lines received. The later ones run a listing after a broken
 * receive, since both use the same link.
 */
#include "core/AppFlags.h"
#include "core/Settings.h"
#include "link/LinkTiming.h"
#include "resources/EquipmentJobs.h"
#include "resources/EquipmentToPcJob.h"
#include "resources/ResourceFixture.h"
#include "resources/ResourceStore.h"
#include "support/EventBound.h"
#include "support/OwnTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Makes repeatable contents: byte i is i * 13 + seed, cut to eight bits, so seed 1 starts 1, 14,
// 27. Files of different seeds, as used here, differ at each position, which shows up a mix-up of
// files, and long ones run through all 256 values, control characters included.
std::string Bytes(size_t count, int seed) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed)) & 0xFF);
    return bytes;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

class ReceiveTest : public ResourceFixture {
protected:
    // Lists the kind folder as the pane does and gives its entries.
    std::vector<PaneItem> List(const std::string& kind, const std::string& parent) {
        const BrowseStep step =
            BrowseEquipmentItem(kind, {parent, ""}, g_pEquipmentInfo->Identity().familyId);
        EquipmentBrowseJob job(Context(), step);
        Run(job);
        std::vector<PaneItem> items = m_view->Items(ResourcePane::Equipment);
        // Drops the ".." row, so that the first element is the first file shown.
        if (!items.empty())
            items.erase(items.begin());
        return items;
    }
    bool Receive(const std::string& kind, std::vector<PaneItem> items) {
        EquipmentToPcJob job(Context(), kind, std::move(items));
        Run(job);
        return job.Succeeded();
    }
    // Makes a row by hand, for tests that need no listing. The index has to match the file's place
    // in the simulator's folder, counted from 0, where the job looks the entry up; a size left at
    // 0 is accepted.
    static PaneItem Entry(const std::string& text, int index, uint64_t size = 0) {
        PaneItem item;
        item.text = text;
        item.listIndex = index;
        item.size = size;
        return item;
    }
};

TEST_F(ReceiveTest, ADataloggerEntryIsSizedReceivedAndStoredWithItsExtension) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG0", "zero");
    sim.AddInstrumentFile("0A", "LOG1", Bytes(3000, 1));
    const std::vector<PaneItem> items = List("Datalogger", "20");
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(Receive("Datalogger", {items[1]}));
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/LOG1.dl")), Bytes(3000, 1));
    const std::vector<std::string> lines = sim.ReceivedLines();
    // Entry 1 is asked for by number, then the file itself by folder code and name.
    EXPECT_TRUE(HasLine(lines, "*?FI0A01"));
    EXPECT_TRUE(HasLine(lines, "*?FL0ALOG1"));
    EXPECT_EQ(m_view->Refreshes().back(),
              Store("VARDEX-II/Datalogger") + "|VARDEX-II/Datalogger|.dl|VARDEX-II");
    EXPECT_TRUE(Logged("File sent successfully from Equipment To PC :LOG1"));
}

// The instrument numbers its entries afresh after a delete: the pane is listed again, and a row
// kept from before that points at another file now is refused, with nothing stored.
TEST_F(ReceiveTest, AfterADeleteTheFileReceivedIsTheFileAskedFor) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "A", Bytes(10, 1));
    sim.AddInstrumentFile("0A", "B", Bytes(5000, 2));
    sim.AddInstrumentFile("0A", "C", Bytes(100, 3));
    const std::vector<PaneItem> before = List("Datalogger", "20");
    ASSERT_EQ(before.size(), 3u);
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    EquipmentDeleteJob deletion(Context(), "Datalogger", {"A"});
    Run(deletion);
    ASSERT_TRUE(deletion.Succeeded());
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment), (std::vector<std::string>{"..", "B", "C"}));
    const std::vector<PaneItem> after = m_view->Items(ResourcePane::Equipment);
    // With A gone, B has moved from entry 1 to entry 0.
    EXPECT_EQ(after[1].listIndex, 0);

    // The old row still says entry 1, where C now stands. The names differ, so the job refuses the
    // row instead of storing C's contents as B.
    EXPECT_FALSE(Receive("Datalogger", {before[1]}));
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/B.dl")));
    EXPECT_EQ(m_prompts.Boxes().back().text, "TV-VARDEX-II T63");
    EXPECT_TRUE(Logged("The equipment lists another file at the place of B : C"));

    // The row from the fresh listing carries the right number, and the same file now comes
    // through.
    ASSERT_TRUE(Receive("Datalogger", {after[1]}));
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/B.dl")), Bytes(5000, 2));
}

// However the start of a frame is garbled, the receive ends in its failure, with nothing stored.
TEST_F(ReceiveTest, AGarbledFrameStartEndsInTheReceiveFailure) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", Bytes(50, 4));
    // Four bad starts: carriage returns before a lone star, twelve zero bytes, a marker with
    // nothing behind it, and a marker with letters where the length should be.
    for (const std::string& frame :
         {std::string(10, '\r') + "*", std::string(12, '\0'), std::string("*FL"),
          std::string("\r\n *FLxyz") + Bytes(60, 5)}) {
        SCOPED_TRACE(frame.substr(0, 12));
        // Replaces the whole frame, header included, so the simulator sends just these bytes
        // whatever the file holds.
        sim.SetFrameText(frame);
        EXPECT_FALSE(Receive("Datalogger", {Entry("LOG1", 0)}));
        EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/LOG1.dl")));
        EXPECT_EQ(m_prompts.Boxes().back().text, "TV-VARDEX-II T63");
    }
}

// A byte of noise inside a frame pushes its last byte past the end its length gives. Whether that
// byte comes in the same read or a moment later, the receive fails and stores nothing.
TEST_F(ReceiveTest, NoiseInsideAFrameFailsItHoweverItsLastByteArrives) {
    LinkTiming timing = CurrentLinkTiming();
    timing.receiveTailMs = 2000; // far beyond the gap, however loaded the machine
    SetLinkTiming(timing);
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", Bytes(50, 4));
    std::string noisy = Bytes(50, 4);
    noisy.insert(20, "#");
    // Hexadecimal 36 is 54: the 50 bytes of the file and the 4 that close the frame. The inserted
    // # makes it 55, one more than declared.
    const std::string frame = "*FL00000036" + noisy + "SSSS";
    sim.SetFrameText(frame);
    // The first round sends the frame in one piece. The second cuts before the last byte, exactly
    // where the declared length ends, so the receive looks complete until the extra byte follows.
    for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, {frame.size() - 1}}) {
        SCOPED_TRACE(cuts.size());
        sim.SetFrameSplit(cuts, 20);
        EXPECT_FALSE(Receive("Datalogger", {Entry("LOG1", 0)}));
        EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/LOG1.dl")));
        EXPECT_TRUE(LoggedStartingWith(
            "Data received from the equipment beyond the declared file length : "));
    }
}

// The row gives no size, and yet no *?FI query may go out: the 700 bytes have to be known from the
// frame's own length.
TEST_F(ReceiveTest, PlansTakeTheirLengthFromTheFrameWithoutASizeQuery) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("01", "PLAN1", Bytes(700, 2));
    ASSERT_TRUE(Receive("Ter", {Entry("PLAN1(R)", 0)}));
    EXPECT_EQ(ReadText(Store("VARDEX-II/ChannelPlan/Ter/PLAN1.CAN")), Bytes(700, 2));
    for (const std::string& line : sim.ReceivedLines())
        EXPECT_NE(line.rfind("*?FI", 0), 0u) << line;
}

// Plans and datalogger files go to the program's own readers before they are stored: one they
// refuse fails the receive, is stored nowhere, and the box and the log say which and why. Other
// kinds have no reader.
TEST_F(ReceiveTest, PlansAndDataloggerFilesAreJudgedByTheirReaders) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("05", "PLAN1", "plan bytes");
    sim.AddInstrumentFile("0A", "LOG1", "log bytes");
    sim.AddInstrumentFile("06", "PIC.FIM", "img");
    std::vector<std::string> judged;
    // The text returned is the reason for the refusal. The bytes come as a view, so they are
    // copied to be compared after the receive.
    m_readers.plan = [&](std::string_view bytes) {
        judged.push_back("plan: " + std::string(bytes));
        return std::string("no plan");
    };
    m_readers.datalogger = [&](std::string_view bytes) {
        judged.push_back("datalogger: " + std::string(bytes));
        return std::string("no datalogger file");
    };
    EXPECT_FALSE(Receive("Sat", {Entry("PLAN1(W)", 0)}));
    EXPECT_FALSE(Receive("Datalogger", {Entry("LOG1", 0, 9)}));
    EXPECT_TRUE(Receive("Image", {Entry("PIC.FIM", 0, 3)}));
    // Both readers were called once, in order, with the bare file contents, without header or
    // closing bytes; the image reached neither.
    EXPECT_EQ(judged, (std::vector<std::string>{"plan: plan bytes", "datalogger: log bytes"}));
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/ChannelPlan/Sat/PLAN1.CAN")));
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/LOG1.dl")));
    EXPECT_EQ(ReadText(Store("VARDEX-II/Image/PIC.FIM")), "img");
    EXPECT_TRUE(Logged("The file from the equipment does not read, nothing stored : no plan : " +
                       Store("VARDEX-II/ChannelPlan/Sat/PLAN1.CAN")));
    EXPECT_TRUE(Logged("The file from the equipment does not read, nothing stored : no datalogger "
                       "file : " +
                       Store("VARDEX-II/Datalogger/LOG1.dl")));
    // The second line of each box names the file as it would have been stored, with its extension,
    // and gives the reader's reason.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"TV-VARDEX-II T63\nPLAN1.CAN : no plan",
                                                    "TV-VARDEX-II T63\nLOG1.dl : no datalogger "
                                                    "file"}));
}

TEST_F(ReceiveTest, TextTransfersAskForTheTextFormExceptForImages) {
    InstrumentSimulator& sim = StartComplete();
    // With this setting spectra and carriers are asked for with *?CV in place of *?FL and stored
    // as .csv and .cr.
    SetResourceSetting("Text", "1");
    sim.AddInstrumentFile("14", "SP1", "a;b\n");
    sim.AddInstrumentFile("16", "CR1", "c;d\n");
    sim.AddInstrumentFile("06", "PIC.FIM", "img");
    // The name begins with the letters of the text query, but must still be stored as an ordinary
    // .dl file.
    sim.AddInstrumentFile("0A", "CVLOG", "log");
    ASSERT_TRUE(Receive("Spectrum", {Entry("SP1", 0, 4)}));
    ASSERT_TRUE(Receive("Carrier", {Entry("CR1", 0, 4)}));
    ASSERT_TRUE(Receive("Image", {Entry("PIC.FIM", 0, 3)}));
    ASSERT_TRUE(Receive("Datalogger", {Entry("CVLOG", 0, 3)}));
    EXPECT_EQ(ReadText(Store("VARDEX-II/Spectrum/SP1.csv")), "a;b\n");
    EXPECT_EQ(ReadText(Store("VARDEX-II/Carrier/CR1.cr")), "c;d\n");
    EXPECT_EQ(ReadText(Store("VARDEX-II/Image/PIC.FIM")), "img");
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/CVLOG.dl")), "log");
    const std::vector<std::string> lines = sim.ReceivedLines();
    EXPECT_TRUE(HasLine(lines, "*?CV14SP1"));
    EXPECT_TRUE(HasLine(lines, "*?CV16CR1"));
    EXPECT_TRUE(HasLine(lines, "*?FL06PIC.FIM"));
}

// B.TS is the only row shown but entry 1 on the instrument. Going by the row would ask for entry
// 0, A.TS, and in the index folder for AAA.TSI, so the number has to come from the listing and the
// index has to fit the video's name.
TEST_F(ReceiveTest, AHiddenVideoDoesNotShiftTheEntryThatIsReceived) {
    InstrumentSimulator& sim = StartComplete(VardexHDProfile());
    sim.AddInstrumentFile("12", "A.TS", Bytes(100, 3)); // no index: not listed
    sim.AddInstrumentFile("12", "B.TS", Bytes(5000, 4));
    sim.AddInstrumentFile("13", "AAA.TSI", "other");
    sim.AddInstrumentFile("13", "B.TSI", Bytes(40, 5));
    const std::vector<PaneItem> items = List("Video", "60");
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(Receive("Video", items));
    EXPECT_EQ(ReadText(Store("VARDEX-HD/Video/B.TS")), Bytes(5000, 4));
    EXPECT_EQ(ReadText(Store("VARDEX-HD/Video/B.TSI")), Bytes(40, 5));
    EXPECT_TRUE(HasLine(sim.ReceivedLines(), "*?FI1201"));
}

// Folder 13 is empty, so the second half of the transfer fails. A video counts as received only
// together with its index, so B.TS may not stay in the store alone, and there is one box for the
// pair.
TEST_F(ReceiveTest, AVideoWhoseIndexFailsLeavesNothingBehind) {
    InstrumentSimulator& sim = StartComplete(VardexHDProfile());
    sim.AddInstrumentFile("12", "B.TS", Bytes(500, 4));
    EXPECT_FALSE(Receive("Video", {Entry("B.TS", 0)}));
    EXPECT_FALSE(fs::exists(Store("VARDEX-HD/Video/B.TS")));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"TV-VARDEX-HD T63"}));
}

TEST_F(ReceiveTest, ASplitHeaderIsGatheredBeforeItIsRead) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", Bytes(900, 6));
    // The first piece holds *FL and only two of the eight length digits, so reading the length at
    // once would give a wrong value.
    sim.SetFrameSplit({5}, 30);
    ASSERT_TRUE(Receive("Datalogger", {Entry("LOG1", 0)}));
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/LOG1.dl")), Bytes(900, 6));
}

TEST_F(ReceiveTest, BadFrameHeadersFailAndWriteNothing) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("01", "PLAN1", Bytes(50, 2));
    // Three lengths to refuse: one with a G, which is no hexadecimal digit; 2, less than the four
    // closing bytes; and 200005, which is 2097157 in decimal and more than the receive buffer
    // takes.
    for (const char* length : {"0000003G", "00000002", "00200005"}) {
        SCOPED_TRACE(length);
        sim.SetFrameLengthText(length);
        EXPECT_FALSE(Receive("Ter", {Entry("PLAN1(R)", 0)}));
        EXPECT_FALSE(fs::exists(Store("VARDEX-II/ChannelPlan/Ter/PLAN1.CAN")));
    }
    EXPECT_TRUE(Logged("Invalid file header received from the equipment"));
    EXPECT_TRUE(Logged("File length announced by the equipment exceeds the receive buffer : "
                       "2097157"));
}

// With the ACK time-out below the stall time every empty read reopens the port; the silence
// still adds up to an end.
TEST_F(ReceiveTest, SilenceAddsUpToAnError) {
    LinkTiming timing = TimingForSimulator(kTimingDivisor);
    // Five time-outs of this length make up one stall time, so the silence has to be counted
    // across several reads; if each began anew, the receive would not end.
    timing.ackTimeoutMs = timing.receiveStallMs / 5;
    SetLinkTiming(timing);
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", Bytes(900, 6));
    sim.SetStallFrameAfter(100);
    const OwnTimer timer;
    EXPECT_FALSE(Receive("Datalogger", {Entry("LOG1", 0)}));
    // The bound leaves room for the reopenings, but not for a wait that starts again each time.
    EXPECT_LT(timer.Own(), std::chrono::milliseconds(8 * timing.receiveStallMs));
    EXPECT_TRUE(Logged("Error while receiving data from the equipemnt : "));
    EXPECT_FALSE(Logged("Opening port after checking the port."));
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/LOG1.dl")));
}

TEST_F(ReceiveTest, APulledCableEndsTheReceive) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", Bytes(900, 6));
    sim.SetStallFrameAfter(100);
    // The cable is pulled from a second thread, because Receive blocks this one. Waiting for the
    // stall puts the break in the middle of the frame, after 100 bytes, and not before the
    // request.
    std::thread puller([&] {
        EXPECT_TRUE(sim.WaitForStall(kEventBoundMs));
        sim.PullCable();
    });
    EXPECT_FALSE(Receive("Datalogger", {Entry("LOG1", 0)}));
    puller.join();
    EXPECT_TRUE(Logged("Equipment cable disconnected while receiving file from the equipment."));
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/LOG1.dl")));
}

TEST_F(ReceiveTest, NamesThatAreNoPlainNameWriteNothing) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "../x", "evil");
    sim.AddInstrumentFile("0A", "a/b", "evil");
    // Either name would leave the kind's folder or need one below it. From Datalogger, ../x would
    // land at VARDEX-II/x.dl, the place checked below.
    for (const char* name : {"../x", "a/b"}) {
        EXPECT_FALSE(Receive("Datalogger", {Entry(name, 0)}));
        EXPECT_TRUE(
            Logged(std::string("File name refused for a file from the equipment : ") + name));
    }
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/x.dl")));
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/a")));
    // The refusal comes before the transfer: the file was not even asked for.
    for (const std::string& line : sim.ReceivedLines())
        EXPECT_NE(line.rfind("*?FL", 0), 0u) << line;
}

TEST_F(ReceiveTest, AnExistingFileIsKeptWhenTheUserSaysNo) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", "new");
    sim.AddInstrumentFile("0A", "LOG2", "two");
    // The folders have to exist before the old file can be written into them.
    EnsureResourceFolders();
    WriteText(Store("VARDEX-II/Datalogger/LOG1.dl"), "old");
    m_prompts.QueueAnswer(BoxAnswer::No);
    // A No skips that file only. The job goes on with LOG2 and still counts as successful.
    ASSERT_TRUE(Receive("Datalogger", {Entry("LOG1", 0, 3), Entry("LOG2", 1, 3)}));
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/LOG1.dl")), "old");
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/LOG2.dl")), "two");
    EXPECT_EQ(m_prompts.Boxes().front().text, "LOG1.dl T594");
}

TEST_F(ReceiveTest, AStopWritesNothing) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", Bytes(900, 6));
    // The stall holds the job in the middle of a frame, so the stop is sure to meet a receive
    // under way.
    sim.SetStallFrameAfter(100);
    std::stop_source stop;
    EquipmentToPcJob job(Context(), "Datalogger", {Entry("LOG1", 0)});
    // The job runs on its own thread so that this one can stop it. The runner is joined before the
    // result is read, and the job outlives it.
    std::thread runner([&] { ExecuteJob(job, stop.get_token(), SilentProgress()); });
    EXPECT_TRUE(sim.WaitForStall(kEventBoundMs));
    stop.request_stop();
    runner.join();
    EXPECT_FALSE(job.Succeeded());
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/LOG1.dl")));
    // The user asked for the stop, so no failure is shown to them.
    EXPECT_TRUE(BoxTexts().empty());
}

// Receives that end early while the instrument sends: it goes on sending the rest of the file,
// whatever the program does. The default instrument sends it at once; others send a long file
// slowly, for longer than the link waits.
class StoppedReceiveTest : public ReceiveTest {
protected:
    void SetUp() override {
        ReceiveTest::SetUp();
        // Changes one value of the timing in force and keeps the rest as the base SetUp left it.
        // The pauses of 2 and 10 between pieces lie far below this quiet time, so a pause should
        // not pass for the end of the file.
        LinkTiming timing = CurrentLinkTiming();
        timing.stoppedReceiveQuietMs = 500;
        SetLinkTiming(timing);
    }
    // The frames come in pieces of a thousand bytes, each a moment after the one before was read.
    static void SendSlowly(InstrumentSimulator& sim, size_t frameBytes) {
        // The cuts are positions in the frame: 300,000 gives 299 of them, at 1000, 2000 and so on
        // to 299,000. What lies beyond the last cut goes out as one piece.
        std::vector<size_t> cuts;
        for (size_t at = 1000; at < frameBytes; at += 1000)
            cuts.push_back(at);
        sim.SetFrameSplit(cuts, 2);
    }
    static void BoundTheWait(int milliseconds) {
        LinkTiming timing = CurrentLinkTiming();
        timing.stoppedReceiveBoundMs = milliseconds;
        SetLinkTiming(timing);
    }
    // Stops the receive once the instrument has its request.
    void ReceiveAndStop(const std::string& kind, const std::string& code, const std::string& name) {
        EquipmentToPcJob job(Context(), kind, {Entry(name, 0)});
        std::stop_source stop;
        std::thread runner([&] { ExecuteJob(job, stop.get_token(), SilentProgress()); });
        // A stop before the request has gone out would leave the instrument nothing to send, and
        // the test nothing to wait for.
        EXPECT_TRUE(m_simulator->WaitForLine("*?FL" + code + name, 1, kEventBoundMs));
        stop.request_stop();
        runner.join();
        EXPECT_FALSE(job.Succeeded());
    }
};

// The link waits, saying so, until the rest of the file has come; a stopped video receive says
// that the instrument must be switched off and on, as it always did.
TEST_F(StoppedReceiveTest, TheNextListingWaitsUntilTheRestOfTheFileHasCome) {
    const struct {
        const char* kind;
        const char* code;
        const char* name;
        const char* stored;
        std::vector<std::string> boxes;
    } roads[] = {
        {"Datalogger", "0A", "BIG", "VARDEX-II/Datalogger/BIG.dl", {}},
        {"Video", "12", "CLIP.TS", "VARDEX-II/Video/CLIP.TS", {"T186\nT79"}},
    };
    BoundTheWait(kEventBoundMs);
    for (const auto& road : roads) {
        SCOPED_TRACE(road.kind);
        InstrumentSimulator& sim = StartComplete();
        sim.AddInstrumentFile(road.code, road.name, Bytes(400'000, 4));
        // Boxes pile up over both rounds, so only those added after this point are compared.
        const size_t boxesBefore = BoxTexts().size();
        ReceiveAndStop(road.kind, road.code, road.name);
        // Without the wait, the listing would read the rest of the file as the answer to its own
        // query.
        const std::vector<PaneItem> items = List(road.kind, "20");
        ASSERT_EQ(items.size(), 1u) << WholeLog();
        EXPECT_EQ(items[0].text, road.name);
        EXPECT_FALSE(fs::exists(Store(road.stored)));
        const std::vector<std::string> boxes = BoxTexts();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + boxesBefore, boxes.end()), road.boxes);
    }
}

// The stop ends the job at once; the next job's first command says so.
TEST_F(StoppedReceiveTest, AnInstrumentStillSendingAtTheBoundIsToBeSwitchedOffAndOn) {
    InstrumentSimulator& sim = StartComplete();
    const size_t size = 2'000'000;
    sim.AddInstrumentFile("0A", "BIG", Bytes(size, 4));
    std::vector<size_t> cuts;
    for (size_t at = 1000; at < size; at += 1000)
        cuts.push_back(at);
    // Two thousand pieces with 1999 pauses of 10 between them last far longer than the bound of
    // 1500 set below, so the wait is certain to run out.
    sim.SetFrameSplit(cuts, 10);
    BoundTheWait(1500);
    ReceiveAndStop("Datalogger", "0A", "BIG");
    // Nothing has used the link since the stop, so nothing has been said yet; the listing below
    // meets the bytes still coming and opens the box.
    EXPECT_TRUE(BoxTexts().empty());
    List("Datalogger", "20");
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().front(), "T672\nT79");
    EXPECT_EQ(m_prompts.Boxes().front().caption, "T99");
    EXPECT_TRUE(Logged("The equipment was still sending after a receive that ended early"));
}

// A receive that fails while the instrument sends leaves the next job on the port a quiet line,
// with no word about it once the rest of the file has come: an instrument that sends more than it
// listed, and one that stalls in the middle of its file and then sends the rest.
TEST_F(StoppedReceiveTest, AFailedReceiveLeavesTheNextListingAQuietLine) {
    BoundTheWait(kEventBoundMs);
    const size_t size = 300'000;
    const struct {
        const char* fault;
        size_t listed;
        std::function<void(InstrumentSimulator&)> before;
        std::function<void(InstrumentSimulator&)> after;
        const char* line;
    } instruments[] = {
        {"sends more than it listed", 1000,
         [size](InstrumentSimulator& sim) {
             sim.SetFrameExtraBytes(size);
             SendSlowly(sim, size);
         },
         [](InstrumentSimulator&) {},
         "Data received from the equipment beyond the declared file length : "},
        {"stalls in the middle", size,
         [size](InstrumentSimulator& sim) {
             sim.SetStallFrameAfter(5000);
             SendSlowly(sim, size);
         },
         [](InstrumentSimulator& sim) { sim.SetStalled(false); },
         "Error while receiving data from the equipemnt : "},
    };
    for (const auto& instrument : instruments) {
        SCOPED_TRACE(instrument.fault);
        InstrumentSimulator& sim = StartComplete();
        sim.AddInstrumentFile("0A", "MID", Bytes(instrument.listed, 4));
        instrument.before(sim);
        const size_t boxesBefore = BoxTexts().size();
        EXPECT_FALSE(Receive("Datalogger", {Entry("MID", 0)}));
        EXPECT_TRUE(LoggedStartingWith(instrument.line));
        instrument.after(sim);
        const std::vector<PaneItem> items = List("Datalogger", "20");
        ASSERT_EQ(items.size(), 1u) << WholeLog();
        EXPECT_EQ(items[0].text, "MID");
        const std::vector<std::string> boxes = BoxTexts();
        // The one new box is the failed receive's own; the listing must add none.
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + boxesBefore, boxes.end()),
                  std::vector<std::string>{"TV-VARDEX-II T63"});
        EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/MID.dl")));
    }
    EXPECT_FALSE(LoggedStartingWith("XON not received"));
}

// The path is built from the query: the name starts after the six characters of command and folder
// code. A *?CV query gives the text extension of the kind, which replaces one the name already
// has, so G.X becomes G.csv. The index from folder 13 keeps its name and goes beside its video.
TEST(ReceivedPathTest, StoredNamesFollowTheKind) {
    EXPECT_EQ(ReceivedFilePath("/r", "VARDEX", "Ter", "R", "*?FL01PLAN1"),
              "/r/Resource/VARDEX/ChannelPlan/Ter/PLAN1.CAN");
    EXPECT_EQ(ReceivedFilePath("/r", "VARDEX-II", "Constellation", "", "*?CV15C1"),
              "/r/Resource/VARDEX-II/Constellation/C1.con");
    EXPECT_EQ(ReceivedFilePath("/r", "VARDEX-II", "Generic", "", "*?CV17G.X"),
              "/r/Resource/VARDEX-II/Generic/G.csv");
    EXPECT_EQ(ReceivedFilePath("/r", "VARDEX-HD", "Video", "", "*?FL13B.TSI"),
              "/r/Resource/VARDEX-HD/Video/B.TSI");
}
