/*
 * Checks how channel plans are listed, received and deleted on the instrument. The first two tests
 * pass literal strings to the row and answer parsers. The others start a simulated instrument, put
 * entries into its folders by code and name, run a listing, a receive or a delete, and compare the
 * result with the stored files, boxes, messages and log. A row such as "(TER)A(PROT)" ties the
 * steps together: a listing yields it, and a receive or a delete takes it. StartInstrument must
 * come before these calls because it opens the port.
 */
#include "PlanSimFixture.h"

#include "plans/PlanReceive.h"
#include "support/DataloggerFileBuilder.h"
#include "support/EventBound.h"

#include <filesystem>

namespace {

// A terrestrial plan of two channels as the instrument stores it: 8 header bytes, 26 a channel.
std::string TwoChannelPlan(const std::string& firstName) {
    // Two channels make 8 + 2 * 26 = 60 bytes: the first record takes bytes 8 to 33, the second 34
    // to 59. Later tests cut and extend the plan at these offsets.
    DlPlan plan;
    plan.records = {{firstName, 471250, 474000, {}}, {"CH22", 479250, 482000, {}}};
    return PlanBlockBytes(plan);
}

TEST(PlanReceiveRows, RowsSplitAtTheLastParenthesis) {
    // Row, band, name, tag, folder code, local name.
    const std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>
        cases[] = {
            {"(TER)ABC(PROT)", "TER", "ABC", "PROT", "01", "(TER)ABC(PROT)"},
            {"(TER)ABC(MOD)", "TER", "ABC", "MOD", "02", "(TER)ABC(MOD)"},
            {"(SAT)S(PROT)", "SAT", "S", "PROT", "04", "(SAT)S(PROT)"},
            {"(SAT)A(B)(MOD)", "SAT", "A(B)", "MOD", "05", "(SAT)A(B)(MOD)"},
            {"(SAT)X(ODD)", "SAT", "X", "ODD", "05", "(SAT)X(MOD)"},
            {"(XYZ)N(PROT)", "XYZ", "N", "PROT", "01", "(TER)N(PROT)"},
            {"(TER)NOTAG", "TER", "", "TERNOTAG", "02", "(TER)(MOD)"},
        };
    // The last opening parenthesis starts the tag, so "(SAT)A(B)(MOD)" keeps "A(B)" as its name.
    // An unknown tag stays in the tag field but is filed as MOD, and an unknown band is filed as
    // TER. In "(TER)NOTAG" the last parenthesis is also the first character, which leaves the name
    // empty and turns the rest, without parentheses, into the tag "TERNOTAG".
    for (const auto& [row, band, name, tag, code, local] : cases) {
        const InstrumentPlanRowParts parts = ParseInstrumentPlanRow(row);
        EXPECT_EQ(parts.band, band) << row;
        EXPECT_EQ(parts.name, name) << row;
        EXPECT_EQ(parts.tag, tag) << row;
        EXPECT_EQ(parts.folderCode, code) << row;
        EXPECT_EQ(parts.localName, local) << row;
    }
}

TEST(PlanReceiveRows, ListingAnswersAreReadByPosition) {
    // The count is the two hexadecimal digits behind "*FI", so 1f gives 31. An answer that holds
    // no count gives -1, which keeps it apart from an empty folder.
    EXPECT_EQ(FolderCountOfAnswer("*FI1f\r"), 31);
    EXPECT_EQ(FolderCountOfAnswer("Err\r"), -1);
    // An entry has its type in the two digits behind "*FI", then eight more characters, so the
    // name starts at offset 3 + 2 + 8 = 13.
    EXPECT_EQ(FileTypeOfEntry("*FI0500000010NAME\r"), 5);
    EXPECT_EQ(FileTypeOfEntry("*FI1a"), -1);
    EXPECT_EQ(FolderCountOfAnswer("*FI-F\r"), -1); // no count, not a negative one
    EXPECT_EQ(FileTypeOfEntry("*FI-500000010NAME\r"), -1);
    // Blanks stay, CR and DC1 go; the name ends after sixteen characters.
    EXPECT_EQ(NameOfEntry("*FI0100000010 MY PLAN\r\x11"), " MY PLAN");
    // Nineteen letters are cut behind the sixteenth, P. In the accented entry below, four groups
    // of three characters count as twelve, so ABCD is all of ABCDEF that still fits.
    EXPECT_EQ(NameOfEntry("*FI0100000010ABCDEFGHIJKLMNOPQRS"), "ABCDEFGHIJKLMNOP");
    // Sixteen characters as the instrument counts them: one byte each on the wire.
    EXPECT_EQ(NameOfEntry("*FI0100000010\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9"
                          "\xC3\xA9t\xC3\xA9"
                          "ABCDEF"),
              "\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9"
              "ABCD");
    // The rows above use the codes 01, 02, 04 and 05. Type 3 gives no row at all instead of
    // falling back to a default band or tag.
    EXPECT_EQ(InstrumentPlanRow(3, "X"), std::nullopt);
}

class PlanReceive : public PlanSimFixture {
protected:
    std::string BrantixFile(const std::string& name) const {
        return g_strUserFolder + "/BrantixFile/" + name;
    }
    // The whole text has to match, so "T63" does not find a box that goes on with a file name and
    // a reason. The order in which the boxes came plays no part.
    bool BoxShown(const std::string& text) const {
        for (const ShownBox& box : m_prompts.Boxes())
            if (box.text == text)
                return true;
        return false;
    }
};

TEST_F(PlanReceive, FoldersAreListedWithTheLastEntryOnTop) {
    InstrumentSimulator& sim = StartInstrument();
    sim.AddInstrumentFile("01", "A", "a");
    sim.AddInstrumentFile("01", "B", "b");
    sim.AddInstrumentFile("04", "S", "s");
    PlanFolderListing listing;
    ASSERT_TRUE(listing.ListAll()) << WholeLog();
    // The entries were added as A, B in folder 01 and S in folder 04. The rows come back in
    // exactly the reverse order, across folders as well as within one.
    EXPECT_EQ(listing.Rows(),
              (std::vector<std::string>{"(SAT)S(PROT)", "(TER)B(PROT)", "(TER)A(PROT)"}));
    EXPECT_TRUE(m_prompts.Boxes().empty());
}

TEST_F(PlanReceive, ListingFailuresEndWithText312) {
    const std::function<void(InstrumentSimulator&)> faults[] = {
        [](InstrumentSimulator& sim) { sim.SetPlanEntryType03(1); },
        [](InstrumentSimulator& sim) { sim.SetCountQueryFailures(1); },
        [](InstrumentSimulator& sim) { sim.SetNoXonBetweenExchanges(); },
    };
    for (size_t i = 0; i < std::size(faults); ++i) {
        SCOPED_TRACE(i);
        // The old simulator has to go before the next one starts: assigning to the pointer in
        // StartInstrument would build the new one first and destroy the old one afterwards.
        m_sim.reset();
        InstrumentSimulator& sim = StartInstrument();
        sim.AddInstrumentFile("02", "A", "a");
        sim.AddInstrumentFile("02", "B", "b");
        faults[i](sim);
        PlanFolderListing listing;
        EXPECT_FALSE(listing.ListAll());
        EXPECT_TRUE(BoxShown("T312"));
        EXPECT_TRUE(Logged("XON not received from the Equipment before sending Command"));
    }
    // This line tells of a wrong entry type, which is just one of the three faults, so it is
    // checked once behind the loop and not in each pass.
    EXPECT_TRUE(Logged("Wrong filetype found in Channel Plan Listing"));
}

TEST_F(PlanReceive, ChosenRowsArriveAsCanFiles) {
    InstrumentSimulator& sim = StartInstrument();
    sim.AddInstrumentFile("02", "P(1)", TwoChannelPlan("CH21"));
    sim.AddInstrumentFile("04", "SAT", TwoChannelPlan("SAT1"));
    std::vector<std::string> received;
    // "P(1)" shows that parentheses in a name survive the whole way: the row splits into folder 02
    // and name P(1), the command asks for "02P(1)", and the local file takes the full row plus
    // ".CAN". The received paths follow the order of the requested rows.
    ASSERT_TRUE(ReceivePlanRows({"(TER)P(1)(MOD)", "(SAT)SAT(PROT)"}, received)) << WholeLog();
    EXPECT_EQ(received, (std::vector<std::string>{BrantixFile("(TER)P(1)(MOD).CAN"),
                                                  BrantixFile("(SAT)SAT(PROT).CAN")}));
    EXPECT_EQ(ReadText(received[0]), TwoChannelPlan("CH21"));
    EXPECT_EQ(ReadText(received[1]), TwoChannelPlan("SAT1"));
    EXPECT_TRUE(m_messages.Contains("T514(TER)P(1)(MOD).CAN\n"));
    EXPECT_TRUE(BoxShown("T313"));
    EXPECT_TRUE(Logged("-----BxEqToPc----->command =*?FL02P(1)"));
    EXPECT_TRUE(Logged("Receiving file(s) success : (SAT)SAT(PROT)"));
}

// The files that came before a failure stay listed for the editor.
TEST_F(PlanReceive, FailureKeepsTheFilesBeforeIt) {
    InstrumentSimulator& sim = StartInstrument();
    sim.AddInstrumentFile("01", "A", TwoChannelPlan("CH21"));
    std::vector<std::string> received;
    // The third row asks for a plan that exists. That it does not show up a second time in the
    // list proves that the run ends at GONE and does not skip over it.
    EXPECT_FALSE(ReceivePlanRows({"(TER)A(PROT)", "(TER)GONE(PROT)", "(TER)A(PROT)"}, received));
    EXPECT_EQ(received, std::vector<std::string>{BrantixFile("(TER)A(PROT).CAN")});
    EXPECT_TRUE(m_messages.Contains("T513(TER)GONE(PROT).CAN\n"));
    EXPECT_TRUE(Logged("Failed to receive file(s) : (TER)GONE(PROT)"));
    EXPECT_TRUE(BoxShown("T63"));
    EXPECT_FALSE(BoxShown("T313"));
}

// The frame carries no checksum: a plan that came over a lossy line with the instrument's idle
// XONs in place of its last bytes is refused by the plan reader, stored nowhere, and the box says
// which and why.
TEST_F(PlanReceive, APlanThePlanReaderRefusesIsAFailedReceive) {
    InstrumentSimulator& sim = StartInstrument();
    // 42 + 18 = 60 bytes, the length of the intact plan, so the length gives nothing away. The
    // second record starts at byte 34 and keeps its first 8 bytes; its other 18 are XONs.
    const std::string arrived = TwoChannelPlan("CH21").substr(0, 42) + std::string(18, '\x11');
    sim.AddInstrumentFile("02", "DEMOTER", arrived);
    std::vector<std::string> received;
    EXPECT_FALSE(ReceivePlanRows({"(TER)DEMOTER(MOD)"}, received));
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(std::filesystem::exists(BrantixFile("(TER)DEMOTER(MOD).CAN")));
    EXPECT_TRUE(Logged("The file from the equipment does not read, nothing stored : Channel plan "
                       "record has no end : " +
                       BrantixFile("(TER)DEMOTER(MOD).CAN")));
    EXPECT_TRUE(m_messages.Contains("T513(TER)DEMOTER(MOD).CAN\n"));
    EXPECT_TRUE(BoxShown("T63\n(TER)DEMOTER(MOD).CAN : Channel plan record has no end"));
    EXPECT_FALSE(BoxShown("T313"));
}

// A plan is one plan: bytes after its last record (the instrument's idle XONs behind a length
// mangled upward on a lossy line) fail the receive, the box names the file and why, and the next
// job on the port goes through.
TEST_F(PlanReceive, APlanWithBytesAfterItsEndIsAFailedReceive) {
    const std::string plan = TwoChannelPlan("CH21");
    // The cut-off between plan and surplus rests on this size: with 60 bytes of plan, what follows
    // is exactly the surplus that the box has to count.
    ASSERT_EQ(plan.size(), 60u);
    // Both tails are 18 bytes long, the second as 4 + 14, so one expected box text serves both
    // cases.
    const struct {
        const char* name;
        std::string after;
    } cases[] = {
        {"PLUSX", std::string(18, '\x11')},
        {"PLUSSUM", "0A1B" + std::string(14, '\x11')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.reset();
        InstrumentSimulator& sim = StartInstrument();
        sim.AddInstrumentFile("02", c.name, plan + c.after);
        const std::string local = std::string("(TER)") + c.name + "(MOD)";
        std::vector<std::string> received;
        EXPECT_FALSE(ReceivePlanRows({local}, received));
        EXPECT_TRUE(received.empty());
        EXPECT_FALSE(std::filesystem::exists(BrantixFile(local + ".CAN")));
        // This must stop the test when there is no box, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(m_prompts.Boxes().empty());
        EXPECT_EQ(m_prompts.Boxes().back().text,
                  "T63\n" + local + ".CAN : 18 bytes follow the end of the channel plan");
        PlanFolderListing listing;
        ASSERT_TRUE(listing.ListAll()) << WholeLog();
        EXPECT_EQ(listing.Rows(), std::vector<std::string>{local});
    }
}

// A receive that ends by silence in the middle of a plan leaves the next listing a quiet line
// however long the instrument takes to send the rest.
TEST_F(PlanReceive, AStalledReceiveLeavesTheNextListingAQuietLine) {
    // The changed timing is set before StartInstrument, so it already holds when the port is
    // opened.
    LinkTiming timing = CurrentLinkTiming();
    timing.stoppedReceiveQuietMs = 500;
    timing.stoppedReceiveBoundMs = kEventBoundMs;
    SetLinkTiming(timing);
    InstrumentSimulator& sim = StartInstrument();
    std::string plan = TwoChannelPlan("CH21");
    const std::string record = plan.substr(8, 26);
    // Copies of the first channel's record are appended until the plan has 60 + 3844 * 26 =
    // 100,004 bytes. The loop below then cuts it at every 1000 bytes, so the stall set at 5000
    // falls far before the end.
    while (plan.size() < 100'000)
        plan += record;
    sim.AddInstrumentFile("02", "LONG", plan);
    std::vector<size_t> cuts;
    for (size_t at = 1000; at < plan.size(); at += 1000)
        cuts.push_back(at);
    sim.SetFrameSplit(cuts, 2);
    sim.SetStallFrameAfter(5000);
    std::vector<std::string> received;
    EXPECT_FALSE(ReceivePlanRows({"(TER)LONG(MOD)"}, received));
    // The instrument may go on just after the receive has given up, so the rest of the plan can
    // still be on its way when the listing starts.
    sim.SetStalled(false);
    PlanFolderListing listing;
    ASSERT_TRUE(listing.ListAll()) << WholeLog();
    EXPECT_EQ(listing.Rows(), std::vector<std::string>{"(TER)LONG(MOD)"});
    // The one box is that of the failed receive; the listing must add none of its own.
    EXPECT_EQ(m_prompts.Boxes().size(), 1u);
    EXPECT_TRUE(BoxShown("T63"));
    EXPECT_FALSE(std::filesystem::exists(BrantixFile("(TER)LONG(MOD).CAN")));
}

TEST_F(PlanReceive, NameLeavingTheFolderIsRefusedBeforeTheWire) {
    InstrumentSimulator& sim = StartInstrument();
    sim.AddInstrumentFile("01", "../x", "outside");
    std::vector<std::string> received;
    // The simulator does hold "../x", so the refusal cannot come from a file that is not found. No
    // received line means that the name was turned down before a request went out.
    EXPECT_FALSE(ReceivePlanRows({"(TER)../x(PROT)"}, received));
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(Logged("File name refused for a file from the equipment : (TER)../x(PROT)"));
    EXPECT_TRUE(sim.ReceivedLines().empty());
    EXPECT_FALSE(std::filesystem::exists(g_strUserFolder + "/x(PROT).CAN"));
}

TEST_F(PlanReceive, DeleteStopsAtTheFirstRefusal) {
    InstrumentSimulator& sim = StartInstrument();
    sim.AddInstrumentFile("01", "A", "a");
    sim.AddInstrumentFile("05", "B", "b");
    // The result counts the deleted plans. A goes, GONE is answered with a NAK as "*FD" + "02" +
    // name, and B, though it exists in folder 05, is left alone because the run has ended.
    EXPECT_EQ(DeletePlanRows({"(TER)A(PROT)", "(TER)GONE(MOD)", "(SAT)B(MOD)"}), 1);
    EXPECT_TRUE(sim.FolderFiles("01").empty());
    EXPECT_EQ(sim.FolderFiles("05"), std::vector<std::string>{"B"});
    EXPECT_TRUE(Logged(" files deleted successfully  :(TER)A(PROT)"));
    EXPECT_TRUE(Logged("NAK received for the command : *FD02GONE"));
    EXPECT_TRUE(m_messages.Contains("T422: (TER)A(PROT)"));
}

} // namespace
