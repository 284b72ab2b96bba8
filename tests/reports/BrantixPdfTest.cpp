#include "core/Folders.h"
#include "core/TextIds.h"
#include "reports/BrantixReports.h"
#include "reports/PdfFit.h"
#include "reports/PdfTestTools.h"
#include "reports/ReportSamples.h"
#include "reports/ReportTestFixture.h"

#include <algorithm>
#include <sstream>

namespace {

struct WordBox {
    int page = 0;
    double x = 0, baseline = 0; // PDF points, origin at the bottom left
};

double AttributeOf(const std::string& line, const std::string& name) {
    const size_t at = line.find(name + "=\"");
    return at == std::string::npos ? -1 : std::stod(line.substr(at + name.size() + 2));
}

// Every box of the word, in page order. Baselines are taken from the box's lower edge.
std::vector<WordBox> BoxesOf(const std::string& boxes, const std::string& word) {
    std::vector<WordBox> found;
    int page = 0;
    std::istringstream lines(boxes);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<page ") != std::string::npos) {
            ++page;
        } else if (line.find(">" + word + "</word>") != std::string::npos) {
            found.push_back({page, AttributeOf(line, "xMin"), 842 - AttributeOf(line, "yMax")});
        }
    }
    return found;
}

class BrantixPdfTest : public ReportTestFixture {
protected:
    void Load(const DlFile& file) {
        WriteFile("block.dl", file);
        ASSERT_TRUE(m_report.Load(Folder(), "block.dl"));
    }
    // Writes the All or the Shown PDF of the loaded block, every text of it fitting its cell.
    std::string WritePdfWhoseTextsFit(bool all) {
        const std::string path = PathOf(all ? "all.pdf" : "shown.pdf");
        m_report.RecordPdfDrawings(true);
        EXPECT_EQ(all ? m_report.WriteAllMeasurementPdf("block.dl", path)
                      : m_report.WriteShownMeasurementPdf("block.dl", path),
                  0);
        EXPECT_EQ(TextFitFaults(path, m_report.LastPdfDrawings()), std::vector<std::string>{})
            << path;
        return path;
    }
    std::vector<PdfDrawing> DrawnOn(int page, PdfDrawing::Kind kind) const {
        std::vector<PdfDrawing> drawn;
        for (const PdfDrawing& drawing : m_report.LastPdfDrawings()) {
            if (drawing.page == page && drawing.kind == kind) {
                drawn.push_back(drawing);
            }
        }
        return drawn;
    }

    FixedReportClock m_clock{{17, 12, 2026, 9, 5}};
    CBrantixReports m_report;
};

TEST_F(BrantixPdfTest, RowsAndTestPointsAreSplitIntoPagesInOrder) {
    Load(UniformDataloggerFile(41, {MK_LEVEL}, 5));
    const std::string path = PathOf("all.pdf");
    ASSERT_EQ(m_report.WriteAllMeasurementPdf("block.dl", path), 0);
    const std::string info = PdfInfo(path);
    EXPECT_EQ(PdfPageCount(path), 4);
    EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;

    const std::string boxes = PdfBoxes(path);
    // Test points 1-4 with rows 1-40, then row 41; then test point 5 the same way.
    const std::vector<WordBox> tp1 = BoxesOf(boxes, "TP1");
    const std::vector<WordBox> tp5 = BoxesOf(boxes, "TP5");
    ASSERT_EQ(tp1.size(), 2u);
    EXPECT_EQ(tp1[0].page, 1);
    EXPECT_EQ(tp1[1].page, 2);
    ASSERT_EQ(tp5.size(), 2u);
    EXPECT_EQ(tp5[0].page, 3);
    EXPECT_NEAR(tp5[0].x, 263, 2);
    EXPECT_NEAR(tp5[0].baseline, 842 - 165, 2);
    const std::vector<WordBox> first = BoxesOf(boxes, "CH21");
    const std::vector<WordBox> last = BoxesOf(boxes, "CH61");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].page, 1);
    EXPECT_EQ(first[1].page, 3);
    EXPECT_NEAR(first[0].baseline, 842 - 15 * 12, 2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].page, 2);
    EXPECT_EQ(last[1].page, 4);
    EXPECT_NEAR(last[0].baseline, 842 - 15 * 12, 2);
    EXPECT_NE(PdfPageText(path, 1).find("T570"), std::string::npos);
    EXPECT_NE(PdfPageText(path, 2).find("T571"), std::string::npos);
}

