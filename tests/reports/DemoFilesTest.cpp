// The simulated instrument's datalogger files make every report show full tables: each holds
// every kind its reports read, with realistic values, and each report of them is written whole.
#include "PdfFit.h"
#include "PdfTestTools.h"
#include "RegulatorySamples.h"
#include "ReportTestFixture.h"
#include "core/TextCodec.h"
#include "reports/BrantixReports.h"
#include "reports/CertificateInfo.h"
#include "reports/VM3NimboReports.h"
#include "support/DemoDataloggerFiles.h"

#include <map>
#include <regex>

namespace {

class DemoFilesTest : public ReportTestFixture {
protected:
    void SetUp() override {
        ReportTestFixture::SetUp();
        CopyShippedConfig();
        std::filesystem::copy_file(std::filesystem::path(VELMORA3_SOURCE_DIR) /
                                       "data/template/ConfigFiles/Nimbo_Config.xml",
                                   NimboCertificatePath());
        WriteFile("TERLOG1.dl", DemoTerrestrialLog());
        WriteFile("SATLOG1.dl", DemoSatelliteLog());
    }

    // Every slot of the kinds wanted holds a plain reading at every test point; error rates have
    // a real exponent.
    static void ExpectReadings(const DataloggerStore& store, size_t c,
                               const std::vector<int>& kinds) {
        static const std::regex kReading(R"(<?-?[0-9]+\.[0-9](E-[1-9][0-9]?)?)");
        for (int kind : kinds) {
            int slot = -1;
            for (int i = 0; i < store.KindCount(c); ++i) {
                slot = store.Slot(c, i) == kind ? i : slot;
            }
            ASSERT_GE(slot, 0) << store.channels[c].strName << " lacks kind " << kind;
            for (size_t t = 0; t < store.TestPointCount(); ++t) {
                const std::string value = store.Value(c, slot, t);
                EXPECT_TRUE(std::regex_match(value, kReading))
                    << store.channels[c].strName << " kind " << kind << ": " << value;
            }
        }
    }
};

// A value as the reports print it: a number of tenths with its unit, or an error rate.
const std::regex kPrintedValue(R"([<>]?-?[0-9]+\.[0-9](?: dB\xC2\xB5V| dB|E-[1-9][0-9]?))");

size_t CountMatches(const std::string& text, const std::regex& pattern) {
    return static_cast<size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), {}));
}

TEST_F(DemoFilesTest, EachChannelHoldsEveryKindItsReportsRead) {
    CDataLoggerParser terrestrial, satellite;
    ASSERT_TRUE(terrestrial.ParseDataloggerFile(Folder(), "TERLOG1.dl"));
    ASSERT_TRUE(satellite.ParseDataloggerFile(Folder(), "SATLOG1.dl"));
    const DataloggerStore& ter = terrestrial.Store();
    int analogue = 0;
    for (size_t c = 0; c < ter.ChannelCount(); ++c) {
        SCOPED_TRACE(ter.channels[c].strName);
        const std::string& standard = ter.channels[c].strStandard;
        analogue += IsAnalogStandard(standard) ? 1 : 0;
        ExpectReadings(
            ter, c,
            IsAnalogStandard(standard) ? std::vector<int>{MK_LEVEL, MK_VA, MK_CN, MK_REF_ICT}
            : standard.empty()         ? std::vector<int>{MK_POWER, MK_CN}
                               : std::vector<int>{MK_POWER, MK_CN, MK_MER, MK_CBER, MK_VBER});
    }
    // A channel for each of the certificate's columns: A1 .. A5, FM, DAB and six multiplexes.
    EXPECT_EQ(ter.ChannelCount(), 13u);
    EXPECT_EQ(analogue, 5);
    const DataloggerStore& sat = satellite.Store();
    std::map<int, int> bands;
    for (size_t c = 0; c < sat.ChannelCount(); ++c) {
        SCOPED_TRACE(sat.channels[c].strName);
        if (IsAnalogStandard(sat.channels[c].strStandard)) {
            ExpectReadings(sat, c, {MK_LEVEL, MK_REF_ICT});
            continue;
        }
        ++bands[sat.channels[c].byOffsetKind];
        ExpectReadings(sat, c, {MK_POWER, MK_CN, MK_MER, MK_CBER, MK_VBER});
        // Behind the LNB: an intermediate frequency between 950 and 2150 MHz.
        EXPECT_GE(sat.channels[c].fFrequency2, 950000);
        EXPECT_LE(sat.channels[c].fFrequency2, 2150000);
    }
    EXPECT_EQ(bands, (std::map<int, int>{{1, 4}, {3, 4}})); // four in each band
}

