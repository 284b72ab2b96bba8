// The installation certificate read back with pdftotext -bbox, and the orange boxes its writer
// drew: offsets, limits by service and standard, flat names, the satellite bands and the
// completion block that moves with the number of residential rows.
#include "NimboSamples.h"
#include "PdfFit.h"
#include "PdfTestTools.h"
#include "ReportSamples.h"
#include "ReportTestFixture.h"
#include "reports/CertificateInfo.h"
#include "reports/VM3NimboReports.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <tuple>

namespace {

constexpr float kPageHeight = 595;

std::vector<PdfWordBox> PdfWords(const std::string& path) {
    return ReadPdfLayout(path).words;
}

// The word written at x, y (PDF points from the bottom left) is there.
bool HasWordAt(const std::vector<PdfWordBox>& words, const std::string& text, float x, float y) {
    return std::any_of(words.begin(), words.end(), [&](const PdfWordBox& word) {
        return word.text == text && std::abs(word.xMin - x) < 1.5 &&
               std::abs(word.yMax - (kPageHeight - y)) < 3;
    });
}

size_t CountWord(const std::vector<PdfWordBox>& words, const std::string& text) {
    return static_cast<size_t>(std::count_if(
        words.begin(), words.end(), [&](const PdfWordBox& word) { return word.text == text; }));
}

using Mark = std::tuple<int, int, int>; // x, y, width

// The orange boxes: value-sized boxes right of the row labels (every khaki cell there is 20
// high or wider).
std::set<Mark> MarkedBoxes(const std::vector<PdfDrawing>& drawings) {
    std::set<Mark> marks;
    for (const PdfDrawing& d : drawings) {
        if (d.kind == PdfDrawing::Kind::Box && d.x >= 85 && d.y2 == 10 &&
            (d.x2 == 28 || d.x2 == 42)) {
            marks.insert({static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.x2)});
        }
    }
    return marks;
}

class NimboCertificateTest : public ReportTestFixture {
protected:
    void SetUp() override {
        ReportTestFixture::SetUp();
        std::filesystem::create_directories(
            std::filesystem::path(NimboCertificatePath()).parent_path());
        WriteText(NimboCertificatePath(),
                  ConfigText("NimboReport", {{"TerAnalogMin", "600"},
                                             {"TerAnalogMax", "800"},
                                             {"FMPowerMin", "350"},
                                             {"FMPowerMax", "700"},
                                             {"DABPowerMin", "500"},
                                             {"DABPowerMax", "700"},
                                             {"TerDigitalCNMin", "250"},
                                             {"TerDigitalPowerMin", "450"},
                                             {"TerDigitalPowerMax", "700"},
                                             {"SatDigitalCNMin", "100"},
                                             {"SatDigitalPowerMin", "470"},
                                             {"SatDigitalPowerMax", "770"}}));
    }

    // Off Air row 0, Launch row 1, the rest residential; services A1, Mux A, FM, DAB.
    void Prepare(CVM3NimboReports& reports, const DlFile& ter, const DlFile& sat) {
        WriteFile("ter.dl", ter);
        WriteFile("sat.dl", sat);
        ASSERT_TRUE(reports.ParseDataloggerFile(Folder(), "ter.dl"));
        reports.m_TerSet = reports.ParsedSet();
        ASSERT_TRUE(reports.ParseDataloggerFile(Folder(), "sat.dl"));
        reports.m_SatSet = reports.ParsedSet();
        reports.m_strService[0] = "A1";
        reports.m_strService[1] = "Mux A";
        reports.m_strService[2] = "FM";
        reports.m_strService[3] = "DAB";
        reports.m_nFlatCount = static_cast<int>(ter.testPoints.size());
        reports.m_bFlatsFromTerrestrial = 1;
        reports.m_strFlatType[0] = "T561";
        reports.m_strFlatType[1] = "T562";
        for (int r = 2; r < reports.m_nFlatCount; ++r) {
            reports.m_strFlatType[r] = "T560";
        }
        reports.m_nResidentialCount = reports.m_nFlatCount - 2;
        reports.m_nOffAirRow = 0;
        reports.m_nLaunchRow = 1;
        reports.m_strTerOffAirOffset = "2";
        reports.m_strTerLaunchOffset = "2";
        reports.m_strSatOffAirOffset = "0";
        reports.m_strSatLaunchOffset = "0";
        reports.RecordPdfDrawings(true);
    }
};

