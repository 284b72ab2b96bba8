/*
 * Checks the list of plans that the editor works on: adding, loading, removing, swapping and
 * clearing plans, editing their channels, tracking changes and going back to kept plans. Most
 * tests fill the store with numbered plans and use the protection "P<i>" to tell which plan stands
 * in which row. Rows at or beyond PlanCount are expected to equal a default PlanRecord, so nothing
 * of a removed plan stays behind. The global g_bPlanModified is shared with the store and is
 * checked along with the marks of the records.
 */
#include "PlanTestFixture.h"

class PlanStoreTest : public PlanTestFixture {
protected:
    // Fills the store with numbered plans: plan i has protection "P<i>".
    void FillPlans(int count) {
        for (int i = 0; i < count; ++i) {
            // The row has to equal i, so the store must be empty when this is called. A failed
            // ASSERT ends the fill but not the calling test.
            ASSERT_EQ(m_store.NewPlan(), i);
            m_store.SetProtection(i, "P" + std::to_string(i));
        }
    }

    static const std::string kTerPlan;
};

const std::string PlanStoreTest::kTerPlan = "01 00 07 FF FF 00 00 00"
                                            "20 20 20 20 20 20 20 41 62 96 07 00 20 A1 07 00"
                                            "FF FF 00 00 00 FF FF 00 00 00";

TEST_F(PlanStoreTest, ANewPlanIsAModifiedTerrestrialPlanWithoutProtection) {
    EXPECT_EQ(m_store.NewPlan(), 0);
    const PlanRecord& record = m_store.Record(0);
    EXPECT_EQ(record.m_strBand, "TER");
    EXPECT_EQ(record.m_strProtection, "");
    EXPECT_EQ(record.m_strHeaderType, "");
    EXPECT_TRUE(record.m_bModified);
    EXPECT_TRUE(g_bPlanModified);
    EXPECT_EQ(m_store.PlanCount(), 1);
}

TEST_F(PlanStoreTest, TheTwoHundredAndFiftyFifthPlanIsTheLast) {
    // Rows 0 to 253 are filled, so the next plan gets row 254 and brings the count to 255. The one
    // after it gets -1 and leaves the count as it is.
    FillPlans(254);
    EXPECT_EQ(m_store.NewPlan(), 254);
    EXPECT_TRUE(m_store.IsFull());
    EXPECT_EQ(m_store.NewPlan(), -1);
    EXPECT_EQ(m_store.PlanCount(), 255);

    WriteText(PathOf("extra.CAN"), HexBytes(kTerPlan));
    int listed = 0;
    // The file is a readable plan, so the refusal comes from the full store. The callback must not
    // run, which the counter shows by staying at 0.
    EXPECT_EQ(m_store.LoadNextPlan(PathOf("extra.CAN"),
                                   [&](int, const std::string&) {
                                       ++listed;
                                       return std::string();
                                   }),
              PlanStore::LoadStep::StoreFull);
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(Logged("Cannot add more Plans"));
    ASSERT_EQ(m_prompts.Boxes().size(), 1u);
    EXPECT_EQ(m_prompts.Boxes()[0].text, "T294");
    EXPECT_EQ(m_prompts.Boxes()[0].caption, "T99");
    EXPECT_TRUE(m_messages.Contains("T294\n"));
}

