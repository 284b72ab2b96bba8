#include "ui/advanced/PlanListOrder.h"

#include <gtest/gtest.h>

namespace {

// A plan whose channels lie at these video frequencies (kHz), labelled by their MHz.
PlanRecord PlanAt(const std::vector<int64_t>& videoKhz) {
    PlanRecord plan;
    plan.m_strBand = "TER";
    for (int64_t khz : videoKhz)
        plan.m_channels.push_back(
            {std::to_string(khz), MhzText(khz + 2750), ChannelLabel("C", khz), {}});
    return plan;
}

std::vector<std::string> Labels(const PlanRecord& plan) {
    std::vector<std::string> labels;
    for (const PlanChannel& channel : plan.m_channels)
        labels.push_back(channel.label);
    return labels;
}

} // namespace

TEST(PlanListOrder, FindRowForFrequency) {
    EXPECT_EQ(FindRowForFrequency(PlanAt({200000, 500000, 700000}), 497.25f), 1);
    EXPECT_EQ(FindRowForFrequency(PlanAt({100000, 200000}), 497.25f), 2);
    EXPECT_EQ(FindRowForFrequency(PlanAt({}), 497.25f), 0);
    EXPECT_EQ(FindRowForFrequency(PlanAt({497250}), 497.25f), 0);
}

// The edited channel still holds its old frequency while its new row is found.
TEST(PlanListOrder, ResortEditedRowTable) {
    const struct {
        int edited;
        float newMhz;
        int row;
        std::vector<std::string> order;
    } cases[] = {
        {0, 600, 1, {"C(500.00)", "C(200.00)", "C(700.00)"}},  // down, before a higher row
        {0, 900, 2, {"C(500.00)", "C(700.00)", "C(200.00)"}},  // beyond the last
        {0, 500, 1, {"C(500.00)", "C(200.00)", "C(700.00)"}},  // down, after an equal row
        {1, 700, 2, {"C(200.00)", "C(700.00)", "C(500.00)"}},  // down to an equal last row
        {2, 100, 0, {"C(700.00)", "C(200.00)", "C(500.00)"}},  // up to the top
        {2, 500, 1, {"C(200.00)", "C(700.00)", "C(500.00)"}},  // up, before an equal row
        {1, 550, 1, {"C(200.00)", "C(500.00)", "C(700.00)"}},  // stays: its own row decides
        {1, 500, -1, {"C(200.00)", "C(500.00)", "C(700.00)"}}, // its own frequency again
        {5, 500, -1, {"C(200.00)", "C(500.00)", "C(700.00)"}}, // no such row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.edited) + " to " + std::to_string(c.newMhz));
        PlanRecord plan = PlanAt({200000, 500000, 700000});
        EXPECT_EQ(ResortEditedRow(plan, c.edited, c.newMhz), c.row);
        EXPECT_EQ(Labels(plan), c.order);
    }
}

TEST(PlanListOrder, InsertRowSortedPlacesOneChannelBeforeTheFirstAtOrAbove) {
    PlanRecord plan = PlanAt({200000, 700000, 500000, 500000});
    EXPECT_EQ(InsertRowSorted(plan, 2), 1);
    EXPECT_EQ(Labels(plan),
              (std::vector<std::string>{"C(200.00)", "C(500.00)", "C(700.00)", "C(500.00)"}));
    EXPECT_EQ(InsertRowSorted(plan, 3), 1);
    EXPECT_EQ(InsertRowSorted(plan, 0), 0);
}