TEST_F(NimboCertificateTest, ValuesTakeOffsetsAndOutOfLimitValuesStandOnOrangeBoxes) {
    const FixedReportClock clock({5, 3, 2026, 10, 0});
    DlFile ter = NimboTerrestrialFile(4);
    auto set = [&](DlFile& file, size_t t, size_t c, size_t i, DlTriple triple) {
        file.testPoints[t].triples[TripleIndex(file, c, i)] = triple;
    };
    set(ter, 0, 1, 0, TenthsTriple(440));       // Mux A Off Air: 44.0 + 2
    set(ter, 1, 1, 0, TenthsTriple(452, 0x80)); // Mux A Launch: >45.2 + 2
    set(ter, 0, 1, 1, TenthsTriple(200, 0x40)); // Mux A Off Air C/N <20.0
    set(ter, 2, 2, 0, TenthsTriple(300));       // FM at FLAT1: 30.0 below 35.0
    set(ter, 1, 3, 0, TenthsTriple(0, 0xC0));   // DAB Launch: !!
    set(ter, 1, 1, 1, TenthsTriple(250, 0xC0)); // Mux A Launch C/N: !!
    set(ter, 2, 1, 0, TenthsTriple(500, 0xC0)); // Mux A at FLAT1: !!
    set(ter, 3, 0, 0, TenthsTriple(550));       // A1 at FLAT2: below the analogue limit
    DlFile sat = NimboSatelliteFile(4);
    set(sat, 2, 1, 0, TenthsTriple(400)); // second low-band channel at FLAT1
    CVM3NimboReports reports;
    Prepare(reports, ter, sat);
    reports.m_strInfo[0] = "Crystal Hill";
    reports.m_strInfo[9] = "Ann Smith";

    ASSERT_EQ(reports.WriteCertificatePdf(PathOf("cert.pdf")), 0);
    EXPECT_EQ(PdfPageCount(PathOf("cert.pdf")), 1);
    const std::vector<PdfWordBox> words = PdfWords(PathOf("cert.pdf"));

    EXPECT_TRUE(HasWordAt(words, "46.0", 339, 417));
    EXPECT_TRUE(HasWordAt(words, ">47.2", 339, 387));
    EXPECT_TRUE(HasWordAt(words, "<20.0", 339, 407));
    EXPECT_TRUE(HasWordAt(words, "2.3E-5", 339, 397));
    EXPECT_TRUE(HasWordAt(words, "!!", 255, 387));
    EXPECT_TRUE(HasWordAt(words, "!!", 339, 377));
    EXPECT_TRUE(HasWordAt(words, "!!", 339, 347));
    EXPECT_TRUE(HasWordAt(words, "30.0", 227, 347));
    EXPECT_TRUE(HasWordAt(words, "62.0", 87, 417)); // analogue level with the offset
    EXPECT_TRUE(HasWordAt(words, "BBC", 87, 437));
    EXPECT_TRUE(HasWordAt(words, "ONE", 87, 427));
    EXPECT_TRUE(HasWordAt(words, "MUXA", 339, 433));
    EXPECT_TRUE(HasWordAt(words, "Average", 229, 433));
    EXPECT_EQ(CountWord(words, "RADIO") + CountWord(words, "DABX"), 0u);
    EXPECT_TRUE(HasWordAt(words, "482.00", 339, 453));
    EXPECT_TRUE(HasWordAt(words, "471.25", 87, 453)); // analogue: the video frequency
    EXPECT_TRUE(HasWordAt(words, "05", 99, 303));
    EXPECT_TRUE(HasWordAt(words, "Crystal", 31, 507));
    EXPECT_TRUE(HasWordAt(words, "Ann", 255, 303));
    EXPECT_TRUE(HasWordAt(words, "SIGNAL", 400, 528));

    // Flat names once, beside the first column written.
    EXPECT_TRUE(HasWordAt(words, "Flat", 30, 347));
    EXPECT_EQ(CountWord(words, "FLAT1"), 1u);
    EXPECT_EQ(CountWord(words, "FLAT2"), 1u);

    // Four low-band channels of five, the high-band one in its own band.
    EXPECT_TRUE(HasWordAt(words, "S1", 454, 433));
    EXPECT_TRUE(HasWordAt(words, "S4", 580, 433));
    EXPECT_EQ(CountWord(words, "S5"), 0u);
    EXPECT_TRUE(HasWordAt(words, "S6", 636, 433));
    EXPECT_TRUE(HasWordAt(words, "40.0", 496, 347));

    const std::set<Mark> expected = {
        {337, 405, 28}, // Mux A C/N <20.0 tested as 20.0
        {225, 345, 28}, // FM 30.0
        {85, 335, 28},  // A1 55.0
        {491, 345, 42}, // satellite 40.0
        // An invalid reading ("!!") reads as 0, outside every limit: level, C/N, flat.
        {253, 385, 28},
        {337, 375, 28},
        {337, 345, 28},
    };
    EXPECT_EQ(MarkedBoxes(reports.LastPdfDrawings()), expected);
    const auto& drawings = reports.LastPdfDrawings();
    EXPECT_TRUE(std::any_of(drawings.begin(), drawings.end(), [](const PdfDrawing& d) {
        return d.text == "05 - 03 - 2026" && d.x == 99 && d.y == 303;
    }));
}

