#include "reports/BrantixReports.h"
#include "reports/PdfTestTools.h"
#include "reports/ReportSamples.h"
#include "reports/ReportTestFixture.h"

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
    EXPECT_NE(PdfPageText(PathOf("all.pdf"), 1).find("Date: 17 December 2026 9:5"),
              std::string::npos);
    EXPECT_EQ(DrawnOn(1, PdfDrawing::Kind::Line).size(), 2u + 9u + 10u);

    ASSERT_EQ(m_report.WriteShownMeasurementPdf("block.dl", PathOf("shown.pdf")), 0);
    const std::string shown = PdfBoxes(PathOf("shown.pdf"));
    EXPECT_NEAR(BoxesOf(shown, "T210").at(0).baseline, 842 - 165, 2);
    EXPECT_NEAR(BoxesOf(shown, "CH21").at(0).baseline, 842 - 180, 2);
    EXPECT_EQ(PdfPageText(PathOf("shown.pdf"), 1).find("Serial"), std::string::npos);
    EXPECT_NE(PdfPageText(PathOf("shown.pdf"), 1).find("T565 block.dl"), std::string::npos);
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

TEST_F(BrantixPdfTest, TextsAreDrawnInTheFontsEncoding) {
    EXPECT_EQ(ToIso8859_3("\u00E9\u00F1\u0127"), "\xE9\xF1\xB1");
    // Characters the encoding lacks become "?", never another letter.
    EXPECT_EQ(ToIso8859_3("\u00A1\u00BF\u20AC"), "???");

    DlFile file = UniformDataloggerFile(1, {MK_LEVEL}, 1);
    file.testPoints[0].nameBytes = "Se\xF1or\xA1";
    Load(file);
    ASSERT_EQ(m_report.WriteAllMeasurementPdf("block.dl", PathOf("all.pdf")), 0);
    const std::string text = PdfPageText(PathOf("all.pdf"), 1);
    EXPECT_NE(text.find("Se\u00F1or?"), std::string::npos) << text;
    EXPECT_EQ(text.find("\u0126"), std::string::npos);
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