// Rows above in order (as while a plan is shown): the row found by halving is the one the scan
// from the top would find, equal frequencies included; with none above at or above, the channel
// moves down past the lower rows below it.
TEST(PlanListOrder, InsertRowSortedTable) {
    const struct {
        std::vector<int64_t> khz;
        int row;
        int placed;
        std::vector<int64_t> order;
    } cases[] = {
        {{100, 300, 300, 300, 500, 600}, 4, 4, {100, 300, 300, 300, 500, 600}}, // in place
        {{100, 300, 300, 300, 500, 300}, 5, 1, {100, 300, 300, 300, 300, 500}}, // before equals
        {{100, 200, 300, 400, 500, 600, 700, 50}, 7, 0, {50, 100, 200, 300, 400, 500, 600, 700}},
        {{100, 200, 300, 400, 500, 600, 700, 700}, 7, 6, {100, 200, 300, 400, 500, 600, 700, 700}},
        {{100, 200, 300, 400, 500, 600, 700, 650}, 7, 6, {100, 200, 300, 400, 500, 600, 650, 700}},
        {{100, 200, 300, 400, 500, 600, 700, 150}, 7, 1, {100, 150, 200, 300, 400, 500, 600, 700}},
        {{100, 900, 50, 20, 900, 10}, 1, 3, {100, 50, 20, 900, 900, 10}}, // down, before an equal
        {{100, 900, 50, 20, 950, 10}, 1, 3, {100, 50, 20, 900, 950, 10}}, // down, before a higher
        {{100, 900, 50, 20}, 1, 3, {100, 50, 20, 900}},                   // down to the end
        {{900, 50}, 0, 1, {50, 900}},
        {{900}, 0, 0, {900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.khz) + " row " + std::to_string(c.row));
        PlanRecord plan = PlanAt(c.khz);
        EXPECT_EQ(InsertRowSorted(plan, c.row), c.placed);
        EXPECT_EQ(Labels(plan), Labels(PlanAt(c.order)));
    }
    // Equal frequencies keep their own order among themselves when one moves before them.
    PlanRecord plan = PlanAt({300, 300, 300});
    plan.m_channels[2].label = "last";
    EXPECT_EQ(InsertRowSorted(plan, 2), 0);
    EXPECT_EQ(Labels(plan), (std::vector<std::string>{"last", "C(0.30)", "C(0.30)"}));
}

TEST(PlanListOrder, EditedFrequenciesByBandAndRadio) {
    const struct {
        const char* band;
        const char* typed;
        const char* spacing;
        bool centre;
        int64_t videoKhz;
        const char* centreText;
        const char* editText;
    } cases[] = {
        {"TER", "1000.00", "8.00", false, 1000000, "1002.75", ""},
        {"TER", "1000.01", "8.00", false, 650000, "652.75", "650.00"},
        {"TER", "4.99", "8.00", false, 650000, "652.75", "650.00"},
        {"TER", "471.30", "8.00", false, 471300, "474.05", ""}, // exact, not 471299
        {"TER", "500", "8.00", true, 497250, "500.00", ""},
        {"TER", "500", "7.00", true, 497750, "500.00", ""},
        {"SAT", "15001", "", false, 15001000, "15003.75", ""},
        {"SAT", "949", "", false, 12100000, "12102.75", "12100.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.band) + " " + c.typed);
        const std::optional<ChannelEdit> edit =
            EditChannelFrequency(c.band, c.typed, c.spacing, c.centre);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->videoKhz, c.videoKhz);
        EXPECT_EQ(edit->centre, c.centreText);
        EXPECT_EQ(edit->editText, c.editText);
    }
    EXPECT_FALSE(EditChannelFrequency("PROT", "500", "8.00", false));
    EXPECT_EQ(ChannelLabel("CH21", 471250), "CH21(471.25)");
}

TEST(PlanListOrder, SpacingIsShownWithOneDecimalAndALiteralZero) {
    EXPECT_EQ(ChannelSpacingText({"497250", "500.00", "x", {}}), "8.00");
    EXPECT_EQ(ChannelSpacingText({"497750", "500.00", "x", {}}), "7.00");
}

TEST(PlanListOrder, NamesOfLoadedFiles) {
    const struct {
        const char* path;
        const char* name;
        const char* protection;
    } cases[] = {
        {"/x/(TER)ABC(MOD).CAN", "ABC", "MOD"},
        {"/x/ABC.CAN", "ABC", ""},
        {"/x/ABC(PROT).CAN", "ABC", "PROT"}, // no prefix: nothing more is cut
        {"/x/(SAT)XY(PROT).CAN", "XY", "PROT"},
        {"/x/ABC(PROT)", "ABC(P", ""}, // no extension: four characters go all the same
        {"/x/.CAN", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ListedPlanName listed = PlanNameFromFile(c.path);
        EXPECT_EQ(listed.name, c.name);
        EXPECT_EQ(listed.protection, c.protection);
    }
}