TEST_F(PlanStoreTest, TheLoadStepListsAPlanWithABandAndDropsOneWithout) {
    WriteText(PathOf("ter.CAN"), HexBytes(kTerPlan));
    std::string bandless = HexBytes(kTerPlan);
    // With this byte changed the plan still reads but belongs to no band, so the step ends with
    // NoBand and not with Failed.
    bandless[2] = 9;
    WriteText(PathOf("none.CAN"), bandless);
    std::vector<std::pair<int, std::string>> listed;
    const auto onListed = [&](int row, const std::string& path) {
        listed.emplace_back(row, path);
        return std::string();
    };

    // The dropped plan comes first to show that its row is given back: the count stays 0, record 0
    // is blank, and the next plan is listed in row 0.
    EXPECT_EQ(m_store.LoadNextPlan(PathOf("none.CAN"), onListed), PlanStore::LoadStep::NoBand);
    EXPECT_EQ(m_store.PlanCount(), 0);
    EXPECT_EQ(m_store.Record(0), PlanRecord{});
    EXPECT_TRUE(Logged("Channel plan without band not listed : " + PathOf("none.CAN")));

    EXPECT_EQ(m_store.LoadNextPlan(PathOf("ter.CAN"), onListed), PlanStore::LoadStep::Listed);
    EXPECT_EQ(m_store.LoadNextPlan(PathOf("missing.CAN"), onListed), PlanStore::LoadStep::Failed);
    EXPECT_EQ(m_store.PlanCount(), 1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], std::make_pair(0, PathOf("ter.CAN")));
    EXPECT_EQ(m_store.Record(0).ChannelCount(), 1);
    // The load that failed was to fill row 1, which must be blank again.
    EXPECT_EQ(m_store.Record(1), PlanRecord{});
}

TEST_F(PlanStoreTest, RemovingTheFirstOfAFullListMovesEveryPlanUp) {
    FillPlans(255);
    m_store.RemovePlan(0);
    EXPECT_EQ(m_store.PlanCount(), 254);
    // Row i now holds what was in row i + 1, so row 0 shows P1 and row 253 shows P254. Row 254 is
    // left blank and is the one the next new plan gets.
    for (int i = 0; i < 254; ++i) {
        ASSERT_EQ(m_store.Record(i).m_strProtection, "P" + std::to_string(i + 1));
    }
    EXPECT_EQ(m_store.Record(254), PlanRecord{});
    EXPECT_EQ(m_store.NewPlan(), 254);
}

TEST_F(PlanStoreTest, MovingAPlanCarriesItsModifiedMark) {
    FillPlans(2);
    m_store.Record(0).m_bModified = false;
    m_store.Record(1).m_channels.push_back(MakeChannel("A(474.00)", "474000", "476.75"));
    // The whole record changes places: row 0 takes over the protection, the channel and the
    // modified mark of plan 1, and row 1 gets the cleared mark of plan 0.
    m_store.SwapPlans(1, 0);
    EXPECT_TRUE(m_store.Record(0).m_bModified);
    EXPECT_EQ(m_store.Record(0).m_strProtection, "P1");
    EXPECT_EQ(m_store.Record(0).ChannelCount(), 1);
    EXPECT_FALSE(m_store.Record(1).m_bModified);
}

TEST_F(PlanStoreTest, TheModifiedFlagFollowsTheListedPlans) {
    FillPlans(3);
    for (int i = 0; i < 3; ++i) {
        // New plans start as modified, so the marks are cleared to leave plan 2 as the one changed
        // plan.
        m_store.Record(i).m_bModified = false;
    }
    m_store.MarkModified(2);
    m_store.RecomputeModifiedFlag();
    EXPECT_TRUE(g_bPlanModified);
    // The modified plan itself is removed; computed again from the two plans left, the flag falls
    // back to false.
    m_store.RemovePlan(2);
    m_store.RecomputeModifiedFlag();
    EXPECT_FALSE(g_bPlanModified);
}

TEST_F(PlanStoreTest, ClearingAllPlansLeavesNothingBehind) {
    FillPlans(3);
    m_store.Record(1).m_strHeaderType = "DVB-C";
    m_store.Record(1).m_channels.push_back(MakeChannel("A(474.00)", "474000", "476.75"));
    m_store.ClearAllPlans();
    EXPECT_EQ(m_store.PlanCount(), 0);
    // The old rows can still be read after the clear, and row 1 must have lost its header type and
    // channel too.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_store.Record(i), PlanRecord{});
    }
}

