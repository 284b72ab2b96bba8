/*
 * Pins which controls, system selection and preset texts the channel and header editors get for a
 * given type and band. The tests call ChannelPlanEditor functions with plain words and flatten the
 * returned state through one of the two Render overloads, so a whole state is compared as one
 * string and a mismatch prints readably. No editor object is built and nothing is shared between
 * the tests, so their order does not matter. The last test holds the word lists and index
 * constants that the system selections refer to.
 */
#include "plans/ChannelPlanEditor.h"
#include "plans/PlanStore.h"
#include "plans/PlanVocabulary.h"

#include <gtest/gtest.h>

namespace {

// The state as one line: type, the nine switches (Offset, BW, LNB, Symb.R, Sp.Inv., Code R.,
// Const., Carr., Guard), the Syst. selection and the edit presets.
std::string Render(const ChannelFieldState& s) {
    std::string text = s.type + " ";
    // The order of this list fixes the digit positions in the expected strings: 001000000 is LNB
    // alone, 011000000 is BW and LNB.
    for (const bool on : {s.offset, s.bandwidth, s.lnb, s.symbolRate, s.spectralInversion,
                          s.codeRate, s.constellation, s.carriers, s.guard}) {
        text += on ? '1' : '0';
    }
    // An absent optional prints as "-", so "no selection" (sys-) stays distinct from the first
    // list entry (sys0).
    text += " sys" + (s.systemIndex ? std::to_string(*s.systemIndex) : std::string("-"));
    text += " off" + s.offsetText.value_or("-");
    text += " bw" + s.bandwidthText.value_or("-");
    text += " sr" + s.symbolRateText.value_or("-");
    return text;
}

std::string Render(const HeaderFieldState& s) {
    return s.type + (s.bandwidth ? " bw on" : " bw off") + " sys" +
           (s.systemIndex ? std::to_string(*s.systemIndex) : std::string("-")) + " text" +
           s.bandwidthText.value_or("-");
}

// The fallback states differ by band: TER selects system 0 and presets 8.00, SAT also enables the
// bandwidth, selects system 9 and presets no text.
const std::string kAnalogTer = "ANALOG 001000000 sys0 off- bw8.00 sr-";
const std::string kAnalogSat = "ANALOG 011000000 sys9 off- bw- sr-";

} // namespace

TEST(FieldState, EachStandardEnablesItsControlsOnEachBand) {
    // A null state means the band refuses the type. DVB-S2 is the one row accepted on both bands.
    const struct {
        const char* type;
        const char* ter;
        const char* sat;
    } table[] = {
        {"DVB-T/H", "DVB-T/H 111010011 sys0 off166666 bw8.00 sr-", nullptr},
        {"DVB-C", "DVB-C 011110100 sys0 off- bw8.00 sr27500", nullptr},
        {"DVB-S", nullptr, "DVB-S 011111000 sys0 off- bw8.00 sr27500"},
        {"8-VSB", "8-VSB 101010000 sys0 off166666 bw- sr27500", nullptr},
        {"ITU J.83B", "ITU J.83B 001110100 sys0 off- bw- sr27500", nullptr},
        {"DSS", nullptr, "DSS 001110100 sys0 off- bw- sr27500"},
        {"DVB-S2", "DVB-S2 011111100 sys0 off- bw8.00 sr27500",
         "DVB-S2 011111100 sys0 off- bw8.00 sr27500"},
        {"DVB-T2", "DVB-T2 011011000 sys0 off- bw8.00 sr27500", nullptr},
        {"ISDB-T", "ISDB-T 011011011 sys0 off- bw8.00 sr27500", nullptr},
        {"ANALOG", nullptr, nullptr},
    };
    for (const auto& row : table) {
        // A standard the band does not allow falls back to the band's analogue state.
        EXPECT_EQ(Render(ChannelPlanEditor::ChannelFieldsFor(row.type, "TER")),
                  row.ter ? row.ter : kAnalogTer)
            << row.type;
        EXPECT_EQ(Render(ChannelPlanEditor::ChannelFieldsFor(row.type, "SAT")),
                  row.sat ? row.sat : kAnalogSat)
            << row.type;
    }
    // An empty band refuses nothing here: DVB-C keeps the state it has on TER.
    EXPECT_EQ(Render(ChannelPlanEditor::ChannelFieldsFor("DVB-C", "")),
              "DVB-C 011110100 sys0 off- bw8.00 sr27500");
    // Without a band the analogue state selects no system and presets no bandwidth, unlike
    // kAnalogTer.
    EXPECT_EQ(Render(ChannelPlanEditor::ChannelAnalogueState("")),
              "ANALOG 001000000 sys- off- bw- sr-");
}

TEST(FieldState, TheHeaderFollowsTheSameBandRule) {
    const struct {
        const char* type;
        const char* band;
        const char* expected;
    } table[] = {
        {"DVB-C", "TER", "DVB-C bw on sys0 text8.00"}, {"DVB-C", "SAT", "ANALOG bw on sys9 text-"},
        {"DSS", "SAT", "DSS bw on sys0 text-"},        {"DSS", "TER", "ANALOG bw off sys0 text-"},
        {"ANALOG", "", "ANALOG bw off sys- text-"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Render(ChannelPlanEditor::HeaderFieldsFor(row.type, row.band)), row.expected)
            << row.type << " " << row.band;
    }
}

