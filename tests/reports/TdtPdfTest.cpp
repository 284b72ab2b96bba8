// The TDT and ICT PDFs with the shipped layout files and scripted observations, read back with
// poppler and through the drawing recorder.
#include "PdfTestTools.h"
#include "RegulatorySamples.h"
#include "ReportTestFixture.h"
#include "reports/TdtReports.h"

#include <algorithm>

namespace {

class TdtPdfTest : public ReportTestFixture {
protected:
    void SetUp() override {
        ReportTestFixture::SetUp();
        CopyShippedConfig();
        m_report.SetObservationSource(&m_observations);
        m_report.RecordPdfDrawings(true);
    }

    void Load(const DlFile& file, const std::vector<BranchChoice>& choices, bool ifTest = false,
              int check = 0) {
        WriteFile("sample.dl", file);
        ASSERT_TRUE(m_report.ParseDataloggerFile(Folder(), "sample.dl"));
        ASSERT_EQ(ValidateGridInput(m_report, choices, ifTest), check);
        m_report.m_bIfTest = ifTest;
        m_report.m_strBroadcastName.assign(m_report.Store().ChannelCount(), "");
    }

    std::vector<PdfDrawing> Texts(int page) const {
        std::vector<PdfDrawing> texts;
        for (const PdfDrawing& d : m_report.LastPdfDrawings()) {
            if (d.page == page && d.kind == PdfDrawing::Kind::Text) {
                texts.push_back(d);
            }
        }
        return texts;
    }
    bool Has(int page, const std::string& text) const {
        const std::vector<PdfDrawing> texts = Texts(page);
        return std::any_of(texts.begin(), texts.end(),
                           [&text](const PdfDrawing& d) { return d.text == text; });
    }
    const PdfDrawing* Find(int page, const std::string& text) const {
        for (const PdfDrawing& d : m_report.LastPdfDrawings()) {
            if (d.page == page && d.kind == PdfDrawing::Kind::Text && d.text == text) {
                return &d;
            }
        }
        return nullptr;
    }
    // Channel names on a page, in drawing order.
    std::vector<std::string> Channels(int page) const {
        std::vector<std::string> names;
        for (const PdfDrawing& d : Texts(page)) {
            const bool name = (d.text[0] == 'A' || d.text[0] == 'D') && d.text.size() <= 3 &&
                              std::isdigit(static_cast<unsigned char>(d.text[1]));
            if (name) {
                names.push_back(d.text);
            }
        }
        return names;
    }
    // Horizontal row lines of a page's grid below the header band.
    int RowLines(int page, float top) const {
        int count = 0;
        for (const PdfDrawing& d : m_report.LastPdfDrawings()) {
            count += d.page == page && d.kind == PdfDrawing::Kind::Line && d.y == d.y2 &&
                             d.x == 40 && d.y <= top
                         ? 1
                         : 0;
        }
        return count;
    }
    int LastPage() const {
        return m_report.LastPdfDrawings().empty() ? 0 : m_report.LastPdfDrawings().back().page;
    }

    CTdtReports m_report;
    ScriptedObservations m_observations;
};

std::vector<std::string> Names(const char* prefix, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) {
        names.push_back(prefix + std::to_string(i));
    }
    return names;
}

TEST_F(TdtPdfTest, AnalogueChannelsComeFirstAndTheLastPageHasTheRemainder) {
    Load(RegulatoryFile(12, 5, 4, 7, 3), StandardChoices(1));
    const std::string path = PathOf("tdt.pdf");
    ASSERT_EQ(
        m_report.WriteTdtTerrestrialPdf(m_report.m_nOutputPoint, m_report.m_nInputPoint, path), 0);
    EXPECT_EQ(PdfPageCount(path), 5); // 3.4A: 2, 3.4B-a: 2, 3.5: 1
    EXPECT_EQ(Channels(1), Names("A", 1, 10));
    std::vector<std::string> second = Names("A", 11, 12);
    const std::vector<std::string> digital = Names("D", 1, 5);
    second.insert(second.end(), digital.begin(), digital.end());
    EXPECT_EQ(Channels(2), second);
    EXPECT_EQ(RowLines(2, 365), 8); // 7 rows
    EXPECT_EQ(RowLines(1, 365), 11);
    EXPECT_EQ(Channels(3), Names("A", 1, 10));
    EXPECT_EQ(m_observations.prompts.size(), 3u);
    EXPECT_EQ(m_observations.prompts[0], "Ahora puede a\u00F1adir anotaciones a la tabla 3.4A "
                                         "(Entrada y salida de amplificadores):");

    const std::string page1 = PdfPageText(path, 1);
    EXPECT_NE(page1.find("ORDEN ITC/1077/2006, de 6 de abril"), std::string::npos);
    EXPECT_NE(page1.find("Tabla 3.4A"), std::string::npos);
    EXPECT_NE(page1.find("Anal\u00F3gica"), std::string::npos);
    EXPECT_NE(page1.find("emisi\u00F3n"), std::string::npos);
    EXPECT_NE(PdfPageText(path, 2).find("(Continuaci\u00F3n)"), std::string::npos);
}