// Limits whose ranges hold 0 (as dBmV limits would): an invalid reading still stands on a box,
// at a level, a C/N and a flat, on both sides; every other value lies inside.
TEST_F(NimboCertificateTest, AnInvalidReadingIsBoxedWhereTheLimitsHoldZero) {
    WriteText(NimboCertificatePath(), ConfigText("NimboReport", {{"TerAnalogMin", "-100"},
                                                                 {"TerAnalogMax", "800"},
                                                                 {"FMPowerMin", "-100"},
                                                                 {"FMPowerMax", "700"},
                                                                 {"DABPowerMin", "-100"},
                                                                 {"DABPowerMax", "700"},
                                                                 {"TerDigitalCNMin", "-50"},
                                                                 {"TerDigitalPowerMin", "-100"},
                                                                 {"TerDigitalPowerMax", "800"},
                                                                 {"SatDigitalCNMin", "-50"},
                                                                 {"SatDigitalPowerMin", "-100"},
                                                                 {"SatDigitalPowerMax", "800"}}));
    DlFile ter = NimboTerrestrialFile(4);
    DlFile sat = NimboSatelliteFile(4);
    const auto invalid = [](DlFile& file, size_t t, size_t c, size_t i) {
        file.testPoints[t].triples[TripleIndex(file, c, i)] = TenthsTriple(0, 0xC0);
    };
    invalid(ter, 1, 3, 0); // DAB Launch level
    invalid(ter, 0, 1, 1); // Mux A Off Air C/N
    invalid(ter, 2, 0, 0); // A1 at FLAT1
    invalid(sat, 0, 1, 0); // second low-band channel Off Air
    CVM3NimboReports reports;
    Prepare(reports, ter, sat);
    ASSERT_EQ(reports.WriteCertificatePdf(PathOf("cert.pdf")), 0);
    const std::vector<PdfWordBox> words = PdfWords(PathOf("cert.pdf"));
    EXPECT_TRUE(HasWordAt(words, "!!", 255, 387));
    EXPECT_TRUE(HasWordAt(words, "!!", 339, 407));
    EXPECT_TRUE(HasWordAt(words, "!!", 87, 347));
    EXPECT_TRUE(HasWordAt(words, "!!", 496, 417));
    const std::set<Mark> expected = {{253, 385, 28}, {337, 405, 28}, {85, 345, 28}, {491, 415, 42}};
    EXPECT_EQ(MarkedBoxes(reports.LastPdfDrawings()), expected);
}