TEST_F(BrantixPdfTest, AnIdentificationBlockMovesHeadsAndRowsDownIntheAllPdfOnly) {
    Load(UniformDataloggerFile(2, {MK_LEVEL}, 1, 23));
    m_report.RecordPdfDrawings(true);
    ASSERT_EQ(m_report.WriteAllMeasurementPdf("block.dl", PathOf("all.pdf")), 0);
    const std::string boxes = PdfBoxes(PathOf("all.pdf"));
    EXPECT_NEAR(BoxesOf(boxes, "T210").at(0).baseline, 842 - 195, 2);
    EXPECT_NEAR(BoxesOf(boxes, "CH21").at(0).baseline, 842 - 180 - 30, 2);
    EXPECT_NE(PdfPageText(PathOf("all.pdf"), 1).find("Serial number: SN0123456789ABCD"),
              std::string::npos);
    EXPECT_NE(PdfPageText(PathOf("all.pdf"), 1).find("Date: 17 December 2026 09:05"),
              std::string::npos);
    EXPECT_EQ(DrawnOn(1, PdfDrawing::Kind::Line).size(), 2u + 9u + 10u);

    ASSERT_EQ(m_report.WriteShownMeasurementPdf("block.dl", PathOf("shown.pdf")), 0);
    const std::string shown = PdfBoxes(PathOf("shown.pdf"));
    EXPECT_NEAR(BoxesOf(shown, "T210").at(0).baseline, 842 - 165, 2);
    EXPECT_NEAR(BoxesOf(shown, "CH21").at(0).baseline, 842 - 180, 2);
    EXPECT_EQ(PdfPageText(PathOf("shown.pdf"), 1).find("Serial"), std::string::npos);
    EXPECT_NE(PdfPageText(PathOf("shown.pdf"), 1).find("T565 block.dl"), std::string::npos);
}

// Times read hh:mm, and an hour or minute of 0 is a time like any other: in the recording date
// and in the title's date of the report. A time no clock shows is not printed as one.
TEST_F(BrantixPdfTest, TimesKeepTheirZeros) {
    const struct {
        uint8_t hour, minute;
        const char* recorded;
    } cases[] = {{11, 5, "Date: 17 December 2026 11:05\n"},
                 {0, 0, "Date: 17 December 2026 00:00\n"},
                 {9, 30, "Date: 17 December 2026 09:30\n"},
                 {23, 59, "Date: 17 December 2026 23:59\n"},
                 // No clock shows these: the date stands alone.
                 {99, 99, "Date: 17 December 2026\n"},
                 {24, 0, "Date: 17 December 2026\n"},
                 {12, 60, "Date: 17 December 2026\n"}};
    for (const auto& c : cases) {
        DlFile file = UniformDataloggerFile(1, {MK_LEVEL}, 1, 23);
        file.id.hour = c.hour;
        file.id.minute = c.minute;
        Load(file);
        ASSERT_EQ(m_report.WriteAllMeasurementPdf("block.dl", PathOf("all.pdf")), 0);
        const std::string text = PdfPageText(PathOf("all.pdf"), 1);
        EXPECT_NE(text.find(c.recorded), std::string::npos) << text;
        EXPECT_NE(text.find("17 / 12 / 2026 ( 09 : 05 )"), std::string::npos) << text;
    }
}

TEST_F(BrantixPdfTest, ShownPagesHoldFiveChannels) {
    Load(UniformDataloggerFile(12, {MK_LEVEL, MK_CN}, 2));
    m_report.m_nShownKind.fill(1);
    m_report.RecordPdfDrawings(true);
    ASSERT_EQ(m_report.WriteShownMeasurementPdf("block.dl", PathOf("shown.pdf")), 0);
    EXPECT_EQ(PdfPageCount(PathOf("shown.pdf")), 3);
    for (auto [page, rows] : {std::pair{1, 5}, {2, 5}, {3, 2}}) {
        size_t kindCells = 0;
        for (const PdfDrawing& text : DrawnOn(page, PdfDrawing::Kind::Text)) {
            kindCells += text.text == "C/N" ? 1 : 0;
        }
        EXPECT_EQ(kindCells, static_cast<size_t>(rows)) << page;
    }
}

TEST_F(BrantixPdfTest, GridOfOneRowWithoutIdentification) {
    Load(UniformDataloggerFile(1, {MK_LEVEL}, 1));
    m_report.RecordPdfDrawings(true);
    ASSERT_EQ(m_report.WriteAllMeasurementPdf("block.dl", PathOf("all.pdf")), 0);
    std::vector<float> horizontals;
    std::vector<PdfDrawing> verticals;
    for (const PdfDrawing& line : DrawnOn(1, PdfDrawing::Kind::Line)) {
        EXPECT_FLOAT_EQ(line.size, 0.5f);
        if (line.y == line.y2) {
            EXPECT_EQ(line.x, 40);
            EXPECT_EQ(line.x2, 500);
            horizontals.push_back(line.y);
        } else {
            verticals.push_back(line);
        }
    }
    EXPECT_EQ(horizontals, (std::vector<float>{762, 747, 732, 717, 702, 687, 672, 657}));
    ASSERT_EQ(verticals.size(), 10u);
    EXPECT_EQ(verticals.front().y, 762);
    EXPECT_EQ(verticals[1].y, 842 - 155);
    EXPECT_EQ(verticals.back().y, 762);
    EXPECT_EQ(verticals.back().y2, 842 - 15 * 7 - 80);
}

