/*
 * Checks how raw instrument answers turn into what a measurement panel shows, with no simulator or
 * port involved. The first tests call the single stages: whether an answer counts as a reading,
 * its decoding into text and number, and the mapping of an exponent to a bar position. The later
 * ones send answers through ShowReading with the real panel tables, which joins decoding, controls
 * and bar. The decoders accept more than the reading check does: a bare "*?L" decodes to 0.0 but
 * is not a reading.
 */
#include "measure/MeasurementPanels.h"

#include "support/ProcessState.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

TEST(PanelDecoders, FrequencyAndValues) {
    // The digits behind the echo are kHz and are shown in MHz, so 474250 gives 474.25. An echo
    // without digits gives zero, while an answer without the echo gives "Err".
    EXPECT_EQ(DecodeFrequency("*?F474250").text, "474.25");
    EXPECT_EQ(DecodeFrequency("*?F").text, "0.00");
    EXPECT_EQ(DecodeFrequency("PROTXON").text, "Err");

    struct Case {
        const char* answer;
        // True when the last digit of the answer is a tenth: 523 then reads 52.3, whereas 075
        // without it reads 75.0.
        bool tenths;
        const char* text;
        // The value cut towards zero, so -1.5 gives -1 and not -2.
        std::optional<int> bar;
    };
    // The character behind the echo, a blank, "<" or ">", is kept in front of the number, while a
    // plus sign is dropped. "!" means no value, whatever follows it. In the last row seventeen
    // nines exceed what a double holds exactly, so the text shows the rounded value, and the bar
    // number is held at INT_MAX instead of overflowing.
    const Case cases[] = {
        {"*?L +523", true, " 52.3", 52},
        {"*?L -015", true, " -1.5", -1},
        {"*?L<+999", true, "<99.9", 99},
        {"*?L>-100", true, ">-10.0", -10},
        {"*?F +075", false, " 75.0", 75},
        {"*?L!", true, "---", 0},
        {"*?L!+523", true, "---", 0},
        {"NAK", true, "Err", 0},
        {"", true, "Err", 0},
        {"*?L", true, "0.0", 0},
        {"*?L -000", true, " 0.0", 0},
        {"*?L +x", true, " 0.0", 0},
        {"*?L +99999999999999999", true, " 10000000000000000.0", INT_MAX},
    };
    for (const Case& c : cases) {
        const DecodedReading reading = DecodeValue(c.answer, c.tenths);
        EXPECT_EQ(reading.text, c.text) << c.answer;
        EXPECT_EQ(reading.bar, c.bar) << c.answer;
    }
}

TEST(PanelDecoders, ErrorRates) {
    // The word that may stand in place of the exponent digits, and the exponent it then counts as.
    const FixedExponent qef{"QEF", -4};
    struct Case {
        const char* answer;
        FixedExponent fixed;
        const char* text;
        std::optional<int> exponent;
    };
    // The two mantissa digits come without a decimal point, so the exponent rises by one: 23E-05
    // is 2.3E-4. A fixed word is taken as it is, without that step. Where no word is defined, EQEF
    // counts as exponent 0 and rises to 1. An answer without "E" shows its mantissa directly
    // followed by that 1, so "+1" gives 0.1 and then 1, " 0.11".
    const Case cases[] = {
        {"*?V<+23E-05", qef, "<2.3E-4", -4}, {"*?V +10E-09", qef, " 1.0E-8", -8},
        {"*?V +10E-10", qef, " 1.0E-9", -9}, {"*?V +10EQEF", qef, " 1.0E-4", -4},
        {"*?C +10EQEF", {}, " 1.0E1", 1},    {"*?V", qef, "0.01", 1},
        {"*?V!", qef, "---", std::nullopt},  {"PROTXFF", qef, "Err", std::nullopt},
        {"*?V +", qef, " 0.01", 1},          {"*?V +1", qef, " 0.11", 1},
    };
    for (const Case& c : cases) {
        const DecodedRate rate = DecodeErrorRate(c.answer, c.fixed);
        EXPECT_EQ(rate.reading.text, c.text) << c.answer;
        EXPECT_EQ(rate.exponent, c.exponent) << c.answer;
    }
}