// Test points measured in dBmV and dBm are judged and printed in dBµV, the unit of the limits
// and of the page's headings: dBµV = dBmV + 60 = dBm + 108.75 (75 ohms), printed to a tenth
// (inside the limits, to the nearest).
TEST_F(NimboCertificateTest, LevelsInDbmvAndDbmAreJudgedAndPrintedInDbuv) {
    DlFile ter = NimboTerrestrialFile(4);
    DlFile sat = NimboSatelliteFile(4);
    const auto level = [](DlFile& file, size_t t, size_t c, int16_t tenths) {
        file.testPoints[t].triples[TripleIndex(file, c, 0)] = TenthsTriple(tenths);
    };
    ter.testPoints[2].unit = 2; // FLAT1 in dBmV
    level(ter, 2, 0, 77);       // A1: 7.7 dBmV = 67.7, inside 60.0 .. 80.0
    level(ter, 2, 1, 500);      // Mux A: 50.0 dBmV = 110.0, above 70.0
    level(ter, 2, 2, -100);     // FM: -10.0 dBmV = 50.0, inside 35.0 .. 70.0
    level(ter, 2, 3, 0);        // DAB: 0.0 dBmV = 60.0, inside 50.0 .. 70.0
    ter.testPoints[3].unit = 3; // FLAT2 in dBm
    level(ter, 3, 0, -420);     // A1: -42.0 dBm = 66.75
    level(ter, 3, 1, -580);     // Mux A: -58.0 dBm = 50.75
    level(ter, 3, 2, -500);     // FM: 58.75
    level(ter, 3, 3, -450);     // DAB: 63.75
    sat.testPoints[1].unit = 3; // satellite Launch in dBm
    for (size_t c = 0; c < sat.channels.size(); ++c) {
        level(sat, 1, c, -400); // -40.0 dBm = 68.75, inside 47.0 .. 77.0
    }
    CVM3NimboReports reports;
    Prepare(reports, ter, sat);
    ASSERT_EQ(reports.WriteCertificatePdf(PathOf("cert.pdf")), 0);
    const std::vector<PdfWordBox> words = PdfWords(PathOf("cert.pdf"));
    const struct {
        const char* text;
        float x, y;
    } printed[] = {{"67.7", 87, 347},  {"110.0", 339, 347}, {"50.0", 227, 347},
                   {"60.0", 255, 347}, {"66.8", 87, 337},   {"50.8", 339, 337},
                   {"58.8", 227, 337}, {"63.8", 255, 337},  {"68.8", 454, 387}};
    for (const auto& p : printed) {
        EXPECT_TRUE(HasWordAt(words, p.text, p.x, p.y)) << p.text;
    }
    // Mux A's 110.0 only: the analogue C/N has no limit.
    const std::set<Mark> expected = {{337, 345, 28}};
    EXPECT_EQ(MarkedBoxes(reports.LastPdfDrawings()), expected);
}

struct Rgb {
    int red = 0, green = 0, blue = 0;
};

// Page 1 rendered by poppler at 144 dpi, read as a picture.
class RenderedPage {
public:
    explicit RenderedPage(const std::string& pdf) {
        const std::string prefix = pdf + ".page";
        RunCommand("pdftoppm -r 144 -f 1 -l 1 -singlefile '" + pdf + "' '" + prefix + "' 2>&1");
        std::ifstream in(prefix + ".ppm", std::ios::binary);
        std::string magic;
        int maxValue = 0;
        in >> magic >> m_width >> m_height >> maxValue;
        in.get();
        m_pixels.resize(static_cast<size_t>(m_width) * m_height * 3);
        in.read(reinterpret_cast<char*>(m_pixels.data()),
                static_cast<std::streamsize>(m_pixels.size()));
        if (magic != "P6" || !in) {
            m_pixels.clear();
        }
    }
    // The colour at x, y in PDF points from the bottom left.
    Rgb At(float x, float y) const {
        const int column = static_cast<int>(x * 2);
        const int row = static_cast<int>((kPageHeight - y) * 2);
        if (m_pixels.empty() || column < 0 || row < 0 || column >= m_width || row >= m_height) {
            return {};
        }
        const size_t at = (static_cast<size_t>(row) * m_width + column) * 3;
        return {m_pixels[at], m_pixels[at + 1], m_pixels[at + 2]};
    }
    // Orange, as the boxes under values outside their limits are painted.
    bool OrangeAt(float x, float y) const {
        const Rgb c = At(x, y);
        return c.red > 220 && c.green > 120 && c.green < 190 && c.blue > 70 && c.blue < 140;
    }

private:
    int m_width = 0, m_height = 0;
    std::vector<unsigned char> m_pixels;
};