TEST_F(TdtPdfTest, TheAmplifierColumnsShowTheInputAndOutputPointsPassedIn) {
    // The output point comes before the input point in the list, so swapped arguments show.
    std::vector<BranchChoice> choices = StandardChoices(1);
    std::swap(choices[0], choices[1]);
    Load(RegulatoryFile(1, 1, 4), choices);
    ASSERT_EQ(m_report.m_nInputPoint, 1);
    for (int writer = 0; writer < 2; ++writer) {
        const std::string path = PathOf("amp.pdf");
        const int result = writer == 0
                               ? m_report.WriteTdtTerrestrialPdf(m_report.m_nOutputPoint,
                                                                 m_report.m_nInputPoint, path)
                               : m_report.WriteIctTerrestrialPdf(path, m_report.m_nOutputPoint,
                                                                 m_report.m_nInputPoint);
        ASSERT_EQ(result, 0);
        const PdfDrawing* input = Find(1, "61.0 dB\u00B5V"); // level at test point 1
        const PdfDrawing* output = Find(1, "60.0 dB\u00B5V");
        ASSERT_TRUE(input && output) << writer;
        EXPECT_EQ(input->x, 420) << writer;
        EXPECT_EQ(output->x, 510) << writer;
        const PdfDrawing* power = Find(1, "51.1 dB\u00B5V"); // power at test point 1, channel 1
        ASSERT_TRUE(power);
        EXPECT_EQ(power->x, 420);
        EXPECT_TRUE(Has(1, writer == 0 ? "(VHF BIII)" : "VHF BIII"));
    }
}

TEST_F(TdtPdfTest, TwentyFiveDigitalChannelsFillPagesOfTenTenAndFive) {
    Load(RegulatoryFile(0, 25, 4), StandardChoices(1));
    ASSERT_EQ(m_report.WriteTdtTerrestrialPdf(m_report.m_nOutputPoint, m_report.m_nInputPoint,
                                              PathOf("d.pdf")),
              0);
    EXPECT_EQ(PdfPageCount(PathOf("d.pdf")), 9);
    EXPECT_EQ(Channels(1), Names("D", 1, 10));
    EXPECT_EQ(Channels(2), Names("D", 11, 20));
    EXPECT_EQ(Channels(3), Names("D", 21, 25));
    EXPECT_EQ(RowLines(3, 365), 6);
    EXPECT_EQ(RowLines(9, 420), 6); // 3.5, last page: 5 rows
    EXPECT_TRUE(Has(7, "Tabla 3.5"));
    EXPECT_TRUE(Has(9, "(Continuaci\u00F3n)"));
}

