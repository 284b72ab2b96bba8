#include "plans/PlanListOrder.h"
#include "plans/ChannelEdit.h"
#include "plans/PlanFileCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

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
    EXPECT_EQ(FindRowForFrequency(PlanAt({200000, 500000, 700000}), 497250), 1);
    EXPECT_EQ(FindRowForFrequency(PlanAt({100000, 200000}), 497250), 2);
    EXPECT_EQ(FindRowForFrequency(PlanAt({}), 497250), 0);
    EXPECT_EQ(FindRowForFrequency(PlanAt({497250}), 497250), 0);
    // 1 kHz apart at 15 GHz: single precision would call them equal.
    EXPECT_EQ(FindRowForFrequency(PlanAt({15000000, 15000001}), 15000001), 1);
}

// The edited channel still holds its old frequency while its new row is found.
TEST(PlanListOrder, ResortEditedRowTable) {
    const struct {
        int edited;
        int64_t newKhz;
        int row;
        std::vector<std::string> order;
    } cases[] = {
        {0, 600000, 1, {"C(500.00)", "C(200.00)", "C(700.00)"}},  // down, before a higher row
        {0, 900000, 2, {"C(500.00)", "C(700.00)", "C(200.00)"}},  // beyond the last
        {0, 500000, 1, {"C(500.00)", "C(200.00)", "C(700.00)"}},  // down, after an equal row
        {1, 700000, 2, {"C(200.00)", "C(700.00)", "C(500.00)"}},  // down to an equal last row
        {2, 100000, 0, {"C(700.00)", "C(200.00)", "C(500.00)"}},  // up to the top
        {2, 500000, 1, {"C(200.00)", "C(700.00)", "C(500.00)"}},  // up, before an equal row
        {1, 550000, 1, {"C(200.00)", "C(500.00)", "C(700.00)"}},  // stays: its own row decides
        {1, 500000, -1, {"C(200.00)", "C(500.00)", "C(700.00)"}}, // its own frequency again
        {5, 500000, -1, {"C(200.00)", "C(500.00)", "C(700.00)"}}, // no such row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.edited) + " to " + std::to_string(c.newKhz));
        PlanRecord plan = PlanAt({200000, 500000, 700000});
        EXPECT_EQ(ResortEditedRow(plan, c.edited, c.newKhz), c.row);
        EXPECT_EQ(Labels(plan), c.order);
    }
}

// Random plans, with many channels sharing a frequency, come out in frequency order with the
// channels of one frequency in the order they were given. The expected row of each channel is
// counted: the channels below its frequency, and those of its frequency that came before it.
TEST(PlanListOrder, ChannelsAreSortedByFrequencyKeepingTheOrderOfEquals) {
    std::mt19937 random(20260517);
    for (int round = 0; round < 200; ++round) {
        const int count = static_cast<int>(random() % 40);
        const int64_t spread = 1 + static_cast<int64_t>(random() % 12);
        std::vector<int64_t> khz;
        for (int i = 0; i < count; ++i)
            khz.push_back(45000 + 1000 * static_cast<int64_t>(random() % spread));
        PlanRecord plan = PlanAt(khz);
        for (int i = 0; i < count; ++i)
            plan.m_channels[static_cast<size_t>(i)].label = "C" + std::to_string(i);
        std::vector<std::string> expected(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            size_t row = 0;
            for (int j = 0; j < count; ++j)
                row += khz[j] < khz[i] || (khz[j] == khz[i] && j < i);
            expected[row] = "C" + std::to_string(i);
        }
        SCOPED_TRACE(::testing::PrintToString(khz));
        SortChannelsByFrequency(plan);
        EXPECT_EQ(Labels(plan), expected);
    }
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

// A new spacing keeps the centre and moves the video frequency; the frequency edit shows the
// frequency its radio names. A spacing out of 2..10 MHz becomes 8.
TEST(PlanListOrder, SpacingEditsKeepTheCentre) {
    const PlanChannel channel{"497250", "500.00", "C(497.25)", {}};
    const struct {
        const char* spacing;
        bool centreShown;
        std::optional<std::string> spacingText;
        const char* frequencyText;
    } cases[] = {
        {"7.00", false, std::nullopt, "497.75"}, {"7.00", true, std::nullopt, "500.00"},
        {"11", false, "8.00", "497.25"},         {"1.5", false, "8.00", "497.25"},
        {"2", false, std::nullopt, "500.25"},    {"10", false, std::nullopt, "496.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spacing);
        const std::optional<SpacingEdit> edit =
            EditChannelSpacing(channel, c.spacing, c.centreShown);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->spacingText, c.spacingText);
        EXPECT_EQ(edit->frequencyText, c.frequencyText);
    }
    EXPECT_FALSE(EditChannelSpacing(channel, "8.00", false)); // the channel's own spacing
}

// The name ends at the last "(", as the .CAN writer reads it, so what the edits show is what a
// save writes.
TEST(PlanListOrder, ChannelLabelsSplitAtTheLastParenthesis) {
    const struct {
        const char* label;
        const char* name;
        const char* frequency;
    } cases[] = {
        {"no-name(497.25)", "no-name", "497.25"},
        {"  A(B(474.00)", "  A(B", "474.00"},
        {"X(12", "X", "12"},
        {"NOPAREN", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ChannelLabelParts parts = SplitChannelLabel(c.label);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.frequency, c.frequency);
        EXPECT_EQ(EncodeChannelName(c.label), std::string(8 - std::strlen(c.name), ' ') + c.name);
    }
}