// Only an answer that reads whole as its reading, behind its query's echo, is shown; one garbled
// on its way is a failed query, whatever number its leading part would give.
TEST(PanelDecoders, AnAnswerIsAReadingOnlyWhenItReadsWholeAsOne) {
    // The echo is the query without its last letter, so "*?FR" and "*?FM" both come back as "*?F",
    // and the echo alone can't tell these two readings apart.
    const ReadingSpec frequency{"*?FR", Decoding::Frequency};
    const ReadingSpec level{"*?LV", Decoding::Value};
    const ReadingSpec deviation{"*?FM", Decoding::UnscaledValue};
    // The fixed word belongs to this reading alone; the same "EQEF" behind "*?C" has to be
    // refused.
    const ReadingSpec ber{"*?VB", Decoding::ErrorRate, 0, 0, "", false, {"QEF", -4}};
    const ReadingSpec cber{"*?CB", Decoding::ErrorRate};
    const ReadingSpec packets{"*?PE", Decoding::PacketErrors};
    struct Case {
        const ReadingSpec* reading;
        const char* answer;
        bool isReading;
    };
    // Every reading has rows that miss by little: a wrong echo, a stray last character, a sign
    // without digits. A packet answer needs all its eighteen digits. The literal with the garbled
    // bytes is split because a hex escape would otherwise take in the digits that follow it.
    const Case cases[] = {
        {&frequency, "*?F474250", true},
        {&frequency, "*?F474.25", true},
        {&frequency, "*?F", false},
        {&frequency, "*?X474250", false},
        {&frequency, "*?F474250Z", false},
        {&frequency,
         "\xc2\xa6\xc3\x9f"
         "474250",
         false},
        {&level, "*?L +523", true},
        {&level, "*?L<-015", true},
        {&level, "*?L!", true},
        {&level, "*?L&\xc3\x9f\xc3\x9f", false},
        {&level, "*?L +", false},
        {&level, "*?L", false},
        {&level, "*?C +523", false},
        {&deviation, "*?F +075", true},
        {&ber, "*?V<+23E-05", true},
        {&ber, "*?V +45EQEF", true},
        {&ber, "*?V!", true},
        {&ber, "*?V?\xc3\x9f\xc3\x9f?\xc3\x9f", false},
        {&ber, "*?V +23E", false},
        {&ber, "*?V +23E-0x", false},
        {&cber, "*?C +45EQEF", false}, // no fixed word on this reading
        {&cber, "*?C +23E-05", true},
        {&packets, "*?P000000042003724000", true},
        {&packets, "*?P00000004200372400A", false},
        {&packets, "*?P0000042", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsReadingAnswer(*c.reading, c.answer), c.isReading) << c.answer;
}

TEST(PanelDecoders, BarMaps) {
    struct Case {
        BarMap map;
        int exponent;
        // No value means that the map has no place for this exponent.
        std::optional<int> position;
    };
    // The first three maps add a fixed offset, such as -8 + 8 = 0 and -2 + 8 = 6, and differ in
    // where they end. VsbTable is no offset: exponents -5 to -1 give 0, 2, 4, 1 and 3, so it can't
    // be replaced by a sum.
    const Case cases[] = {
        {BarMap::PlusEightTo2, -8, 0},  {BarMap::PlusEightTo2, -2, 6},
        {BarMap::PlusEightTo2, -9, {}}, {BarMap::PlusEightTo2, -1, {}},
        {BarMap::PlusEightTo3, -3, 5},  {BarMap::PlusEightTo3, -2, {}},
        {BarMap::PlusSeven, -7, 0},     {BarMap::PlusSeven, -1, 6},
        {BarMap::PlusSeven, -8, {}},    {BarMap::VsbTable, -5, 0},
        {BarMap::VsbTable, -4, 2},      {BarMap::VsbTable, -3, 4},
        {BarMap::VsbTable, -2, 1},      {BarMap::VsbTable, -1, 3},
        {BarMap::VsbTable, 0, {}},      {BarMap::VsbTable, -6, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BarPositionOf(c.map, c.exponent), c.position)
            << static_cast<int>(c.map) << " " << c.exponent;
}

TEST(PanelDecoders, PacketErrorsAndElapsedTime) {
    // Nine digits of count, then nine of milliseconds: 000000012 is 12, and 003723000 is 3723
    // seconds, or 01:02:03.
    const DecodedPacketErrors packets = DecodePacketErrors("*?P000000012003723000");
    EXPECT_EQ(packets.count, "12");
    EXPECT_EQ(packets.elapsed, "01:02:03");
    EXPECT_EQ(DecodePacketErrors("NAK").count, "Err");
    EXPECT_EQ(DecodePacketErrors("NAK").elapsed, "Err");
    EXPECT_EQ(DecodePacketErrors("*?P").elapsed, "00:00:00");
    EXPECT_EQ(FormatElapsedTime(3723000), "01:02:03");
    // Hours do not wrap into days and may grow to three digits.
    EXPECT_EQ(FormatElapsedTime(360000000), "100:00:00");
    EXPECT_EQ(FormatElapsedTime(999), "00:00:00");
    // The largest value nine digits can hold; the part below a second is dropped, leaving 999999
    // seconds.
    EXPECT_EQ(FormatElapsedTime(999999999), "277:46:39");
}

class PanelTableTest : public ::testing::Test {
protected:
    // The numbered texts make a title taken from the language texts show its number, as "T628"
    // does.
    void SetUp() override { g_pEquipmentInfo->SetTexts(NumberedTexts(700)); }
    // Constructed with the fixture, so it exists before SetUp replaces the texts.
    const ProcessStateGuard m_state;
};

TEST_F(PanelTableTest, ReadingsGoToTheirControlsAndBars) {
    const PanelSpec& dvbc = PanelSpecOf(PanelName::DVBC);
    // The tests pick readings by their place in the table, here the last one, so reordering a
    // panel's readings changes what is tested.
    const ReadingSpec& vber = dvbc.readings.back();
    // 10E-09 is 1.0E-8, which sits at position 0. One step lower has no position at all, which is
    // not the same as the 0 that a failed query sets.
    EXPECT_EQ(ShowReading(dvbc, vber, "*?V +10E-09").bar, 0);
    EXPECT_EQ(ShowReading(dvbc, vber, "*?V +10E-10").bar, std::nullopt);
    EXPECT_EQ(ShowReading(dvbc, vber, "*?V +10E-03").bar, 6);
    EXPECT_EQ(ShowReading(dvbc, vber, "*?V +10EQEF").bar, 4);
    EXPECT_EQ(ShowReading(dvbc, vber, "NAK").bar, 0);
    const ReadingUpdate err = ShowReading(dvbc, vber, "NAK");
    // The same reading goes to two controls, and a failure has to reach both.
    ASSERT_EQ(err.texts.size(), 2u);
    EXPECT_EQ(err.texts[0].control, 3661);
    EXPECT_EQ(err.texts[0].text, "Err");
    EXPECT_EQ(err.texts[1].control, 3689);

    const PanelSpec& itu = PanelSpecOf(PanelName::ITUJ83);
    EXPECT_EQ(ShowReading(itu, itu.readings.back(), "*?V +10ETOV").bar, 2);
    const PanelSpec& vsb = PanelSpecOf(PanelName::VSB);
    // Position 2 belongs to exponent -4 in the VSB table, so the word TOV counts as -4 here.
    EXPECT_EQ(ShowReading(vsb, vsb.readings[1], "*?S +10ETOV").bar, 2);
    EXPECT_EQ(ShowReading(vsb, vsb.readings[1], "*?S +10E-03").bar, 1); // -2: position 1

    const PanelSpec& fm = PanelSpecOf(PanelName::ANOLOGFM);
    const ReadingSpec& level = fm.readings.back();
    const ReadingUpdate low = ShowReading(fm, level, "*?L +050");
    // The bar is held between 10 and 130: 5.0 gives 10, 145.0 gives 130, and an answer without a
    // value rests at 10. The text still shows the value as measured.
    EXPECT_EQ(low.bar, 10);
    EXPECT_EQ(low.texts[0].text, " 5.0 dBuV");
    EXPECT_EQ(low.texts[1].text, " 5.0");
    EXPECT_EQ(ShowReading(fm, level, "*?L +1450").bar, 130);
    EXPECT_EQ(ShowReading(fm, level, "*?L!").texts[0].text, "---");
    EXPECT_EQ(ShowReading(fm, level, "*?L!").bar, 10);
    const PanelSpec& ter = PanelSpecOf(PanelName::Terrestrial);
    EXPECT_EQ(ShowReading(ter, ter.readings[2], "*?L +500").texts[0].text, " 50.0dBuV");
    EXPECT_EQ(ShowReading(ter, ter.readings[0], "*?F +500").texts[0].text, " 500.0");
}

TEST_F(PanelTableTest, NinePanelsWithTheirQueriesAndTitles) {
    ASSERT_EQ(AllPanelNames().size(), 9u);
    const std::vector<std::string> dvbth{"*?FR", "*?CN", "*?LV", "*?CB", "*?VB", "*?ME"};
    std::vector<std::string> queries;
    for (const ReadingSpec& reading : PanelSpecOf(PanelName::DvbTH).readings)
        queries.push_back(reading.command);
    EXPECT_EQ(queries, dvbth);
    EXPECT_EQ(PanelSpecOf(PanelName::Terrestrial).readings.front().command, std::string("*?FM"));

    // With the first flag set, three of these panels have a fixed title, but VSB still takes its
    // numbered text. The second flag matters for DVBS, where it chooses between texts 659 and 622.
    EXPECT_EQ(PanelTitleOf(PanelSpecOf(PanelName::DvbTH), true, true), "DVB-T COFDM");
    EXPECT_EQ(PanelTitleOf(PanelSpecOf(PanelName::DvbTH), false, true), "T628");
    EXPECT_EQ(PanelTitleOf(PanelSpecOf(PanelName::DVBC), true, true), "DVB-C QAM");
    EXPECT_EQ(PanelTitleOf(PanelSpecOf(PanelName::DVBS), true, false), "DVB-S QPSK");
    EXPECT_EQ(PanelTitleOf(PanelSpecOf(PanelName::DVBS), false, false), "T659");
    EXPECT_EQ(PanelTitleOf(PanelSpecOf(PanelName::DVBS), false, true), "T622");
    EXPECT_EQ(PanelTitleOf(PanelSpecOf(PanelName::VSB), true, true), "T631");
    EXPECT_EQ(PanelSpecOf(PanelName::Terrestrial).hiddenForKalder, (std::vector<int>{3741, 3742}));

    // Every reading lands in a control that a label or the bar row names.
    for (PanelName name : AllPanelNames()) {
        const PanelSpec& spec = PanelSpecOf(name);
        for (const ReadingSpec& reading : spec.readings) {
            // Either of a reading's two controls is enough; a reading that matches no label would
            // be shown where nothing names it.
            const bool labelled =
                std::any_of(spec.labels.begin(), spec.labels.end(), [&](const FieldLabel& label) {
                    return label.valueControl == reading.fieldControl ||
                           label.valueControl == reading.largeControl;
                });
            EXPECT_TRUE(labelled) << spec.className << " " << reading.command;
        }
    }
    EXPECT_EQ(PanelSpecOf(PanelName::ITUJ83).bar.word, TextId::TovWord);
    EXPECT_EQ(PanelSpecOf(PanelName::VSB).bar.word, TextId::TovWord);
}
