/*
 * Checks how the instrument's folders are browsed, listed and deleted from, with a simulator
 * answering on the other end of the link. BrowseEquipmentItem turns a clicked row and the pane's
 * state into a step; a step that asks for a listing goes to EquipmentBrowseJob, which queries the
 * instrument and fills the pane. EquipmentDeleteJob asks the user, sends the delete commands and
 * has the pane listed again. The tests put files into the simulator first, run a job, and then
 * compare the pane, the boxes, the log and the lines the simulator received.
 */
#include "resources/EquipmentJobs.h"
#include "resources/EquipmentListing.h"
#include "resources/ResourceFixture.h"

#include <gtest/gtest.h>

class ListingTest : public ResourceFixture {
protected:
    // Takes the same two stages as a click in the pane: the step is worked out first, then its job
    // is run. A failed ASSERT_EQ leaves only this helper, not the test that called it.
    void Browse(const std::string& text, const EquipmentPaneState& state) {
        const BrowseStep step =
            BrowseEquipmentItem(text, state, g_pEquipmentInfo->Identity().familyId);
        ASSERT_EQ(step.action, BrowseAction::ListKind);
        EquipmentBrowseJob job(Context(), step);
        Run(job);
    }
    void ListKind(const std::string& kind) { Browse(kind, {"20", ""}); }

    // The length tells an entry query from a count query: "*?FI0A" has six characters and asks for
    // the count, "*?FI0A0a" has eight and asks for the entry numbered 0a.
    std::vector<std::string> EntryQueries() const {
        std::vector<std::string> queries;
        for (const std::string& line : m_simulator->ReceivedLines())
            if (line.rfind("*?FI", 0) == 0 && line.size() == 8)
                queries.push_back(line);
        return queries;
    }
};

TEST(ListingAnswerTest, AnswersFailOnFailureWordsErrAtTheStartOrTooFewCharacters) {
    // The count is hexadecimal: 0B is 11.
    EXPECT_EQ(ListingCount("*FI0B"), 11);
    EXPECT_FALSE(ListingCount("*FI"));
    EXPECT_FALSE(ListingCount("Err"));
    EXPECT_FALSE(ListingCount("ErrNAK"));
    EXPECT_FALSE(ListingCount("*FIzz"));
    // After the folder code come eight hexadecimal digits of size, 00000010 being 16, and then the
    // name, padded with blanks. "Err" inside the name is no failure.
    const auto entry = ListingEntry("*FI0A00000010Errlog.dl        ");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Errlog.dl");
    EXPECT_EQ(entry->size, 16u);
    EXPECT_EQ(entry->code, 0);
    // The name ends at the carriage return, so the control byte and the blanks after it do not
    // become part of it.
    EXPECT_EQ(ListingEntry("*FI0400000001PLAN\r\x11  ")->name, "PLAN");
    // Here "Err" stands where the size should begin, which makes the answer a failure. The next
    // one is a digit short of a full size.
    EXPECT_FALSE(ListingEntry("*FI0AErr00010LOG1"));
    EXPECT_FALSE(ListingEntry("*FI0A0000001"));
    EXPECT_EQ(EntryQuery("*?FI0A", 10), "*?FI0A0a");
}