TEST_F(TdtPdfTest, FiveBranchesMakeTwoGroupsWithTheObservationOnTheLastPage) {
    Load(RegulatoryFile(12, 5, 12, 7, 3), StandardChoices(5));
    m_observations.Queue(std::nullopt);
    m_observations.Queue(std::string(300, 'x'));
    m_observations.Queue("ber note");
    ASSERT_EQ(m_report.WriteTdtTerrestrialPdf(m_report.m_nOutputPoint, m_report.m_nInputPoint,
                                              PathOf("b.pdf")),
              0);
    // 3.4A: pages 1-2; 3.4B-a: group 1 pages 3-4, group 2 pages 5-6; 3.5: page 7.
    EXPECT_EQ(LastPage(), 7);
    EXPECT_TRUE(Has(3, "Tabla 3.4B-a"));
    for (int page = 4; page <= 6; ++page) {
        EXPECT_FALSE(Has(page, "Tabla 3.4B-a")) << page;
        EXPECT_TRUE(Has(page, "(Continuaci\u00F3n)")) << page;
    }
    EXPECT_TRUE(Has(3, "4"));
    EXPECT_FALSE(Has(5, "4"));
    EXPECT_TRUE(Has(5, "5"));
    for (int page = 1; page <= 5; ++page) {
        EXPECT_FALSE(Has(page, "Observaciones:")) << page;
    }
    // Group 2's last page (7 rows) holds the observation in slices of 135.
    const PdfDrawing* label = Find(6, "Observaciones:");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->y, 346 - 25 * 7);
    EXPECT_TRUE(Find(6, std::string(135, 'x')));
    const PdfDrawing* last = Find(6, std::string(30, 'x'));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->y, label->y - 25 - 26);
    EXPECT_TRUE(Has(7, "ber note"));
    // The branch grid always has the four column pairs.
    int columnLines = 0;
    for (const PdfDrawing& d : m_report.LastPdfDrawings()) {
        columnLines +=
            d.page == 5 && d.kind == PdfDrawing::Kind::Line && d.x == d.x2 && d.y == 375 ? 1 : 0;
    }
    EXPECT_EQ(columnLines, 6);
}

TEST_F(TdtPdfTest, ThirteenBranchesGiveBerGroupsOfTwelveAndOne) {
    Load(RegulatoryFile(0, 3, 28), StandardChoices(13));
    ASSERT_EQ(m_report.WriteTdtTerrestrialPdf(m_report.m_nOutputPoint, m_report.m_nInputPoint,
                                              PathOf("ber.pdf")),
              0);
    // 3.4A: 1 page; 3.4B-a: 4 groups of 1 page; 3.5: 2 groups of 1 page.
    EXPECT_EQ(LastPage(), 7);
    int headings6 = 0, headings7 = 0;
    for (const PdfDrawing& d : m_report.LastPdfDrawings()) {
        if (d.kind == PdfDrawing::Kind::Text && d.y == 430) {
            (d.page == 6 ? headings6 : headings7) += d.page >= 6 ? 1 : 0;
        }
    }
    EXPECT_EQ(headings6, 12);
    EXPECT_EQ(headings7, 1);
    EXPECT_TRUE(Has(7, "13"));
    // The worst point of branch 13 is test point 27: VBER 2.8E-0 on channel 0.
    EXPECT_TRUE(Has(7, "2.8E-0"));
}

TEST_F(TdtPdfTest, SatelliteWithoutDigitalChannelsAsksThenWritesNothing) {
    Load(RegulatoryFile(2, 0, 4, 5), StandardChoices(1));
    EXPECT_EQ(m_report.WriteTdtSatellitePdf(m_report.m_nOutputPoint, m_report.m_nInputPoint,
                                            PathOf("none.pdf")),
              -1);
    EXPECT_EQ(m_observations.prompts.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(PathOf("none.pdf")));

    Load(RegulatoryFile(0, 12, 4, 5), StandardChoices(1));
    ASSERT_EQ(m_report.WriteTdtSatellitePdf(m_report.m_nOutputPoint, m_report.m_nInputPoint,
                                            PathOf("sat.pdf")),
              0);
    EXPECT_EQ(PdfPageCount(PathOf("sat.pdf")), 4);
    EXPECT_TRUE(Has(1, "Tabla 4.2"));
    EXPECT_TRUE(Has(1, "ORDEN ITC/1077/2006, de 6 de abril"));
    EXPECT_TRUE(Has(3, "Tabla 4.3"));
}