// Every regulatory report of both files is written whole: the texts of the PDFs fit, and the
// PDFs and XML protocols show every value their tables name (three branches). TERLOG1: 5 analogue
// channels with 4 values at the amplifier and 4 per branch; 8 other channels with 2 at the
// amplifier and 2 per branch, and 1 per branch for BER but the FM band, which has none.
// SATLOG1: 8 digital channels with 2 at the amplifier, 2 per branch and 1 per branch for BER; its
// IF test: the BER table and 1 analogue carrier with its reference and 2 per branch.
TEST_F(DemoFilesTest, EveryRegulatoryReportOfTheDemoFilesIsWhole) {
    constexpr size_t kTerrestrialValues = 5 * (4 + 3 * 4) + 8 * (2 + 3 * 2) + 7 * 3;
    constexpr size_t kSatelliteValues = 8 * (2 + 3 * 2 + 3 * 1);
    const struct {
        const char* file;
        int reportKind;
        bool ifTest;
        size_t values;
    } cases[] = {
        {"TERLOG1.dl", kTdtReport, false, kTerrestrialValues},
        {"TERLOG1.dl", kIctReport, false, kTerrestrialValues},
        {"TERLOG1.dl", kFenitelTdtReport, false, kTerrestrialValues},
        {"SATLOG1.dl", kTdtReport, false, kSatelliteValues},
        {"SATLOG1.dl", kIctReport, false, kSatelliteValues},
        {"SATLOG1.dl", kIctReport, true, 8 * 3 + 1 + 3 * 2},
        {"SATLOG1.dl", kFenitelIctReport, false, kSatelliteValues},
        {"SATLOG1.dl", kFenitelIctReport, true, 1 + 3 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.reportKind) +
                     (c.ifTest ? " IF test" : ""));
        CTdtReports report;
        ScriptedObservations observations;
        report.SetObservationSource(&observations);
        report.RecordPdfDrawings(true);
        ASSERT_TRUE(report.ParseDataloggerFile(Folder(), c.file));
        ASSERT_EQ(ValidateGridInput(report, StandardChoices(3, !c.ifTest), c.ifTest), 0);
        report.m_bIfTest = c.ifTest;
        report.m_strBroadcastName.assign(report.Store().ChannelCount(), "Emisora");
        ASSERT_EQ(RunRegulatoryWriter(report, c.reportKind, PathOf("out")), 0);
        if (!WritesXml(c.reportKind)) {
            EXPECT_EQ(TextFitFaults(PathOf("out.pdf"), report.LastPdfDrawings()),
                      std::vector<std::string>{});
            const std::string text = PdfDocumentText(PathOf("out.pdf"));
            EXPECT_EQ(CountMatches(text, kPrintedValue), c.values) << text;
            continue;
        }
        const std::string bytes = ReadBytes("out.xml");
        const std::string text = Utf16ToUtf8(BytesToUtf16Le(bytes.substr(2)));
        static const std::regex kValue(R"(<!\[CDATA\[ <?-?[0-9]+\.[0-9](E-[1-9][0-9]?)? \]\]>)");
        EXPECT_EQ(CountMatches(text, kValue), c.values) << text;
    }
}

// The certificate of both files, every service given a channel: each of the 13 terrestrial and 8
// satellite columns shows its frequency, its level, C/N and (multiplexes and satellite) BER at
// Off Air and Launch, and its level at each of the six residential flats.
TEST_F(DemoFilesTest, TheCertificateOfTheDemoFilesFillsItsColumns) {
    CVM3NimboReports reports;
    ASSERT_TRUE(reports.ParseDataloggerFile(Folder(), "TERLOG1.dl"));
    reports.m_TerSet = reports.ParsedSet();
    ASSERT_TRUE(reports.ParseDataloggerFile(Folder(), "SATLOG1.dl"));
    reports.m_SatSet = reports.ParsedSet();
    const std::map<std::string, std::string> services = {
        {"C5", "A1"},     {"E21", "A2"},     {"E23", "A3"},    {"E29", "A4"},    {"E40", "A5"},
        {"FM98", "FM"},   {"DAB12C", "DAB"}, {"C26", "Mux 1"}, {"C34", "Mux 2"}, {"C43", "Mux A"},
        {"C48", "Mux B"}, {"C51", "Mux C"},  {"C59", "Mux D"}};
    for (int c = 0; c < reports.m_TerSet.ChannelCount(); ++c) {
        reports.m_strService[c] = services.at(reports.m_TerSet.Name(c));
    }
    reports.m_nFlatCount = kDemoTestPoints;
    reports.m_bFlatsFromTerrestrial = 1;
    reports.m_strFlatType[0] = LanguageText(TextId::NimboOffAir);
    reports.m_strFlatType[1] = LanguageText(TextId::NimboLaunch);
    for (int r = 2; r < kDemoTestPoints; ++r) {
        reports.m_strFlatType[r] = LanguageText(TextId::NimboResidential);
    }
    reports.m_nResidentialCount = kDemoTestPoints - 2;
    reports.m_nOffAirRow = 0;
    reports.m_nLaunchRow = 1;
    reports.RecordPdfDrawings(true);
    ASSERT_EQ(reports.WriteCertificatePdf(PathOf("cert.pdf")), 0);
    static const std::regex kNumber(R"([<>]?-?[0-9]+\.[0-9]{1,2}(E-[1-9][0-9]?)?)");
    const auto valueAt = [&reports](float x, float y) {
        for (const PdfDrawing& d : reports.LastPdfDrawings()) {
            if (d.kind == PdfDrawing::Kind::Text && d.x == x && d.y == y &&
                std::regex_match(d.text, kNumber)) {
                return true;
            }
        }
        return false;
    };
    const auto expectColumn = [&](float x, bool withBer) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(valueAt(x, 453));
        for (float y : {417.0f, 387.0f}) {
            EXPECT_TRUE(valueAt(x, y) && valueAt(x, y - 10)) << y;
            EXPECT_EQ(valueAt(x, y - 20), withBer) << y;
        }
        for (int k = 0; k < kDemoTestPoints - 2; ++k) {
            EXPECT_TRUE(valueAt(x, 347.0f - 10 * k)) << k;
        }
    };
    for (int j = 0; j < 13; ++j) {
        expectColumn(28.0f * j + 87, j >= 7);
    }
    for (float x : {454.0f, 496.0f, 538.0f, 580.0f, 636.0f, 678.0f, 720.0f, 762.0f}) {
        expectColumn(x, true);
    }
}

} // namespace
