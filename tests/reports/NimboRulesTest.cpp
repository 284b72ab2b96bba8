// The installation certificate's rules: cell colours, offsets, flat types, row order, the values
// the certificate prints and the limits of Nimbo_Config.xml.
#include "reports/NimboRules.h"
#include "ReportTestFixture.h"
#include "core/XmlTree.h"
#include "reports/CertificateInfo.h"

#include <climits>
#include <vector>

namespace {

// Checks the certificate rules by feeding them readings as text and comparing the colour, printed
// text or failure that comes back. Limits are whole tenths, so 450 stands for 45.0, while readings
// and offsets stay strings that may carry a ">" or "<" mark or be the invalid "!!". Most tests
// walk a table of cases and name the failing one in the message. The colour tests build their
// limits in memory; the last two read them from XML, first from a file the test writes and then
// from the shipped template.
class NimboRulesTest : public ReportTestFixture {};

// The five level minimums all differ, so a single reading shows which pair of limits was picked:
// 40.0 is 400 tenths, inside FM's 350 to 700 but below DAB's 500 and the plain digital 450.
// Changing a number here can make cases that now differ agree.
NimboLimits SampleLimits() {
    NimboLimits limits;
    limits.terAnalogMin = 600;
    limits.terAnalogMax = 800;
    limits.fmPowerMin = 350;
    limits.fmPowerMax = 700;
    limits.dabPowerMin = 500;
    limits.dabPowerMax = 700;
    limits.terDigitalCnMin = 250;
    limits.terDigitalPowerMin = 450;
    limits.terDigitalPowerMax = 800;
    limits.satDigitalCnMin = 100;
    limits.satDigitalPowerMin = 470;
    limits.satDigitalPowerMax = 770;
    return limits;
}

using C = NimboCellColour;
constexpr auto T = NimboPaneSide::Terrestrial;
constexpr auto S = NimboPaneSide::Satellite;

// One row of the colour table. The standard, measurement and service together choose the limits,
// so a row is only meaningful when read as a whole.
struct ColourCase {
    const char* text;
    NimboPaneSide side;
    const char* standard;
    const char* measurement;
    const char* service;
    C expected;
};

// The message leaves the side out, so two failing rows that differ only in side look the same
// there.
void ExpectColours(const std::vector<ColourCase>& cases, const NimboLimits& limits) {
    for (const ColourCase& c : cases) {
        EXPECT_EQ(NimboCellColourOf(c.text, c.side, c.standard, c.measurement, c.service, limits),
                  c.expected)
            << c.text << " " << c.standard << " " << c.measurement << " " << c.service;
    }
}

// Names match in any letter case ("t546", "ANOLOGIC", "fm"), and a ">" or "<" mark is dropped
// before judging: "<25.0" is 250 tenths and meets the C/N minimum of 250. The service counts on
// the terrestrial side only: 46.9 with "FM" on satellite is held to the satellite minimum of 470,
// although FM's 350 to 700 would admit it.
TEST_F(NimboRulesTest, CellColoursFollowStandardMeasurementAndService) {
    ExpectColours(
        {
            {">45.2", T, "Cofdm", "T546", "", C::InRange},
            {"44.9", T, "Cofdm", "T546", "", C::OutOfRange},
            {"45.0", T, "Cofdm", "t546", "Mux 1", C::InRange},
            {"80.1", T, "Cofdm", "T546", "", C::OutOfRange},
            {"2.3E-5", T, "Cofdm", "T546", "", C::Normal},
            // A level between tenths is judged as it is (a dBm reading in dBµV).
            {"44.95", T, "Cofdm", "T546", "", C::OutOfRange},
            {"45.05", T, "Cofdm", "T546", "", C::InRange},
            {"80.05", T, "Cofdm", "T546", "", C::OutOfRange},
            // An invalid reading is out of every limit.
            {"!!", T, "Cofdm", "T546", "", C::OutOfRange},
            {"T563", T, "Cofdm", "T546", "", C::Normal},
            // A -1.0 cell is never tested (it would be out of every range).
            {"-1.0", T, "Cofdm", "T546", "", C::Normal},
            {"-1.0", T, "Anologic", "T547", "", C::Normal},
            {"40.0", T, "Cofdm", "T546", "FM", C::InRange},
            {"40.0", T, "Cofdm", "T546", "fm", C::InRange},
            {"40.0", T, "Cofdm", "T546", "DAB", C::OutOfRange},
            {"24.9", T, "Cofdm", "C/N", "", C::OutOfRange},
            {"<25.0", T, "Cofdm", "c/n", "", C::InRange},
            {"10.0", T, "Cofdm", "MER", "", C::Normal},
            // Analogue channels: the analogue limits for the level; nothing else has limits, so
            // a C/N is never judged as a level.
            {"59.9", T, "ANOLOGIC", "t547", "", C::OutOfRange},
            {"60.0", T, "Anologic", "T547", "", C::InRange},
            {"46.0", T, "Anologic", "C/N", "", C::Normal},
            {"59.9", T, "ANOLOGIC", "MER", "", C::Normal},
            {"59.9", S, "Anologic", "MER", "", C::Normal},
            {"46.9", S, "Qpsk", "T546", "FM", C::OutOfRange},
            {"47.0", S, "Qpsk", "T546", "", C::InRange},
            {"9.9", S, "DVB-S2", "C/N", "", C::OutOfRange},
            // An empty cell is the number 0.
            {"", T, "Cofdm", "T546", "", C::OutOfRange},
        },
        SampleLimits());
}

// An invalid reading ("!!") is out of range also where the range holds 0: dBmV-style limits, or
// limits missing from the file (they read as 0). Where nothing is tested it stays uncoloured.
TEST_F(NimboRulesTest, AnInvalidReadingIsOutOfEveryRangeThatHoldsZero) {
    NimboLimits aroundZero; // -10.0 .. 20.0, C/N from -5.0
    // Pointers to the members let one loop set the five level minimums alike; a new level limit
    // has to be added to this list and to the one for the maximums.
    for (int* min : {&aroundZero.terAnalogMin, &aroundZero.fmPowerMin, &aroundZero.dabPowerMin,
                     &aroundZero.terDigitalPowerMin, &aroundZero.satDigitalPowerMin}) {
        *min = -100;
    }
    for (int* max : {&aroundZero.terAnalogMax, &aroundZero.fmPowerMax, &aroundZero.dabPowerMax,
                     &aroundZero.terDigitalPowerMax, &aroundZero.satDigitalPowerMax}) {
        *max = 200;
    }
    // C/N has a minimum and no maximum, so these two fields are set apart from the pairs above.
    aroundZero.terDigitalCnMin = aroundZero.satDigitalCnMin = -50;
    // The "0.0" row proves that the range does hold zero, so "!!" beside it cannot have been
    // judged as the number 0.
    ExpectColours({{"!!", T, "Cofdm", "T546", "DAB", C::OutOfRange},
                   {"!!", T, "Cofdm", "T546", "FM", C::OutOfRange},
                   {"!!", T, "Cofdm", "T546", "Mux 1", C::OutOfRange},
                   {"!!", T, "Cofdm", "C/N", "", C::OutOfRange},
                   {"!!", T, "Anologic", "T547", "", C::OutOfRange},
                   {"!!", T, "Anologic", "V/A", "", C::Normal},
                   {"!!", S, "Qpsk", "T546", "", C::OutOfRange},
                   {"!!", S, "DVB-S2", "C/N", "", C::OutOfRange},
                   {"0.0", T, "Cofdm", "T546", "DAB", C::InRange},
                   {"!!", T, "Cofdm", "MER", "", C::Normal},
                   {"!!", S, "Qpsk", "VBER", "", C::Normal}},
                  aroundZero);
    // With all limits at 0 the range shrinks to the single value 0.0, which is still in range
    // because both ends are inclusive.
    ExpectColours({{"!!", T, "Cofdm", "T546", "", C::OutOfRange},
                   {"0.0", T, "Cofdm", "T546", "", C::InRange}},
                  NimboLimits{});
}

TEST_F(NimboRulesTest, OffsetsAreDigitsAndPointsFrom0To30) {
    // An empty optional means the offset is accepted. The characters are checked apart from the
    // range: "-1" is reported for its sign, not for lying below 0.
    const struct {
        const char* text;
        std::optional<TextId> expected;
    } cases[] = {
        {"30", std::nullopt},
        {"0", std::nullopt},
        {"12.5", std::nullopt},
        {"", std::nullopt},
        {"30.1", TextId::NimboOffsetOutOfRange},
        {"99", TextId::NimboOffsetOutOfRange},
        {"-1", TextId::OnlyDigitsAndPoint},
        {"1,5", TextId::OnlyDigitsAndPoint},
        {"2a", TextId::OnlyDigitsAndPoint},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckOffsetText(c.text), c.expected) << c.text;
    }
}

