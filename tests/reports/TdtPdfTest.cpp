// The TDT and ICT PDFs with the shipped layout files and scripted observations, read back with
// poppler and through the drawing recorder.
#include "PdfFit.h"
#include "PdfTestTools.h"
#include "RegulatorySamples.h"
#include "ReportTestFixture.h"
#include "reports/TdtReports.h"

#include <algorithm>
#include <cmath>

namespace {

enum class Writer { TdtTerrestrial, TdtSatellite, IctTerrestrial, IctSatellite };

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

    // A writer with the amplifier points of the last check, each in its own argument order.
    int Write(Writer writer, const std::string& path) {
        const int out = m_report.m_nOutputPoint, in = m_report.m_nInputPoint;
        switch (writer) {
        case Writer::TdtTerrestrial:
            return m_report.WriteTdtTerrestrialPdf(out, in, path);
        case Writer::TdtSatellite:
            return m_report.WriteTdtSatellitePdf(out, in, path);
        case Writer::IctTerrestrial:
            return m_report.WriteIctTerrestrialPdf(path, out, in);
        case Writer::IctSatellite:
            return m_report.WriteIctSatellitePdf(path, out, in);
        }
        return -1;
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

TEST_F(TdtPdfTest, TheAmplifierColumnsOfEveryWriterShowTheInputAndOutputPointsPassedIn) {
    // The output point comes before the input point in the list, so swapped arguments show.
    std::vector<BranchChoice> choices = StandardChoices(1);
    std::swap(choices[0], choices[1]);
    struct Case {
        Writer writer;
        uint8_t planKind;
        const char* input; // the value of test point 1, channel 0
        float inputX;
        const char* output; // the value of test point 0, channel 0
        float outputX;
    };
    // Level of the analogue channel on the ground; power of the digital one on the satellite.
    const Case cases[] = {
        {Writer::TdtTerrestrial, 7, "61.0 dB\u00B5V", 420, "60.0 dB\u00B5V", 510},
        {Writer::IctTerrestrial, 7, "61.0 dB\u00B5V", 420, "60.0 dB\u00B5V", 510},
        {Writer::TdtSatellite, 5, "51.0 dB\u00B5V", 120, "50.0 dB\u00B5V", 220},
        {Writer::IctSatellite, 5, "51.0 dB\u00B5V", 120, "50.0 dB\u00B5V", 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.writer));
        Load(c.planKind == 7 ? RegulatoryFile(1, 1, 4) : RegulatoryFile(0, 1, 4, 5), choices);
        ASSERT_EQ(m_report.m_nInputPoint, 1);
        ASSERT_EQ(Write(c.writer, PathOf("amp.pdf")), 0);
        const PdfDrawing* input = Find(1, c.input);
        const PdfDrawing* output = Find(1, c.output);
        ASSERT_TRUE(input && output);
        EXPECT_EQ(input->x, c.inputX);
        EXPECT_EQ(output->x, c.outputX);
        if (c.planKind == 7) {
            const PdfDrawing* power = Find(1, "51.1 dB\u00B5V"); // test point 1, channel 1
            ASSERT_TRUE(power);
            EXPECT_EQ(power->x, 420);
            EXPECT_TRUE(Has(1, c.writer == Writer::TdtTerrestrial ? "(VHF BIII)" : "VHF BIII"));
        }
    }
}

// Test points measured in dBmV and dBm print in dBµV, the unit the tables announce ("Todos los
// niveles en dBµV"): dBµV = dBmV + 60 = dBm + 108.75, to the hundredth that dBm readings carry.
TEST_F(TdtPdfTest, LevelsOfEveryUnitPrintInDbuvInEveryWriter) {
    const DlFile ground = GroundInMixedUnits(4);
    // Satellite: one digital channel (power at 0).
    DlFile sky = RegulatoryFile(0, 1, 4, 5);
    SetLevel(sky, 0, 0, 2, -25);
    SetLevel(sky, 1, 0, 3, -400);
    SetLevel(sky, 3, 0, 3, -1088);
    // IF test without amplifier points: test point 0 is the best point of branch 1 and holds the
    // REF ICT (at 2), test point 1 the worst.
    DlFile ifTest = RegulatoryFile(1, 1, 4, 5);
    SetLevel(ifTest, 0, 0, 3, -1088);
    SetLevel(ifTest, 0, 2, 3, -400);
    SetLevel(ifTest, 1, 0, 2, 91);
    struct Placed {
        int page;
        const char* number;
        float x;
    };
    struct Case {
        const char* name;
        Writer writer;
        const DlFile& file;
        bool ifTest;
        std::vector<Placed> expected;
    };
    const std::vector<Placed> onGround = {{1, "69.1", 420},
                                          {1, "68.75", 510},
                                          {1, "57.5", 420},
                                          {1, "66.75", 510},
                                          {2, "-0.05", 505}};
    const std::vector<Placed> inSky = {{1, "57.5", 120}, {1, "68.75", 220}, {1, "-0.05", 505}};
    const Case cases[] = {
        {"tdt terrestrial", Writer::TdtTerrestrial, ground, false, onGround},
        {"ict terrestrial", Writer::IctTerrestrial, ground, false, onGround},
        {"tdt satellite", Writer::TdtSatellite, sky, false, inSky},
        {"ict satellite", Writer::IctSatellite, sky, false, inSky},
        {"ict satellite if test",
         Writer::IctSatellite,
         ifTest,
         true,
         {{1, "68.75", 150}, {1, "-0.05", 305}, {1, "69.1", 505}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.file, StandardChoices(1, !c.ifTest), c.ifTest);
        ASSERT_EQ(Write(c.writer, PathOf("units.pdf")), 0);
        const std::vector<PdfWordBox> words = ReadPdfLayout(PathOf("units.pdf")).words;
        for (const Placed& p : c.expected) {
            const auto at = std::find_if(words.begin(), words.end(), [&](const PdfWordBox& w) {
                return w.page == p.page && w.text == p.number && std::abs(w.xMin - p.x) < 1.5;
            });
            ASSERT_NE(at, words.end()) << p.number << " at " << p.x;
            // The unit is the word right after it on the same line.
            const auto unit = std::find_if(words.begin(), words.end(), [&](const PdfWordBox& w) {
                return w.page == at->page && std::abs(w.yMax - at->yMax) < 0.5 &&
                       w.xMin > at->xMax && w.xMin < at->xMax + 5;
            });
            ASSERT_NE(unit, words.end()) << p.number;
            EXPECT_EQ(unit->text, "dB\u00B5V") << p.number;
        }
        for (const PdfWordBox& w : words) {
            EXPECT_NE(w.text, "dBmV") << pdf_fit::Where(w);
            EXPECT_NE(w.text, "dBm") << pdf_fit::Where(w);
        }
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

// A PDF needs a page: a report whose tables would have no row is refused before its prompts and
// nothing is written.
TEST_F(TdtPdfTest, AReportWithoutAPageIsRefusedBeforeItsPrompts) {
    const struct {
        const char* name;
        DlFile file;
        Writer writer;
    } cases[] = {
        {"tdt terrestrial, no channel", RegulatoryFile(0, 0, 4), Writer::TdtTerrestrial},
        {"ict terrestrial, no channel", RegulatoryFile(0, 0, 4), Writer::IctTerrestrial},
        {"tdt satellite, analogue only", RegulatoryFile(2, 0, 4, 5), Writer::TdtSatellite},
        {"ict satellite, analogue only", RegulatoryFile(2, 0, 4, 5), Writer::IctSatellite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.file, StandardChoices(1));
        m_observations.prompts.clear();
        EXPECT_EQ(Write(c.writer, PathOf("none.pdf")), kPdfNoPage);
        EXPECT_TRUE(m_observations.prompts.empty());
        EXPECT_FALSE(std::filesystem::exists(PathOf("none.pdf")));
    }
}

// What the user typed (broadcast names, observations) and the instrument's channel names print
// as themselves in every regulatory PDF, Windows-1252 characters beyond Latin-1 included.
TEST_F(TdtPdfTest, Windows1252CharactersPrintAsThemselvesInEveryReport) {
    const std::string typed = "\u00BFQu\u00E9? 1\u00BAA 2\u00AAB \u00A1S\u00ED! 5 \u20AC "
                              "\u00AB\u0153\u00BB \u017D\u2122";
    const struct {
        Writer writer;
        uint8_t planKind;
        bool namesPrinted;
    } cases[] = {
        {Writer::TdtTerrestrial, 7, true},
        {Writer::IctTerrestrial, 7, true},
        {Writer::TdtSatellite, 5, false},
        {Writer::IctSatellite, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.writer));
        DlFile file = RegulatoryFile(1, 2, 4, c.planKind);
        file.plan.records[0].nameBytes = "1\xBA"
                                         "A"; // 1ºA
        file.plan.records[1].nameBytes = "\xA1"
                                         "D\xF1"; // ¡Dñ
        Load(file, StandardChoices(1));
        m_report.m_strBroadcastName.assign(m_report.Store().ChannelCount(), typed);
        for (int table = 0; table < 3; ++table) {
            m_observations.Queue(typed);
        }
        const std::string path = PathOf("chars.pdf");
        ASSERT_EQ(Write(c.writer, path), 0);
        const std::string text = PdfDocumentText(path);
        EXPECT_NE(text.find(typed), std::string::npos) << text;
        if (c.namesPrinted) {
            EXPECT_NE(text.find("1\u00BAA"), std::string::npos) << text;
            EXPECT_NE(text.find("\u00A1D\u00F1"), std::string::npos) << text;
        }
    }
}

TEST_F(TdtPdfTest, SatelliteTablesTakeTheDigitalChannels) {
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

// Every tenths value at its widest (">120.5"), so the value columns are tried at full width.
DlFile WithWidestValues(DlFile file) {
    for (DlTestPoint& point : file.testPoints) {
        size_t at = 0;
        for (const DlChannel& channel : file.channels) {
            for (uint8_t kind : channel.kinds) {
                if (!IsErrorRateKind(kind)) {
                    point.triples[at] = TenthsTriple(1205, 0x80);
                }
                ++at;
            }
        }
    }
    return file;
}

// Headings and cells of every table of the four writers inside their grid cells and the page:
// branch columns filled, observations of several slices, broadcast names, the widest values.
TEST_F(TdtPdfTest, EveryTextFitsItsCellAndThePage) {
    struct Case {
        const char* name;
        DlFile file;
        int branches;
        bool amplifier;
        bool ifTest;
        Writer writer;
        const char* firstTable;
    };
    const Case cases[] = {
        {"tdt terrestrial", WithWidestValues(RegulatoryFile(12, 5, 10, 7, 3)), 4, true, false,
         Writer::TdtTerrestrial, "Tabla 3.4A"},
        {"tdt terrestrial, 12 ber columns", RegulatoryFile(0, 3, 26), 12, true, false,
         Writer::TdtTerrestrial, "Tabla 3.4A"},
        {"ict terrestrial", WithWidestValues(RegulatoryFile(12, 5, 10, 7, 3)), 4, true, false,
         Writer::IctTerrestrial, "Tabla 3.3A"},
        {"ict terrestrial, 12 ber columns", RegulatoryFile(0, 3, 26), 12, true, false,
         Writer::IctTerrestrial, "Tabla 3.3A"},
        {"tdt satellite", WithWidestValues(RegulatoryFile(0, 12, 26, 5)), 12, true, false,
         Writer::TdtSatellite, "Tabla 4.2"},
        {"ict satellite", WithWidestValues(RegulatoryFile(3, 12, 10, 5)), 4, true, false,
         Writer::IctSatellite, "Tabla 4.3"},
        {"ict satellite if test", WithWidestValues(RegulatoryFile(3, 12, 8, 5)), 4, false, true,
         Writer::IctSatellite, "Tabla 3.3B-b"},
    };
    const std::string observation =
        "LA INSTALACI\u00D3N SE HA REVISADO COMPLETA: TOMAS DE USUARIO, DERIVADORES Y REPARTIDORES "
        "COMPROBADOS; LOS NIVELES MEDIDOS EN CADA RAMAL QUEDAN DENTRO DE LOS M\u00C1RGENES "
        "EXIGIDOS "
        "Y NO SE HAN OBSERVADO INTERFERENCIAS NI ECOS EN NINGUNO DE LOS CANALES DISTRIBUIDOS.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.file, StandardChoices(c.branches, c.amplifier), c.ifTest);
        for (size_t ch = 0; ch < m_report.m_strBroadcastName.size(); ++ch) {
            m_report.m_strBroadcastName[ch] = "Emisora " + std::to_string(ch + 1);
        }
        for (int table = 0; table < 3; ++table) {
            m_observations.Queue(observation);
        }
        const std::string path = PathOf("fit.pdf");
        ASSERT_EQ(Write(c.writer, path), 0);
        EXPECT_TRUE(Has(1, c.firstTable));
        const std::vector<std::string> faults = TextFitFaults(path, m_report.LastPdfDrawings());
        EXPECT_EQ(faults, std::vector<std::string>{});
    }
}

// The fit check itself: a heading too long for its column and a header line running off the page
// are both reported.
TEST_F(TdtPdfTest, TheFitCheckReportsAHeadingAcrossALineAndATextOffThePage) {
    const std::filesystem::path config =
        std::filesystem::path(g_strUserFolder) / "ConfigFiles" / "TDT_Config.xml";
    std::string text = ReadText(config.string());
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("<Line1>Canal y banda</Line1>", "<Line1>Canal, banda y frecuencia</Line1>");
    replace("<TableLine1>Entrada y salida de amplificadores</TableLine1>",
            "<TableLine1>" + std::string(120, 'W') + "</TableLine1>");
    WriteText(config.string(), text);
    Load(RegulatoryFile(1, 1, 4), StandardChoices(1));
    ASSERT_EQ(m_report.WriteTdtTerrestrialPdf(m_report.m_nOutputPoint, m_report.m_nInputPoint,
                                              PathOf("bad.pdf")),
              0);
    const std::vector<std::string> faults =
        TextFitFaults(PathOf("bad.pdf"), m_report.LastPdfDrawings());
    auto reported = [&faults](const std::string& part) {
        return std::any_of(faults.begin(), faults.end(), [&part](const std::string& fault) {
            return fault.find(part) != std::string::npos;
        });
    };
    EXPECT_TRUE(reported("crosses the vertical line at x 160")) << ::testing::PrintToString(faults);
    EXPECT_TRUE(reported("leaves the page") || reported("drawn but not on the page"));
    EXPECT_TRUE(reported("dark pixels at the page edge"));
}

} // namespace