// Readings at, just inside and just outside each limit, in the three units: the box is judged on
// the exact value in dBµV and the printed figure reads on the same side of the limit (a dBm
// reading falls between tenths). Boxes are read from the rendered page, left of each value.
TEST_F(NimboCertificateTest, ReadingsAtAndAroundEachLimitAreJudgedExactlyInEveryUnit) {
    WriteText(NimboCertificatePath(), ConfigText("NimboReport", {{"TerAnalogMin", "668"},
                                                                 {"TerAnalogMax", "800"},
                                                                 {"FMPowerMin", "0"},
                                                                 {"FMPowerMax", "1000"},
                                                                 {"DABPowerMin", "500"},
                                                                 {"DABPowerMax", "700"},
                                                                 {"TerDigitalCNMin", "250"},
                                                                 {"TerDigitalPowerMin", "450"},
                                                                 {"TerDigitalPowerMax", "700"},
                                                                 {"SatDigitalCNMin", "100"},
                                                                 {"SatDigitalPowerMin", "470"},
                                                                 {"SatDigitalPowerMax", "770"}}));
    struct Reading {
        int16_t tenths;
        const char* printed;
        bool boxed;
    };
    struct Flat {
        uint8_t unit;
        Reading analogue; // limits 66.8 .. 80.0
        Reading fm;       // limits 0.0 .. 100.0
    };
    const Flat flats[] = {
        {1, {667, "66.7", true}, {0, "0.0", false}},
        {1, {668, "66.8", false}, {-1, "-0.1", true}},
        {2, {67, "66.7", true}, {-600, "0.0", false}},
        {2, {68, "66.8", false}, {-601, "-0.1", true}},
        {3, {-420, "66.7", true}, {-1088, "-0.1", true}},  // 66.75 and -0.05
        {3, {-419, "66.9", false}, {-1087, "0.1", false}}, // 66.85 and 0.05
        {3, {-421, "66.6", true}, {-1086, "0.2", false}},  // 66.65 and 0.15
        {1, {800, "80.0", false}, {1000, "100.0", false}},
        {1, {801, "80.1", true}, {1001, "100.1", true}},
        {2, {200, "80.0", false}, {400, "100.0", false}},
        {2, {201, "80.1", true}, {401, "100.1", true}},
        {3, {-288, "80.0", false}, {-88, "100.0", false}}, // 79.95 and 99.95
        {3, {-287, "80.1", true}, {-87, "100.1", true}},   // 80.05 and 100.05
    };
    DlFile ter = NimboTerrestrialFile(2 + std::size(flats));
    const auto set = [&](size_t t, size_t c, size_t i, DlTriple triple) {
        ter.testPoints[t].triples[TripleIndex(ter, c, i)] = triple;
    };
    for (size_t k = 0; k < std::size(flats); ++k) {
        ter.testPoints[k + 2].unit = flats[k].unit;
        set(k + 2, 0, 0, TenthsTriple(flats[k].analogue.tenths));
        set(k + 2, 2, 0, TenthsTriple(flats[k].fm.tenths));
    }
    // Off Air in dBm: -44.0 dBm + 2 = 66.75; Launch 64.8 dBµV + 2 = 66.8. The analogue C/N (30.0)
    // has no limit; Mux A's C/N 24.9 is below 25.0 and 25.0 is not.
    ter.testPoints[0].unit = 3;
    set(0, 0, 0, TenthsTriple(-440));
    set(1, 0, 0, TenthsTriple(648));
    set(0, 1, 0, TenthsTriple(-650)); // Mux A: -65.0 dBm + 2 = 45.75, inside 45.0 .. 70.0
    set(0, 1, 1, TenthsTriple(249));
    set(1, 1, 1, TenthsTriple(250));
    CVM3NimboReports reports;
    Prepare(reports, ter, NimboSatelliteFile(2 + std::size(flats)));
    ASSERT_EQ(reports.WriteCertificatePdf(PathOf("limits.pdf")), 0);
    const std::vector<PdfWordBox> words = PdfWords(PathOf("limits.pdf"));
    const RenderedPage page(PathOf("limits.pdf"));
    ASSERT_TRUE(page.OrangeAt(86, 420)) << "the Off Air analogue level 66.75 is boxed";
    EXPECT_TRUE(HasWordAt(words, "66.7", 87, 417));
    EXPECT_TRUE(HasWordAt(words, "66.8", 87, 387));
    EXPECT_FALSE(page.OrangeAt(86, 390));
    EXPECT_TRUE(HasWordAt(words, "30.0", 87, 407));
    EXPECT_FALSE(page.OrangeAt(86, 410)) << "an analogue C/N has no limit";
    EXPECT_FALSE(page.OrangeAt(86, 380));
    EXPECT_TRUE(HasWordAt(words, "45.8", 339, 417)); // inside: to the nearest tenth
    EXPECT_FALSE(page.OrangeAt(338, 420));
    EXPECT_TRUE(HasWordAt(words, "24.9", 339, 407));
    EXPECT_TRUE(page.OrangeAt(338, 410));
    EXPECT_TRUE(HasWordAt(words, "25.0", 339, 377));
    EXPECT_FALSE(page.OrangeAt(338, 380));
    for (size_t k = 0; k < std::size(flats); ++k) {
        const float y = 347.0f - 10 * static_cast<float>(k);
        const Flat& flat = flats[k];
        SCOPED_TRACE("flat " + std::to_string(k + 1));
        EXPECT_TRUE(HasWordAt(words, flat.analogue.printed, 87, y)) << flat.analogue.printed;
        EXPECT_EQ(page.OrangeAt(86, y + 3), flat.analogue.boxed) << flat.analogue.printed;
        EXPECT_TRUE(HasWordAt(words, flat.fm.printed, 227, y)) << flat.fm.printed;
        EXPECT_EQ(page.OrangeAt(226, y + 3), flat.fm.boxed) << flat.fm.printed;
    }
}