// The order is fixed: off-air rows, launch rows, residential rows, then empty ones. With one
// off-air and one launch row, the residential rows therefore start at index 2, which the case with
// a flat count of 2 relies on.
std::vector<std::string> Types(int residential, int offAir, int launch, int empty = 0) {
    std::vector<std::string> types;
    types.insert(types.end(), offAir, "T561");
    types.insert(types.end(), launch, "T562");
    types.insert(types.end(), residential, "T560");
    types.insert(types.end(), empty, "");
    return types;
}

// Too many residential flats has its own failure, while a missing or doubled type shares the
// general one. The count may also exceed the list: Types(3, 1, 0) makes four entries and is
// checked with 6.
TEST_F(NimboRulesTest, FlatTypesNeedOneOffAirOneLaunchAndOneTo25Residential) {
    const struct {
        std::vector<std::string> types;
        int flatCount;
        std::optional<TextId> failure;
    } cases[] = {
        {Types(25, 1, 1), 27, std::nullopt},
        {Types(1, 1, 1, 3), 6, std::nullopt},
        {Types(26, 1, 1), 28, TextId::NimboTooManyResidential},
        {Types(3, 2, 1), 6, TextId::NimboFlatTypesWrong},
        {Types(3, 1, 0), 6, TextId::NimboFlatTypesWrong},
        {Types(0, 1, 1, 2), 4, TextId::NimboFlatTypesWrong},
        // Residential rows below the flat count only.
        {Types(3, 1, 1), 2, TextId::NimboFlatTypesWrong},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckFlatTypes(c.types, c.flatCount).failure, c.failure) << c.types.size();
    }
    // Rows are reported as zero-based indexes in the order given, so "T561" in last place is row
    // 4. The empty first entry is not counted as residential.
    const FlatTypeCheck check = CheckFlatTypes({"", "T560", "T562", "T560", "T561"}, 5);
    EXPECT_EQ(check.offAirRow, 4);
    EXPECT_EQ(check.launchRow, 2);
    EXPECT_EQ(check.residentialCount, 2);
}