// The UTF-8 form of Latin-1 code points first..last, written out by hand (0xAD, the soft
// hyphen, which readers drop, becomes "x").
std::string Latin1Run(int first, int last) {
    std::string text;
    for (int point = first; point <= last; ++point) {
        if (point == 0xAD) {
            text += 'x';
            continue;
        }
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
    return text;
}

// Every printable character of Windows-1252 prints as itself: the test points' names as the
// instrument's bytes, the certificate rows and the block name as the user typed them.
TEST_F(BrantixPdfTest, EveryWindows1252CharacterPrintsAsItself) {
    DlFile file = UniformDataloggerFile(1, {MK_LEVEL}, 3);
    file.testPoints[0].nameBytes = "1\xBA"
                                   "A"; // 1ºA
    file.testPoints[1].nameBytes = "2\xAA"
                                   "B";            // 2ªB
    file.testPoints[2].nameBytes = "\xA1\xBF\xF1"; // ¡¿ñ
    Load(file);
    const std::string windowsUpper =
        "\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D"
        "\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E"
        "\u0178";
    m_report.m_strCertificate = {"\u00BFQui\u00E9n? \u00A15 \u20AC!", Latin1Run(0xA1, 0xCF),
                                 Latin1Run(0xD0, 0xFF)};
    ASSERT_EQ(m_report.WriteAllMeasurementPdf(windowsUpper, PathOf("all.pdf")), 0);
    const std::string text = PdfPageText(PathOf("all.pdf"), 1);
    for (const std::string& part :
         {std::string("1\u00BAA"), std::string("2\u00AAB"), std::string("\u00A1\u00BF\u00F1"),
          std::string("\u00BFQui\u00E9n? \u00A15 \u20AC!"), Latin1Run(0xA1, 0xCF),
          Latin1Run(0xD0, 0xFF), windowsUpper}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    EXPECT_EQ(text.find('?'), text.find("? \u00A15")) << "only the typed question mark";
    // What Windows-1252 cannot hold becomes "?", never another letter.
    EXPECT_EQ(ToWinAnsi("\u0127\u4E2D"), "??");
}

// The column heads of the generic PDF end before the grid line on their right, in the shipped
// English texts ("Frequency" ran into "Type:").
TEST_F(BrantixPdfTest, TheColumnHeadsFitTheirColumnsInEnglish) {
    g_strProgramFolder = std::string(VELMORA3_SOURCE_DIR) + "/data/program";
    LoadLanguageTexts(*g_pEquipmentInfo, "English");
    ASSERT_EQ(LanguageText(TextId::ReportFrequency), "Frequency");
    for (const uint8_t idLength : {uint8_t{0}, uint8_t{23}}) {
        SCOPED_TRACE(idLength);
        Load(UniformDataloggerFile(3, {MK_LEVEL, MK_MARGIN, MK_OFFSET, MK_CBER}, 6, idLength));
        m_report.m_strCertificate = {"Hotel Miramar", "Calle Mayor 1", "Sin observaciones"};
        for (const bool all : {true, false})
            WritePdfWhoseTextsFit(all);
    }
}

// Every cell ends before the grid line on its right (read with pdftotext -bbox): a channel name of
// eight wide letters is drawn smaller and whole; a test point's name too long for its column is
// cut and ends in "\u2026".
TEST_F(BrantixPdfTest, LongNamesFitTheirColumnsOrAreCut) {
    DlFile file = UniformDataloggerFile(2, {MK_LEVEL, MK_MARGIN}, 5, 23);
    file.plan.records[0].nameBytes = "WWWWWWWW";
    file.plan.records[1].nameBytes = "\xC6\xC6\x8C\x8C%%@@"; // ÆÆŒŒ%%@@
    file.testPoints[0].nameBytes = "Planta baja, portal izquierdo";
    file.testPoints[1].nameBytes = "MMMMMMMMMMMM";
    file.testPoints[3].nameBytes = std::string(220, 'W');
    file.testPoints[4].nameBytes = "Azotea";
    Load(file);
    for (const bool all : {true, false}) {
        const PdfLayoutRead read = ReadPdfLayout(WritePdfWhoseTextsFit(all));
        const auto word = [&read](const std::string& text) {
            return std::find_if(read.words.begin(), read.words.end(),
                                [&text](const PdfWordBox& w) { return w.text == text; });
        };
        ASSERT_NE(word("WWWWWWWW"), read.words.end());
        EXPECT_LE(word("WWWWWWWW")->xMax, 80);
        ASSERT_NE(word("\u00C6\u00C6\u0152\u0152%%@@"), read.words.end());
        EXPECT_NE(word("Azotea"), read.words.end());
        const auto cut = std::find_if(read.words.begin(), read.words.end(), [](auto& w) {
            return w.text.rfind("WWW", 0) == 0 && w.text.find("\u2026") != std::string::npos;
        });
        ASSERT_NE(cut, read.words.end());
        EXPECT_GE(cut->xMin, 440);
        EXPECT_LE(cut->xMax, 500);
    }
}

TEST_F(BrantixPdfTest, AnUnwritableTargetFailsAndKeepsWhatWasThere) {
    Load(UniformDataloggerFile(1, {MK_LEVEL}, 1));
    std::filesystem::create_directory(m_root / "taken.pdf");
    EXPECT_NE(m_report.WriteAllMeasurementPdf("block.dl", PathOf("taken.pdf")), 0);
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "taken.pdf"));
    EXPECT_NE(m_report.WriteShownMeasurementPdf("block.dl", PathOf("no/such/x.pdf")), 0);
    EXPECT_NE(m_report.m_nResult, 0);
}

} // namespace

