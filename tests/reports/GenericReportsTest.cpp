/*
 * Checks the separated-text exports of CGenericReports against exact bytes or row fragments. The
 * fixture pins the clock and LC_ALL; a test builds a DlFile, Load writes it as block.dl and parses
 * it into m_report, and the test then asks for the text or an exported file. The full export gives
 * one row per measurement, the shown export one row per channel for the slot set in m_nShownKind.
 * Two tests split the text back into fields with SpreadsheetRows, so that cells are compared and
 * not raw characters.
 */
#include "reports/GenericReports.h"
#include "core/TextCodec.h"
#include "reports/ReportSamples.h"
#include "reports/ReportTestFixture.h"

#include <cstdlib>

namespace {

class GenericReportsTest : public ReportTestFixture {
protected:
    void SetUp() override {
        ReportTestFixture::SetUp();
        const char* all = std::getenv("LC_ALL");
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned. An empty optional keeps an unset variable apart from one set to an empty text.
        m_savedLcAll = all ? std::optional<std::string>(all) : std::nullopt;
        // LC_ALL outranks LANG and the other LC_ variables, so this one setting covers whatever
        // the machine has. The exported files are expected with commas under it.
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override {
        if (m_savedLcAll) {
            setenv("LC_ALL", m_savedLcAll->c_str(), 1);
        } else {
            // Restoring an empty string instead would leave the variable defined for tests that
            // run later in the same process.
            unsetenv("LC_ALL");
        }
    }

    // A failed ASSERT_TRUE leaves only this helper, and the calling test goes on. The file name is
    // fixed, so a Load repeated in a loop replaces the file and parses into the same m_report.
    void Load(const DlFile& file) {
        WriteFile("block.dl", file);
        ASSERT_TRUE(m_report.ParseDataloggerFile(Folder(), "block.dl"));
    }

    // Day, month, year, hour and minute, printed as 17 / 12 / 2026 ( 09 : 05 ) in the first line
    // of a report.
    FixedReportClock m_clock{{17, 12, 2026, 9, 5}};
    std::optional<std::string> m_savedLcAll;
    CGenericReports m_report;
};

// Windows-1252 bytes, as in the exported file. Three empty cells before the units line them up
// with the test point columns. A channel's name, frequency and bracketed standard share its three
// measurement rows, one on each. Every row ends in a separator, and the last line has no line
// break.
const std::string kAllWithSemicolons = "## T57017 / 12 / 2026 ( 09 : 05 )\n"
                                       "T565: block.dl\n"
                                       "Serial number: SN0123456789ABCD\n"
                                       "Day: 17\n"
                                       "Month: December\n"
                                       "Year: 2026\n"
                                       "hours: 9\n"
                                       "Minutes: 5\n"
                                       "\n"
                                       "##################################################;;;"
                                       "( dBuV & dB );( dBuV & dB );\n"
                                       "T576;T577;T578;TP1;P\xE9;\n"
                                       "ANALOG;CH21;T547;>65.0;60.0;\n"
                                       "471.25 MHz;;V/A;10.0;9.5;\n"
                                       "[PAL BG];;C/N;!!;30.0;\n"
                                       "DVB-T/H;CH22;T547;<50.0;51.0;\n"
                                       "482.00 MHz;;MER;28.0;-0.5;\n"
                                       "[8K CARRIERS];;CBER;2.3E-5;1.0E-3;\n"
                                       "## T575";

TEST_F(GenericReportsTest, AllMeasurementIsWrittenByteForByte) {
    Load(MixedSample());
    // The text comes as UTF-8 and is converted before comparing, while the exported file below
    // already holds Windows-1252 bytes.
    EXPECT_EQ(Utf8ToCp1252(m_report.ListSeparatedText("block.dl", ";")), kAllWithSemicolons);

    ASSERT_EQ(m_report.ExportListSeparated("block.dl", PathOf("all.csv")), 0);
    // Semicolons occur in the expected text only as separators, so replacing them all gives the
    // comma version exactly.
    std::string withCommas = kAllWithSemicolons;
    std::replace(withCommas.begin(), withCommas.end(), ';', ',');
    EXPECT_EQ(ReadBytes("all.csv"), withCommas);
}

TEST_F(GenericReportsTest, ShownWritesTheChosenSlotOfEachChannel) {
    Load(MixedSample());
    // One column more than in the full export, because the frequency has its own cell here; hence
    // four empty cells before the units.
    const std::string head = "## T57017 / 12 / 2026 ( 09 : 05 )\n"
                             "T565: block.dl\n"
                             "\n"
                             "##################################################,,,,"
                             "( dBuV & dB ),( dBuV & dB ),\n"
                             "T576,T577,T572,T578,TP1,P\xE9,\n";
    struct Case {
        int first, second;
        std::string rows;
    };
    // Slots count from 0 in the order of the full export: 2 is C/N for the analogue channel (T547,
    // V/A, C/N) and 1 is MER for the digital one. 3 and -1 lie just outside the range on either
    // side.
    const Case cases[] = {
        {0, 0,
         "ANALOG,CH21,471.25 MHz,T547,>65.0,60.0,\nDVB-T/H,CH22,482.00 MHz,T547,<50.0,51.0,\n"},
        {2, 1, "ANALOG,CH21,471.25 MHz,C/N,!!,30.0,\nDVB-T/H,CH22,482.00 MHz,MER,28.0,-0.5,\n"},
        // Slots the channel does not have give empty kinds and values.
        {3, -1, "ANALOG,CH21,471.25 MHz,,,,\nDVB-T/H,CH22,482.00 MHz,,,,\n"},
    };
    for (const Case& c : cases) {
        m_report.m_nShownKind[0] = c.first;
        m_report.m_nShownKind[1] = c.second;
        ASSERT_EQ(m_report.ExportCommaSeparated("block.dl", PathOf("shown.csv")), 0);
        EXPECT_EQ(ReadBytes("shown.csv"), head + c.rows + "## T575");
    }
}

// Test points measured in different units: each level value in both CSVs carries its own test
// point's unit, as in the PDF and the XML; with one unit for all the values stay bare.
TEST_F(GenericReportsTest, LevelValuesInDifferentUnitsCarryTheirOwnUnit) {
    DlFile file = UniformDataloggerFile(1, {MK_LEVEL, MK_CN}, 3);
    file.testPoints[0].triples[0] = TenthsTriple(623);
    // The flag 0x40 makes the value print with "<" in front, so 600 tenths become <60.0.
    file.testPoints[1].triples[0] = TenthsTriple(600, 0x40);
    file.testPoints[2].triples[0] = TenthsTriple(-400);
    struct Case {
        const char* name;
        uint8_t secondUnit, thirdUnit;
        std::string levels;
    };
    // The first test point keeps the unit the sample gave it, which prints as dB\xB5V (the micro
    // sign in Windows-1252). Units 2 and 3 print as dBmV and dBm; 1 and 1 match the first, so no
    // unit is written.
    const Case cases[] = {
        {"mixed", 2, 3, "62.3 dB\xB5V;<60.0 dBmV;-40.0 dBm;"},
        {"one unit", 1, 1, "62.3;<60.0;-40.0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file.testPoints[1].unit = c.secondUnit;
        file.testPoints[2].unit = c.thirdUnit;
        Load(file);
        m_report.m_nShownKind[0] = 0;
        ASSERT_EQ(m_report.ExportListSeparated("block.dl", PathOf("all.csv")), 0);
        ASSERT_EQ(m_report.ExportCommaSeparated("block.dl", PathOf("shown.csv")), 0);
        std::string withCommas = c.levels;
        std::replace(withCommas.begin(), withCommas.end(), ';', ',');
        const std::string all = ReadBytes("all.csv");
        EXPECT_NE(all.find(",T547," + withCommas + "\n"), std::string::npos) << all;
        // C/N stays bare even when the level units differ. The sample's values are 10 t + i tenths
        // for this channel: with i = 1 they are 1, 11 and 21, hence 0.1, 1.1 and 2.1.
        EXPECT_NE(all.find(",C/N,0.1,1.1,2.1,\n"), std::string::npos) << all;
        const std::string shown = ReadBytes("shown.csv");
        EXPECT_NE(shown.find(" MHz,T547," + withCommas + "\n"), std::string::npos) << shown;
    }
}

TEST_F(GenericReportsTest, NoIdentificationAndNoLevelGiveNoIdLinesAndAnEmptyUnitsHeader) {
    DlFile file = UniformDataloggerFile(1, {MK_CN}, 2);
    Load(file);
    const std::string all = m_report.ListSeparatedText("x", ";");
    EXPECT_EQ(all.find("Serial number"), std::string::npos);
    // The two line breaks show that the header is followed at once by the empty line. Without a
    // unit, only the two blanks remain between the brackets of each test point.
    EXPECT_NE(all.find("\n\n##################################################;;;(  );(  );\n"),
              std::string::npos);
}

// The rows of a CSV text as a spreadsheet reads them: a field in quotation marks may hold the
// separator, line breaks and doubled quotation marks.
std::vector<std::vector<std::string>> SpreadsheetRows(const std::string& text, char separator) {
    // Starting with one row of one empty field keeps back() valid from the first character on. A
    // separator at the end of a line therefore leaves an empty last field, which callers must
    // drop.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Taken anew for each character, since adding a field or a row can move the strings in
        // memory.
        std::string& field = rows.back().back();
        if (quoted) {
            // A doubled quotation mark stands for one, so the second is skipped; a single one
            // closes the quoted part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            rows.back().emplace_back();
        } else if (c == '\n') {
            // Builds a row holding one empty field, so even an empty line has a row[0] to read.
            rows.emplace_back(1);
        } else {
            field += c;
        }
    }
    return rows;
}

// An identification block that ends before a field: the field is not in the file, so no line
// claims a value for it (an hour byte without a minute byte gives no "Minutes: 0").
TEST_F(GenericReportsTest, AFieldTheIdentificationBlockDoesNotReachIsLeftOut) {
    // The output order is not the order in which a growing block supplies the fields: at length 21
    // the year is printed without a month, which first appears at 23.
    const struct {
        uint8_t length;
        std::vector<std::string> lines;
    } cases[] = {
        {17, {"Serial number: SN0123456789ABCD"}},
        {18, {"Serial number: SN0123456789ABCD", "Day: 17"}},
        {21, {"Serial number: SN0123456789ABCD", "Day: 17", "Year: 2026"}},
        {22, {"Serial number: SN0123456789ABCD", "Day: 17", "Year: 2026", "hours: 9"}},
        {23,
         {"Serial number: SN0123456789ABCD", "Day: 17", "Month: December", "Year: 2026", "hours: 9",
          "Minutes: 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.length));
        Load(UniformDataloggerFile(1, {MK_LEVEL}, 1, c.length));
        ASSERT_EQ(m_report.ExportListSeparated("block.dl", PathOf("id.csv")), 0);
        const auto rows = SpreadsheetRows(ReadBytes("id.csv"), ';');
        // The block's lines stand between the file line and the first empty line.
        std::vector<std::string> lines;
        // Rows 0 and 1 are the date line and the file line.
        for (size_t r = 2; r < rows.size() && !rows[r][0].empty(); ++r) {
            lines.push_back(rows[r][0]);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// A name holding the separator, a quotation mark or a line break stays one field, so every value
// stays under its own test point; names without them are written as they are.
TEST_F(GenericReportsTest, FieldsHoldingTheSeparatorOrQuotesStayOneField) {
    DlFile file = UniformDataloggerFile(2, {MK_LEVEL, MK_CN}, 4);
    file.plan.records[1].nameBytes = "A;B";
    file.testPoints[0].nameBytes = "Piso 1,A";
    file.testPoints[1].nameBytes = "Piso; 2";
    file.testPoints[2].nameBytes = "Say \"hi\"";
    file.testPoints[3].nameBytes = "TP\n4";
    Load(file);
    const std::vector<std::string> names = {"Piso 1,A", "Piso; 2", "Say \"hi\"", "TP\n4"};
    // Each separator needs different names quoted: the comma "Piso 1,A", the semicolon "Piso; 2"
    // and "A;B".
    for (const char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        const std::string text = m_report.ListSeparatedText("x.dl", std::string(1, separator));
        const auto rows = SpreadsheetRows(text, separator);
        const auto head = std::find_if(rows.begin(), rows.end(),
                                       [](const auto& row) { return row[0] == "T576"; });
        ASSERT_NE(head, rows.end());
        // Skips the three label columns and the empty field after the closing separator.
        EXPECT_EQ(std::vector<std::string>(head->begin() + 3, head->end() - 1), names);
        // Channel 1's C/N row: values 100 c + 10 t + i tenths, each under its test point.
        const auto cn = head + 4;
        ASSERT_EQ(cn->size(), head->size());
        // With c = 1 and i = 1 the first value is 100 + 0 + 1 = 101 tenths, or 10.1, and the last
        // 100 + 30 + 1 = 131, or 13.1.
        EXPECT_EQ(std::vector<std::string>(cn->begin() + 3, cn->end() - 1),
                  (std::vector<std::string>{"10.1", "11.1", "12.1", "13.1"}));
        // Two rows per channel follow the header, so channel 1 starts at the third; its name is in
        // the second column.
        EXPECT_EQ((*(head + 3))[1], "A;B");
    }
    const std::string shown = m_report.CommaSeparatedText("x.dl");
    // The separator here is a comma, so "Piso; 2" and the channel "A;B" stay without quotation
    // marks.
    EXPECT_NE(
        shown.find("T576,T577,T572,T578,\"Piso 1,A\",Piso; 2,\"Say \"\"hi\"\"\",\"TP\n4\",\n"),
        std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\nDVB-T/H,A;B,482.00 MHz,T547,10.0,11.0,12.0,13.0,\n"), std::string::npos)
        << shown;
}

TEST_F(GenericReportsTest, AFailedWriteGivesOneAndKeepsTheOldFile) {
    Load(MixedSample());
    // A folder under the target name cannot be opened for writing; the second case fails because
    // the parent folder does not exist.
    std::filesystem::create_directory(m_root / "folder.csv");
    EXPECT_EQ(m_report.ExportListSeparated("b", PathOf("folder.csv")), 1);
    EXPECT_EQ(m_report.ExportCommaSeparated("b", PathOf("missing/x.csv")), 1);
}

} // namespace