// Feeds the state returned by one call into the next, walking down to a folder and back up. The
// family number decides how many rows a level has, and a family of -1 leads to detection instead
// of a list.
TEST(BrowseStepTest, LevelsOfTheInstrumentPane) {
    BrowseStep step = BrowseEquipmentItem("Equipment", {}, 10);
    ASSERT_EQ(step.action, BrowseAction::Show);
    EXPECT_EQ(step.items.size(), 3u);
    EXPECT_EQ(step.state.parent, "Equipment");
    step = BrowseEquipmentItem("Equipment", {}, 60);
    EXPECT_EQ(step.items.size(), 12u);
    EXPECT_EQ(step.items[5].text, "Language");
    EXPECT_EQ(BrowseEquipmentItem("Equipment", {}, -1).action, BrowseAction::Detect);
    // Opening a folder makes the family, here 20, the parent, so that the way back up knows which
    // rows to show.
    step = BrowseEquipmentItem("ChannelPlan", {"Equipment", ""}, 20);
    EXPECT_EQ(step.state.parent, "20");
    EXPECT_EQ(step.pathLabel, "ChannelPlan");
    step = BrowseEquipmentItem("Ter", step.state, 20);
    EXPECT_EQ(step.action, BrowseAction::ListKind);
    EXPECT_EQ(step.pathLabel, "ChannelPlan/Ter");
    // Three steps up from Ter: the rows of ChannelPlan, the 11 rows of family 20, and at last the
    // single row Equipment.
    step = BrowseEquipmentItem("..", step.state, 20);
    EXPECT_EQ(step.items.size(), 3u);
    step = BrowseEquipmentItem("..", step.state, 20);
    EXPECT_EQ(step.items.size(), 11u);
    step = BrowseEquipmentItem("..", step.state, 20);
    ASSERT_EQ(step.items.size(), 1u);
    EXPECT_EQ(step.items[0].text, "Equipment");
    // A row that is a file rather than a folder has nothing to open.
    EXPECT_EQ(BrowseEquipmentItem("LOG1", {"20", "Datalogger"}, 20).action, BrowseAction::None);
}

TEST_F(ListingTest, DataloggerFolderListsEveryEntryIncludingNamesStartingWithErr) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "Errlog.dl", "e");
    // Eleven logs, LOGA to LOGK, and Errlog.dl make twelve entries, enough for the entry number to
    // need a hexadecimal letter.
    for (int i = 0; i < 11; ++i)
        sim.AddInstrumentFile("0A", "LOG" + std::string(1, static_cast<char>('A' + i)), "x");
    ListKind("Datalogger");
    const std::vector<PaneItem> items = m_view->Items(ResourcePane::Equipment);
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[0].text, "..");
    EXPECT_EQ(items[1].text, "Errlog.dl");
    // The ".." row takes place 0, so the last of the 13 rows is entry 11 on the instrument.
    EXPECT_EQ(items[12].listIndex, 11);
    EXPECT_EQ(items[12].code, "0A");
    // The eleventh query asks for entry 10, written 0a.
    EXPECT_EQ(EntryQueries()[10], "*?FI0A0a");
    EXPECT_EQ(m_view->PathLabel(ResourcePane::Equipment), "Datalogger");
    EXPECT_TRUE(Logged("Checking the content of Equipment  <--->"));
    EXPECT_FALSE(m_activity->operationRunning);
}

// One kind is spread over two folders here: 01 gives the rows tagged (R) and 02 those tagged (RW).
// The progress range covers both, 3 + 2 = 5.
TEST_F(ListingTest, PlanFoldersListBothAttributesWithTheirTags) {
    InstrumentSimulator& sim = StartComplete();
    for (const char* name : {"P1", "P2", "P3"})
        sim.AddInstrumentFile("01", name, "r");
    for (const char* name : {"Q1", "Q2"})
        sim.AddInstrumentFile("02", name, "w");
    Browse("Ter", {"ChannelPlan", "ChannelPlan"});
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment),
              (std::vector<std::string>{"..", "P1(R)", "P2(R)", "P3(R)", "Q1(RW)", "Q2(RW)"}));
    EXPECT_EQ(m_view->ProgressRanges().back(), 5);
    EXPECT_EQ(m_view->PathLabel(ResourcePane::Equipment), "ChannelPlan/Ter");
}

// On this instrument a video shows only if folder 13 holds its index. A.TS has none and is hidden,
// and b.tsi matches B.TS in spite of its case.
TEST_F(ListingTest, HdVideosWithoutTheirIndexAreLeftOut) {
    InstrumentSimulator& sim = StartComplete(VardexHDProfile());
    sim.AddInstrumentFile("12", "A.TS", "a");
    sim.AddInstrumentFile("12", "B.TS", "b");
    sim.AddInstrumentFile("13", "b.tsi", "i");
    Browse("Video", {"60", ""});
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment), (std::vector<std::string>{"..", "B.TS"}));
    // B.TS keeps 1, its number on the instrument, although it is now the first file in the pane; a
    // number taken from the row would point at A.TS.
    EXPECT_EQ(m_view->Items(ResourcePane::Equipment)[1].listIndex, 1);
}