// A PDF needs a page: a file without test points or without channels writes nothing, and a file
// already there under that name stays as it was.
TEST_F(BrantixPdfTest, AFileWithoutTestPointsOrChannelsWritesNoPdf) {
    const struct {
        const char* name;
        DlFile file;
    } cases[] = {
        {"no test point", UniformDataloggerFile(2, {MK_LEVEL}, 0)},
        {"no channel", UniformDataloggerFile(0, {MK_LEVEL}, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.file);
        WriteBytes("all.pdf", "older");
        EXPECT_EQ(m_report.WriteAllMeasurementPdf("block.dl", PathOf("all.pdf")), kPdfNoPage);
        EXPECT_EQ(m_report.WriteShownMeasurementPdf("block.dl", PathOf("shown.pdf")), kPdfNoPage);
        EXPECT_EQ(ReadBytes("all.pdf"), "older");
        EXPECT_FALSE(std::filesystem::exists(PathOf("shown.pdf")));
    }
}

// Test points measured in different units: no one unit is true of the row, so the Unit column and
// <Units> stay empty and each level value carries its own test point's unit. One unit for all
// keeps the column.
TEST_F(BrantixPdfTest, LevelValuesInDifferentUnitsCarryTheirOwnUnit) {
    DlFile file = UniformDataloggerFile(1, {MK_LEVEL, MK_CN}, 2);
    file.testPoints[0].triples[0] = TenthsTriple(623);
    file.testPoints[1].unit = 3; // dBm
    file.testPoints[1].triples[0] = TenthsTriple(-450);
    struct Case {
        const char* name;
        uint8_t secondUnit;
        std::string unitColumn, first, second;
    };
    const Case cases[] = {
        {"mixed", 3, "", "62.3 dB\u00B5V", "-45.0 dBm"},
        {"one unit", 1, "dB\u00B5V", "62.3", "-45.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file.testPoints[1].unit = c.secondUnit;
        Load(file);
        m_report.RecordPdfDrawings(true);
        ASSERT_EQ(m_report.WriteAllMeasurementPdf("block.dl", PathOf("all.pdf")), 0);
        const std::vector<PdfDrawing> texts = DrawnOn(1, PdfDrawing::Kind::Text);
        const auto at = [&texts](float x, float y) {
            for (const PdfDrawing& d : texts) {
                if (d.x == x && d.y == y) {
                    return d.text;
                }
            }
            return std::string("(nothing)");
        };
        const float levelRow = 842 - 15 * 12;
        EXPECT_EQ(at(223, levelRow), c.unitColumn.empty() ? "" : c.unitColumn);
        EXPECT_EQ(at(263, levelRow), c.first);
        EXPECT_EQ(at(323, levelRow), c.second);
        EXPECT_EQ(at(223, levelRow - 15), "dB"); // C/N keeps its unit

        ASSERT_EQ(m_report.WriteXmlReport("block.dl", PathOf("r.xml")), 0);
        const XmlTreeNode measure = XmlTreeNode::ChildByName(
            XmlTreeNode::ChildByName(
                XmlTreeNode::ChildByName(ReadXmlFile(PathOf("r.xml")).node, "Reports"), "Channels"),
            "Measure");
        EXPECT_EQ(XmlTreeNode::ChildByName(measure, "Units").Text(), c.unitColumn);
        EXPECT_EQ(XmlTreeNode::ChildByName(measure, "TP2").ClearSections().front().content,
                  " " + c.second + " ");
    }
}