const PdfDrawing* FindText(const std::vector<PdfDrawing>& drawings, const std::string& text) {
    for (const PdfDrawing& d : drawings) {
        if (d.kind == PdfDrawing::Kind::Text && d.text == text) {
            return &d;
        }
    }
    return nullptr;
}

TEST_F(NimboCertificateTest, TheCompletionBlockFollowsTheResidentialRows) {
    for (size_t flats : {1u, 25u}) {
        CVM3NimboReports reports;
        Prepare(reports, NimboTerrestrialFile(flats + 2), NimboSatelliteFile(3));
        ASSERT_EQ(reports.WriteCertificatePdf(PathOf("cert.pdf")), 0);
        const PdfDrawing* completion = FindText(reports.LastPdfDrawings(), "ENGINEERS COMPLETION");
        ASSERT_NE(completion, nullptr);
        EXPECT_EQ(completion->y, 347 - 10.0f * flats) << flats;
        const PdfDrawing* last =
            FindText(reports.LastPdfDrawings(), "Flat : FLAT" + std::to_string(flats));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->y, 347 - 10.0f * (flats - 1));
    }
}

TEST_F(NimboCertificateTest, FlatNamesFollowTheSatelliteRowOrderWhenTheyComeFromThere) {
    CVM3NimboReports reports;
    Prepare(reports, NimboTerrestrialFile(4), NimboSatelliteFile(4));
    reports.m_bFlatsFromTerrestrial = 0;
    reports.m_nSatRowOrder[2] = 3;
    reports.m_nSatRowOrder[3] = 2;
    ASSERT_EQ(reports.WriteCertificatePdf(PathOf("cert.pdf")), 0);
    EXPECT_EQ(FindText(reports.LastPdfDrawings(), "Flat : FLAT2")->y, 347);
    EXPECT_EQ(FindText(reports.LastPdfDrawings(), "Flat : FLAT1")->y, 337);

    // No satellite file: the satellite columns stay empty.
    reports.m_SatSet.Clear();
    reports.m_bFlatsFromTerrestrial = 1;
    ASSERT_EQ(reports.WriteCertificatePdf(PathOf("cert.pdf")), 0);
    EXPECT_EQ(FindText(reports.LastPdfDrawings(), "S1"), nullptr);
    EXPECT_NE(FindText(reports.LastPdfDrawings(), "MUXA"), nullptr);

    EXPECT_NE(reports.WriteCertificatePdf(PathOf("missing/cert.pdf")), 0);
}