TEST_F(NimboRulesTest, AMovedRowShiftsTheRowsBetween) {
    // The same vector runs through all three moves, so each expectation builds on the one before.
    std::vector<int> order = {0, 1, 2, 3, 4};
    MoveEntry(order, 3, 0);
    EXPECT_EQ(order, (std::vector<int>{3, 0, 1, 2, 4}));
    MoveEntry(order, 0, 3);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // Index 7 lies past the five entries, and such a move leaves the order as it was.
    MoveEntry(order, 2, 7);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// A one-decimal value is judged as it reads ("44.9" is 449, not 448), with the offset added and
// its sign kept.
TEST_F(NimboRulesTest, LevelsTakeTheOffsetAndKeepTheirSign) {
    const struct {
        const char* value;
        const char* offset;
        const char* text;
        int tenths;
    } cases[] = {
        {"44.0", "2", "46.0", 460}, {">45.2", "2", ">47.2", 472}, {"<20.0", "0", "<20.0", 200},
        {"-3.5", "2", "-1.5", -15}, {"44.9", "", "44.9", 449},
    };
    for (const auto& c : cases) {
        // Minimum and maximum are the same number, so only the exact tenth passes. For "-3.5" with
        // offset "2" that is -15; the checks at one tenth more and one less then have to fail.
        const JudgedValue at = JudgeCertificateValue(c.value, c.offset, c.tenths, c.tenths);
        EXPECT_EQ(at.text, c.text) << c.value;
        EXPECT_FALSE(at.outside) << c.value;
        EXPECT_TRUE(JudgeCertificateValue(c.value, c.offset, c.tenths + 1, c.tenths + 1).outside)
            << c.value;
        EXPECT_TRUE(JudgeCertificateValue(c.value, c.offset, c.tenths - 1, c.tenths - 1).outside)
            << c.value;
    }
    // An empty place has nothing to judge; an invalid reading is out of every range.
    EXPECT_EQ(JudgeCertificateValue("", "2", 0, 0).text, "");
    // The offset is not applied to an empty place: 0 plus 2 would be 20 tenths, outside 0 to 0.
    // This differs from the cell colours, where an empty cell counts as 0.
    EXPECT_FALSE(JudgeCertificateValue("", "2", 0, 0).outside);
    // The widest possible range is used so that no number could fall outside it; only the invalid
    // mark itself can give this result.
    EXPECT_EQ(JudgeCertificateValue("!!", "2", INT_MIN, INT_MAX).text, "!!");
    EXPECT_TRUE(JudgeCertificateValue("!!", "2", INT_MIN, INT_MAX).outside);
}

// A value between two tenths (a dBm reading in dBµV, an offset with hundredths) is judged as it
// is, and printed to a tenth on the side its box says: away from a range it left, to the nearest
// (halves up) inside.
TEST_F(NimboRulesTest, AValueBetweenTenthsIsJudgedExactlyAndPrintedOnItsSide) {
    // "66.75" is 667.5 tenths. Against a minimum of 668 it is outside and printed downwards as
    // 66.7; against 667 it is inside and the half goes up to 66.8. "-0.05" inside its range rounds
    // up to zero and prints without a minus sign.
    const struct {
        const char* value;
        const char* offset;
        int min, max;
        const char* text;
        bool outside;
    } cases[] = {
        {"66.75", "", 668, 800, "66.7", true},     {"66.75", "", 667, 800, "66.8", false},
        {"66.85", "", 668, 800, "66.9", false},    {"66.8", "", 668, 800, "66.8", false},
        {"80.05", "", 600, 800, "80.1", true},     {"79.95", "", 600, 800, "80.0", false},
        {"-0.05", "", 0, 800, "-0.1", true},       {"0.05", "", 0, 800, "0.1", false},
        {"-0.05", "", -100, 800, "0.0", false},    {"<66.75", "", 668, 800, "<66.7", true},
        {"64.75", "2", 668, 800, "66.7", true},    {"66.7", "0.05", 668, 800, "66.7", true},
        {"66.7", "0.15", 668, 800, "66.9", false},
    };
    for (const auto& c : cases) {
        const JudgedValue judged = JudgeCertificateValue(c.value, c.offset, c.min, c.max);
        EXPECT_EQ(judged.text, c.text) << c.value << " + " << c.offset;
        EXPECT_EQ(judged.outside, c.outside) << c.value << " + " << c.offset;
    }
    // Whatever the value and limits, the printed figure read again is judged the same way.
    for (int hundredths = -300; hundredths <= 300; ++hundredths) {
        // The sweep covers -3.00 to 3.00 in hundredths, so it meets values on, just inside and
        // just outside the ends of the three ranges.
        const std::string value = std::to_string(hundredths / 100.0);
        for (const auto& [min, max] : {std::pair{0, 10}, std::pair{-15, -5}, std::pair{-20, 20}}) {
            const JudgedValue judged = JudgeCertificateValue(value, "", min, max);
            // Plain rounding would fail here: 1.04 is above the maximum of 10 tenths, yet rounded
            // to 1.0 it would read as inside. Printing it as 1.1 keeps the figure and its verdict
            // in agreement.
            EXPECT_EQ(JudgeCertificateValue(judged.text, "", min, max).outside, judged.outside)
                << value << " printed " << judged.text << " in " << min << " .. " << max;
        }
    }
}

TEST_F(NimboRulesTest, LimitsAreReadInTenthsAndMissingOnesAreZero) {
    std::filesystem::create_directories(
        std::filesystem::path(NimboCertificatePath()).parent_path());
    // This read has to come before WriteText, since it covers the case where the file does not
    // exist yet.
    EXPECT_EQ(ReadNimboLimits().terDigitalPowerMin, 0);
    // Only three limits are written, beside an element that is no limit, so the last expectation
    // below can show that an absent one reads as 0.
    WriteText(NimboCertificatePath(), ConfigText("NimboReport", {{"EngrName", "Ann"},
                                                                 {"TerDigitalPowerMin", "450"},
                                                                 {"FMPowerMin", "350"},
                                                                 {"SatDigitalPowerMax", "770"}}));
    const NimboLimits limits = ReadNimboLimits();
    EXPECT_EQ(limits.terDigitalPowerMin, 450);
    EXPECT_EQ(limits.fmPowerMin, 350);
    EXPECT_EQ(limits.satDigitalPowerMax, 770);
    EXPECT_EQ(limits.terAnalogMax, 0);
}

TEST_F(NimboRulesTest, TheShippedFileHasTwelveLimitsAndElevenEmptyRows) {
    const std::string path = VELMORA3_SOURCE_DIR "/data/template/ConfigFiles/Nimbo_Config.xml";
    const std::string bytes = ReadText(path);
    // Ends the test here if the template could not be read or is nearly empty, as the later checks
    // would only repeat that failure.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF"); // marked, so "ó" is read as UTF-8
    const XmlReadResult read = ReadXmlFile(path, "NimboReport");
    ASSERT_EQ(read.code, kXmlNoError);
    // The node that was read may be the report element itself or its parent, so both shapes are
    // accepted.
    const XmlTreeNode root = XmlNamesEqual(read.node.Name(), "NimboReport")
                                 ? read.node
                                 : XmlTreeNode::ChildByName(read.node, "NimboReport");
    ASSERT_FALSE(root.IsEmpty());
    for (const std::string& element : NimboLimitElements()) {
        const std::string text = XmlTreeNode::ChildByName(root, element).Text();
        EXPECT_FALSE(text.empty()) << element;
        // An empty text would pass this search too, which is why emptiness is checked separately.
        // Digits alone mean whole tenths, with no sign or decimal point.
        EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << element;
    }
    const NimboLimits limits = ReadNimboLimits(path);
    EXPECT_EQ(limits.terDigitalPowerMin, 450);
    EXPECT_EQ(limits.terDigitalPowerMax, 700);
    EXPECT_EQ(limits.fmPowerMin, 350);
    EXPECT_EQ(limits.terDigitalCnMin, 250);
    EXPECT_LT(limits.terAnalogMin, limits.terAnalogMax);
    EXPECT_LT(limits.dabPowerMin, limits.dabPowerMax);
    EXPECT_LT(limits.satDigitalPowerMin, limits.satDigitalPowerMax);
    const CertificateLoad rows = LoadCertificateRows(path, 11);
    ASSERT_TRUE(rows.ok);
    EXPECT_EQ(rows.rows, std::vector<std::string>(11));
    // The rows above compare texts only; this makes sure that each of the eleven elements is
    // really present in the file, even though it holds nothing.
    for (const std::string& element : CertificateElements(11)) {
        EXPECT_FALSE(XmlTreeNode::ChildByName(root, element).IsEmpty()) << element;
    }
}

} // namespace