TEST_F(TdtPdfTest, IctSatelliteIfTestReplacesTableFourThree) {
    // 3 analogue and 12 digital channels, 5 branches, no amplifier points.
    Load(RegulatoryFile(3, 12, 10, 5), StandardChoices(5, false), true);
    m_observations.Queue(std::string(136, 'y'));
    ASSERT_EQ(m_report.WriteIctSatellitePdf(PathOf("if.pdf"), m_report.m_nOutputPoint,
                                            m_report.m_nInputPoint),
              0);
    EXPECT_EQ(
        m_observations.prompts[0],
        "Ahora puede a\u00F1adir anotaciones a la tabla 3.3B-b (test de FI en sat\u00E9lite):");
    // 3.3B-b: 2 groups of one page with 3 rows; 4.4: 1 group of 2 pages.
    EXPECT_EQ(PdfPageCount(PathOf("if.pdf")), 4);
    EXPECT_TRUE(Has(1, "Tabla 3.3B-b"));
    EXPECT_EQ(Channels(1), std::vector<std::string>{});
    EXPECT_FALSE(Has(1, "ORDEN CTE/1296/2003, de 14 de mayo"));
    EXPECT_TRUE(Has(2, "(Continuaci\u00F3n)"));
    EXPECT_EQ(RowLines(1, 335), 3);
    // REF ICT always from the first test point (900 + channel in tenths).
    EXPECT_EQ(Find(1, "90.1 dB\u00B5V")->x, 150);
    EXPECT_TRUE(Find(2, std::string(135, 'y')));
    EXPECT_TRUE(Find(2, "y"));
    EXPECT_FALSE(Has(1, "Observaciones:"));
    EXPECT_TRUE(Has(3, "Tabla 4.4"));
    EXPECT_EQ(RowLines(4, 420), 3);
    const std::string text = PdfPageText(PathOf("if.pdf"), 1);
    EXPECT_NE(text.find("sat\u00E9lite"), std::string::npos);

    m_report.m_bIfTest = false;
    ASSERT_EQ(ValidateGridInput(m_report, StandardChoices(4), false), 0);
    ASSERT_EQ(m_report.WriteIctSatellitePdf(PathOf("lv.pdf"), m_report.m_nOutputPoint,
                                            m_report.m_nInputPoint),
              0);
    // 4.3: 1 group of 2 pages (12 digital channels), then 4.4: 2 pages.
    EXPECT_EQ(PdfPageCount(PathOf("lv.pdf")), 4);
    EXPECT_TRUE(Has(1, "Tabla 4.3"));
    EXPECT_TRUE(Has(1, "ORDEN CTE/1296/2003, de 14 de mayo"));
    EXPECT_FALSE(Has(1, "Tabla 3.3B-b"));
}

TEST_F(TdtPdfTest, IctTerrestrialWithoutBestPointsHasTheAmplifierTableOnly) {
    // The check refuses this (319) but leaves the amplifier points; the writer must still not
    // read past its points.
    Load(RegulatoryFile(2, 2, 2), StandardChoices(0), false, 319);
    ASSERT_EQ(m_report.WriteIctTerrestrialPdf(PathOf("a.pdf"), m_report.m_nOutputPoint,
                                              m_report.m_nInputPoint),
              0);
    EXPECT_EQ(PdfPageCount(PathOf("a.pdf")), 1);
    EXPECT_TRUE(Has(1, "Tabla 3.3A"));
    EXPECT_TRUE(Has(1, "VHF BIII"));
    EXPECT_TRUE(Has(1, "ORDEN CTE/1296/2003, de 14 de mayo"));
}

TEST_F(TdtPdfTest, ALayoutFileLackingAnElementPrintsNothingThere) {
    const std::filesystem::path config =
        std::filesystem::path(g_strUserFolder) / "ConfigFiles" / "TDT_Config.xml";
    WriteText(config.string(), "<TDTReport><TDTTerTables><TABLETDT34A><TableHeader>"
                               "<TableName>Only a name</TableName></TableHeader>"
                               "</TABLETDT34A></TDTTerTables></TDTReport>");
    Load(RegulatoryFile(1, 1, 4), StandardChoices(1));
    ASSERT_EQ(m_report.WriteTdtTerrestrialPdf(m_report.m_nOutputPoint, m_report.m_nInputPoint,
                                              PathOf("bare.pdf")),
              0);
    EXPECT_TRUE(Has(1, "Only a name"));
    for (const PdfDrawing& d : Texts(1)) {
        EXPECT_FALSE(d.text.empty());
        EXPECT_FALSE(d.x == 100 && d.y == 500) << d.text; // no PageLine1
    }
    EXPECT_TRUE(Has(1, "A1"));
}

} // namespace