// Every text of the certificate inside its cell and the page: the most residential rows, all
// rows of the form filled, both files with their widest values.
// The information rows as the user typed them and the flat names as the instrument wrote them
// print as themselves, Windows-1252 characters beyond Latin-1 included.
TEST_F(NimboCertificateTest, Windows1252CharactersPrintAsThemselves) {
    DlFile ter = NimboTerrestrialFile(4);
    ter.testPoints[2].nameBytes = "1\xBA"
                                  "A"; // 1ºA
    ter.testPoints[3].nameBytes = "2\xAA"
                                  "B\xF1"; // 2ªBñ
    CVM3NimboReports reports;
    Prepare(reports, ter, NimboSatelliteFile(4));
    const std::string typed[] = {"\u00BFQu\u00E9?",    "\u00A1S\u00ED!",     "5\u20AC",
                                 "\u00AB\u0153\u00BB", "\u017D\u2122",       "\u00C7\u00FC\u00DF",
                                 "\u2030\u2020",       "\u201E\u2026\u201C", "\u0160\u0161",
                                 "\u00D1u\u00F1ez",    "\u00C1lvaro"};
    for (size_t i = 0; i < std::size(typed); ++i) {
        reports.m_strInfo[i] = typed[i];
    }
    ASSERT_EQ(reports.WriteCertificatePdf(PathOf("cert.pdf")), 0);
    const std::string text = PdfDocumentText(PathOf("cert.pdf"));
    for (const std::string& word : typed) {
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    }
    EXPECT_NE(text.find("Flat : 1\u00BAA"), std::string::npos) << text;
    EXPECT_NE(text.find("Flat : 2\u00AAB\u00F1"), std::string::npos) << text;
    EXPECT_NE(text.find("SIGNAL LEVELS (dB\u00B5V)"), std::string::npos) << text;
}

TEST_F(NimboCertificateTest, EveryTextFitsItsCellAndThePage) {
    const FixedReportClock clock({28, 12, 2026, 10, 0});
    for (size_t flats : {1u, 25u}) {
        SCOPED_TRACE(flats);
        DlFile ter = NimboTerrestrialFile(flats + 2);
        DlFile sat = NimboSatelliteFile(flats + 2);
        // Flat names longer than their column: drawn smaller, or cut.
        ter.testPoints[2].nameBytes = "Planta 3, puerta B";
        ter.testPoints.back().nameBytes = std::string(220, 'W');
        for (DlFile* file : {&ter, &sat}) {
            for (DlTestPoint& point : file->testPoints) {
                for (size_t c = 0; c < file->channels.size(); ++c) {
                    point.triples[TripleIndex(*file, c, 0)] = TenthsTriple(1205, 0x80);
                }
            }
        }
        CVM3NimboReports reports;
        Prepare(reports, ter, sat);
        const char* const rows[] = {"Crystal Hill Transmitter",
                                    "Crystal Hill 5",
                                    "Crystal Hill Digital",
                                    "Crystal Hill FM",
                                    "Crystal Hill DAB",
                                    "28.2E",
                                    "19.2E",
                                    "J. Smith",
                                    "12 High Street, Newtown",
                                    "Ann Smith",
                                    "Newtown Housing"};
        for (size_t i = 0; i < std::size(rows); ++i) {
            reports.m_strInfo[i] = rows[i];
        }
        ASSERT_EQ(reports.WriteCertificatePdf(PathOf("fit.pdf")), 0);
        EXPECT_EQ(TextFitFaults(PathOf("fit.pdf"), reports.LastPdfDrawings()),
                  std::vector<std::string>{});
    }
}

} // namespace