TEST_F(PlanStoreTest, ChannelsAreInsertedAndDeletedByRow) {
    FillPlans(1);
    m_store.AddChannel(0, 0, MakeChannel("B(482.00)", "482000", "484.75"));
    // Inserting at row 0 pushes B down to row 1, and row 2, equal to the count at that point,
    // appends C. The order is A, B, C.
    m_store.AddChannel(0, 0, MakeChannel("A(474.00)", "474000", "476.75"));
    m_store.AddChannel(0, 2, MakeChannel("C(490.00)", "490000", "492.75"));
    ASSERT_EQ(m_store.Record(0).ChannelCount(), 3);
    EXPECT_EQ(m_store.Record(0).m_channels[1].label, "B(482.00)");
    m_store.DeleteChannel(0, 1);
    EXPECT_EQ(m_store.Record(0).m_channels[1].label, "C(490.00)");
    // After the delete two channels are left in rows 0 and 1, so row 2 is out of range and throws.
    EXPECT_THROW(m_store.DeleteChannel(0, 2), std::out_of_range);
}

// What a discard brings back: each kept plan as it was kept, whatever was done to it since, in
// the order the plans stand now; a plan never kept goes, a removed plan stays removed.
TEST_F(PlanStoreTest, RestoringTheKeptPlansUndoesEveryChangeSinceTheyWereKept) {
    FillPlans(4);
    for (int i = 0; i < 4; ++i) {
        m_store.Record(i).m_channels.push_back(MakeChannel("A(474.00)", "474000", "476.75"));
        m_store.Record(i).m_bModified = false;
        if (i != 2) {
            // The copy is taken after the mark was cleared, so a restored plan comes back as
            // unmodified.
            m_store.KeepPlan(i, "(TER)KEPT" + std::to_string(i), m_store.Record(i));
        }
    }
    // Plan 0: a channel moved; plan 1: removed; plan 2: never kept; plan 3: moved up, protection
    // changed without a modification; then a new plan.
    m_store.Record(0).m_channels[0] = MakeChannel("A(777.00)", "777000", "779.75");
    m_store.Record(0).m_strHeaderType = "DVB-C";
    m_store.MarkModified(0);
    m_store.RemovePlan(1);
    // Removing plan 1 leaves P0, P2, P3, and the swap makes it P0, P3, P2. The kept copy has to
    // move with its plan, or row 1 would get back the wrong one.
    m_store.SwapPlans(1, 2);
    m_store.SetProtection(1, "MOD");
    ASSERT_EQ(m_store.NewPlan(), 3);

    // P2 was never kept and the new plan in row 3 neither, so both go. The two labels returned are
    // those given to KeepPlan, in the present order of the plans.
    EXPECT_EQ(m_store.RestoreKeptPlans(), (std::vector<std::string>{"(TER)KEPT0", "(TER)KEPT3"}));
    EXPECT_FALSE(g_bPlanModified);
    ASSERT_EQ(m_store.PlanCount(), 2);
    EXPECT_EQ(m_store.Record(0).m_channels[0].video, "474000");
    EXPECT_EQ(m_store.Record(0).m_strHeaderType, "");
    EXPECT_EQ(m_store.Record(0).m_strProtection, "P0");
    EXPECT_FALSE(m_store.Record(0).m_bModified);
    EXPECT_EQ(m_store.Record(1).m_strProtection, "P3");
    EXPECT_EQ(m_store.Record(2), PlanRecord{});
    // Computing the flag again from the records shows that their marks were restored too, not just
    // the global flag.
    m_store.RecomputeModifiedFlag();
    EXPECT_FALSE(g_bPlanModified);

    // What was restored is kept still: a second discard gives the same plans.
    m_store.MarkModified(1);
    EXPECT_EQ(m_store.RestoreKeptPlans().size(), 2u);
    EXPECT_EQ(m_store.Record(1).m_strProtection, "P3");
}