// However many videos there are, the index folder "13" is listed once, one query for its count
// and one for each of its entries; the videos pair with their index whatever its case, and a video
// without one stays out.
TEST_F(ListingTest, TheIndexFolderIsListedOnceForAFolderOfManyVideos) {
    InstrumentSimulator& sim = StartComplete(VardexHDProfile());
    constexpr int kVideos = 30;
    std::vector<std::string> shown{".."};
    int indexes = 0;
    for (int i = 0; i < kVideos; ++i) {
        const std::string name = "CLIP" + std::to_string(10 + i) + ".TS";
        sim.AddInstrumentFile("12", name, "v");
        // Leaves videos 3, 10, 17 and 24 without an index, so 26 of the 30 are shown.
        if (i % 7 == 3)
            continue;
        sim.AddInstrumentFile(
            "13", (i % 2 == 0 ? "clip" + std::to_string(10 + i) + ".tsi" : name + "I"), "i");
        shown.push_back(name);
        ++indexes;
    }
    // An index without a video: it costs a query but must add no row.
    sim.AddInstrumentFile("13", "GONE.TSI", "i");
    Browse("Video", {"60", ""});
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment), shown);
    std::vector<std::string> indexQueries;
    for (const std::string& line : sim.ReceivedLines())
        if (line.rfind("*?FI13", 0) == 0)
            indexQueries.push_back(line);
    // One count query, 26 for the matching indexes and one for GONE.TSI: 28 in all.
    ASSERT_EQ(indexQueries.size(), static_cast<size_t>(1 + indexes + 1));
    EXPECT_EQ(indexQueries.front(), "*?FI13");
    // Entries are numbered from 0, so the last of the 27 has the number 26, equal to indexes.
    EXPECT_EQ(indexQueries.back(), EntryQuery("*?FI13", indexes));
}

// The default instrument belongs to a family that needs no index: both videos show although folder
// 13 is empty.
TEST_F(ListingTest, SecondFamilyListsEveryVideo) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("12", "A.TS", "a");
    sim.AddInstrumentFile("12", "B.TS", "b");
    ListKind("Video");
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment),
              (std::vector<std::string>{"..", "A.TS", "B.TS"}));
}

TEST_F(ListingTest, AFailedCountEndsTheListingWithItsMessage) {
    InstrumentSimulator& sim = StartComplete();
    // A single failure is enough here: unlike a failed entry, a failed count is not asked for
    // again.
    sim.SetCountQueryFailures(1);
    ListKind("Datalogger");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"TV-VARDEX-II T66"}));
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment), (std::vector<std::string>{"Equipment"}));
}

// After a failed entry the whole folder is listed afresh, so rows gathered before the failure have
// to be dropped, or they would show twice.
TEST_F(ListingTest, ACodeThatFailsOnceIsListedAgainWithoutDuplicates) {
    InstrumentSimulator& sim = StartComplete();
    for (const char* name : {"A", "B", "C"})
        sim.AddInstrumentFile("0A", name, "x");
    sim.SetEntryQueryFailures(1, 1);
    ListKind("Datalogger");
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment),
              (std::vector<std::string>{"..", "A", "B", "C"}));
    EXPECT_TRUE(BoxTexts().empty());
}

// The second failure uses up the one repeat. The pane goes back to its top row instead of showing
// part of a folder.
TEST_F(ListingTest, ACodeThatFailsTwiceEndsWithTheListingMessage) {
    InstrumentSimulator& sim = StartComplete();
    for (const char* name : {"A", "B", "C"})
        sim.AddInstrumentFile("0A", name, "x");
    sim.SetEntryQueryFailures(2, 1);
    ListKind("Datalogger");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"TV-VARDEX-II T66"}));
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment), (std::vector<std::string>{"Equipment"}));
    const std::vector<std::string> messages = m_view->Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "T59 T18"), messages.end());
}