TEST(FieldState, ColourSystemsFollowTheBand) {
    const SystemRuleOutcome terSat =
        ChannelPlanEditor::ChannelSystemRule("SAT.ANALOG", "ANALOG", "TER");
    EXPECT_EQ(terSat.systemIndex, kNtscSystemIndex);
    EXPECT_FALSE(terSat.typeBecomesAnalog);

    const SystemRuleOutcome satPal =
        ChannelPlanEditor::ChannelSystemRule("PAL BG", "ANALOG", "SAT");
    EXPECT_EQ(satPal.systemIndex, kSatAnalogSystemIndex);

    // The same PAL BG that became SAT.ANALOG above is left alone when the type is digital: no new
    // index and no change of type.
    const SystemRuleOutcome digitalPal =
        ChannelPlanEditor::ChannelSystemRule("PAL BG", "DVB-S", "SAT");
    EXPECT_FALSE(digitalPal.systemIndex);
    EXPECT_FALSE(digitalPal.typeBecomesAnalog);

    const SystemRuleOutcome satAnalog =
        ChannelPlanEditor::ChannelSystemRule("SAT.ANALOG", "DVB-S", "SAT");
    EXPECT_TRUE(satAnalog.typeBecomesAnalog);
    ASSERT_TRUE(satAnalog.channelState);
    // The bandwidth preset is 8.00 here but absent in kAnalogSat, so this state cannot be compared
    // with that constant.
    EXPECT_EQ(Render(*satAnalog.channelState), "ANALOG 011000000 sys9 off- bw8.00 sr-");

    const SystemRuleOutcome header =
        ChannelPlanEditor::HeaderSystemRule("SAT.ANALOG", "DSS", "SAT");
    ASSERT_TRUE(header.headerState);
    EXPECT_EQ(Render(*header.headerState), "ANALOG bw on sys- text8.00");
}

TEST(FieldState, ABandResetKeepsTheBandwidthTexts) {
    const auto [satChannel, satHeader] = ChannelPlanEditor::ResetSettingsForBand("SAT");
    EXPECT_EQ(Render(satChannel), kAnalogSat);
    EXPECT_EQ(Render(satHeader), "ANALOG bw on sys9 text-");
    const auto [terChannel, terHeader] = ChannelPlanEditor::ResetSettingsForBand("TER");
    // This is kAnalogTer without its 8.00: an absent text stands for leaving the edit as it is.
    EXPECT_EQ(Render(terChannel), "ANALOG 001000000 sys0 off- bw- sr-");
    EXPECT_EQ(Render(terHeader), "ANALOG bw off sys0 text-");
    const auto [noChannel, noHeader] = ChannelPlanEditor::ResetSettingsForBand("");
    // Without a band the two halves differ: the channel goes to system 0, the header gets no
    // selection.
    EXPECT_EQ(noChannel.systemIndex, 0);
    EXPECT_FALSE(noHeader.systemIndex);
}

TEST(FieldState, ListsKeepTheirOrderAndSortedListsUseCodePoints) {
    EXPECT_EQ(TypeListWords()[kAnalogTypeIndex], "ANALOG");
    // List positions are not the type bytes of a plan file: DVB-T2 is entry 8 here but is stored
    // as 9.
    EXPECT_EQ(TypeListWords()[8], "DVB-T2");
    EXPECT_EQ(SystemListWords()[kNtscSystemIndex], "NTSC M");
    EXPECT_EQ(SystemListWords()[kSatAnalogSystemIndex], "SAT.ANALOG");
    // Plain character order puts "13V LNB" before "13V+22KHz LNB", because a space sorts below
    // "+", and "24V" before "5V", because "2" sorts below "5".
    EXPECT_EQ(SortedWords(LnbListWords()),
              (std::vector<std::string>{"13V LNB", "13V+22KHz LNB", "15V LNB", "18V LNB",
                                        "18V+22KHz LNB", "24V LNB", "5V LNB", "EXTERNAL LNB"}));
    EXPECT_EQ(SortedWords(CarriersListWords()),
              (std::vector<std::string>{"2K CARRIERS", "4K CARRIERS", "8K CARRIERS"}));
    EXPECT_EQ(SortedWords(BandListWords()), (std::vector<std::string>{"SAT", "TER"}));
    // The header index is the position in the sorted list above, counted from 0. A text outside
    // that list gives -1, even one the plan file can store, such as 5V+22KHz.
    EXPECT_EQ(PlanStore::HeaderLnbIndex("13V+22KHz LNB"), 1);
    EXPECT_EQ(PlanStore::HeaderLnbIndex("EXTERNAL LNB"), 7);
    EXPECT_EQ(PlanStore::HeaderLnbIndex("5V+22KHz LNB"), -1);
}