// Adds the delete job to the listing helpers. The job puts its question through m_prompts, so a
// test that wants the deletion to go ahead queues a Yes before calling Delete.
class DeleteTest : public ListingTest {
protected:
    bool Delete(const std::string& kind, std::vector<std::string> names) {
        EquipmentDeleteJob job(Context(), kind, std::move(names));
        Run(job);
        return job.Succeeded();
    }
};

TEST_F(DeleteTest, DeletesAfterTheQuestionAndRetriesARefusal) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", "x");
    sim.AddInstrumentFile("0A", "LOG2", "x");
    sim.AddInstrumentFile("01", "PLAN", "x");
    ListKind("Datalogger");
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    // One refusal is made good by sending the command again, without a second question.
    sim.SetDeleteNaks(1);
    EXPECT_TRUE(Delete("Datalogger", {"LOG1"}));
    EXPECT_EQ(sim.FolderFiles("0A"), (std::vector<std::string>{"LOG2"}));
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment), (std::vector<std::string>{"..", "LOG2"}));
    EXPECT_TRUE(Logged("Datalogger resource files deleted successfully  :LOG1"));
    EXPECT_EQ(m_prompts.Boxes().back().text, "T176");

    m_prompts.QueueAnswer(BoxAnswer::Yes);
    // The pane's tag picks the folder, (R) being 01, and is no part of the name on the instrument.
    EXPECT_TRUE(Delete("Ter", {"PLAN(R)"}));
    EXPECT_TRUE(sim.FolderFiles("01").empty());

    EXPECT_FALSE(Delete("Datalogger", {"LOG2"})); // answered No
    EXPECT_EQ(sim.FolderFiles("0A").size(), 1u);
}

// The third refusal in a row ends the job; the file stays, and the log names the command, made of
// *FD, the folder code and the name.
TEST_F(DeleteTest, ThreeRefusalsEndTheDeletionWithItsMessage) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", "x");
    sim.SetDeleteNaks(3);
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    EXPECT_FALSE(Delete("Datalogger", {"LOG1"}));
    EXPECT_EQ(m_prompts.Boxes().back().text, "TV-VARDEX-II T62");
    const std::vector<std::string> messages = m_view->Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "T61 T18"), messages.end());
    EXPECT_EQ(sim.FolderFiles("0A").size(), 1u);
    EXPECT_TRUE(Logged("NAK  for the command : *FD0ALOG1"));
}

// One row that is no file refuses the whole request: LOG1 stays even where it is named beside a
// folder or the parent row. An empty name and an empty selection are refused alike.
TEST_F(DeleteTest, FolderRowsAndTheParentRowAreRefused) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", "x");
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"LOG1", "Language"}, {"..", "LOG1"}, {""}, {}}) {
        EXPECT_FALSE(Delete("Datalogger", names));
        EXPECT_EQ(m_prompts.Boxes().back().text, "T160");
    }
    EXPECT_EQ(sim.FolderFiles("0A").size(), 1u);
}

TEST_F(DeleteTest, AnHdVideoTakesItsIndexAlong) {
    InstrumentSimulator& sim = StartComplete(VardexHDProfile());
    sim.AddInstrumentFile("12", "CLIP.TS", "v");
    sim.AddInstrumentFile("13", "CLIP.TSI", "i");
    Browse("Video", {"60", ""});
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    EXPECT_TRUE(Delete("Video", {"CLIP.TS"}));
    const std::vector<std::string> lines = sim.ReceivedLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*FD12CLIP.TS"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*FD13CLIP.TSI"), lines.end());
    EXPECT_TRUE(sim.FolderFiles("12").empty());
    EXPECT_TRUE(sim.FolderFiles("13").empty());
    EXPECT_EQ(m_view->Texts(ResourcePane::Equipment), (std::vector<std::string>{".."}));
}
