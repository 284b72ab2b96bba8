// The simulated instrument's datalogger files make every report show full tables: each holds
// every kind its reports read, with realistic values, and each report of them is written whole.
#include "PdfFit.h"
#include "RegulatorySamples.h"
#include "ReportTestFixture.h"
#include "core/TextCodec.h"
#include "reports/BrantixReports.h"
#include "reports/CertificateInfo.h"
#include "reports/VM3NimboReports.h"
#include "support/DemoDataloggerFiles.h"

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

TEST_F(DemoFilesTest, EachChannelHoldsEveryKindItsReportsRead) {
    CDataLoggerParser terrestrial, satellite;
    ASSERT_TRUE(terrestrial.ParseDataloggerFile(Folder(), "TERLOG1.dl"));
    ASSERT_TRUE(satellite.ParseDataloggerFile(Folder(), "SATLOG1.dl"));
    const DataloggerStore& ter = terrestrial.Store();
    for (size_t c = 0; c < ter.ChannelCount(); ++c) {
        SCOPED_TRACE(ter.channels[c].strName);
        ExpectReadings(ter, c,
                       IsAnalogStandard(ter.channels[c].strStandard)
                           ? std::vector<int>{MK_LEVEL, MK_VA, MK_CN, MK_REF_ICT}
                           : std::vector<int>{MK_POWER, MK_CN, MK_MER, MK_CBER, MK_VBER});
    }
    const DataloggerStore& sat = satellite.Store();
    std::set<int> bands;
    for (size_t c = 0; c < sat.ChannelCount(); ++c) {
        SCOPED_TRACE(sat.channels[c].strName);
        if (IsAnalogStandard(sat.channels[c].strStandard)) {
            ExpectReadings(sat, c, {MK_LEVEL, MK_REF_ICT});
            continue;
        }
        bands.insert(sat.channels[c].byOffsetKind);
        ExpectReadings(sat, c, {MK_POWER, MK_CN, MK_MER, MK_CBER, MK_VBER});
        // Behind the LNB: an intermediate frequency between 950 and 2150 MHz.
        EXPECT_GE(sat.channels[c].fFrequency2, 950000);
        EXPECT_LE(sat.channels[c].fFrequency2, 2150000);
    }
    EXPECT_EQ(bands, (std::set<int>{1, 3})); // the low and the high band
}

// Every regulatory report of both files is written: the texts of the PDFs fit, and the XML
// protocols hold every value their elements name (three branches; TERLOG1: 2 analogue channels
// with 4 values at the amplifier and 4 per branch, 5 digital ones with 2, 2 and 1 per branch for
// BER; SATLOG1: 7 digital channels with 2 and 2 per branch, and 1 per branch for BER; its IF
// test: 1 analogue carrier with 1 and 2 per branch).
TEST_F(DemoFilesTest, EveryRegulatoryReportOfTheDemoFilesIsWhole) {
    const struct {
        const char* file;
        int reportKind;
        bool ifTest;
        size_t xmlValues;
    } cases[] = {
        {"TERLOG1.dl", kTdtReport, false, 0},
        {"TERLOG1.dl", kIctReport, false, 0},
        {"TERLOG1.dl", kFenitelTdtReport, false, 2 * (4 + 3 * 4) + 5 * (2 + 3 * 2 + 3 * 1)},
        {"SATLOG1.dl", kTdtReport, false, 0},
        {"SATLOG1.dl", kIctReport, false, 0},
        {"SATLOG1.dl", kIctReport, true, 0},
        {"SATLOG1.dl", kFenitelIctReport, false, 7 * (2 + 3 * 2 + 3 * 1)},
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
            continue;
        }
        const std::string bytes = ReadBytes("out.xml");
        const std::string text = Utf16ToUtf8(BytesToUtf16Le(bytes.substr(2)));
        static const std::regex kValue(R"(<!\[CDATA\[ <?-?[0-9]+\.[0-9](E-[1-9][0-9]?)? \]\]>)");
        const auto values = std::distance(std::sregex_iterator(text.begin(), text.end(), kValue),
                                          std::sregex_iterator());
        EXPECT_EQ(static_cast<size_t>(values), c.xmlValues) << text;
    }
}

// The certificate of both files: every service column has its Off Air and Launch level, and the
// satellite columns of both bands are there.
TEST_F(DemoFilesTest, TheCertificateOfTheDemoFilesFillsItsColumns) {
    CVM3NimboReports reports;
    ASSERT_TRUE(reports.ParseDataloggerFile(Folder(), "TERLOG1.dl"));
    reports.m_TerSet = reports.ParsedSet();
    ASSERT_TRUE(reports.ParseDataloggerFile(Folder(), "SATLOG1.dl"));
    reports.m_SatSet = reports.ParsedSet();
    const char* services[] = {"A1", "A2", "Mux 1", "Mux 2", "Mux A", "Mux B", "Mux C"};
    for (size_t c = 0; c < std::size(services); ++c) {
        reports.m_strService[c] = services[c];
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
    const auto drawnAt = [&reports](float x, float y) {
        for (const PdfDrawing& d : reports.LastPdfDrawings()) {
            if (d.kind == PdfDrawing::Kind::Text && d.x == x && d.y == y && !d.text.empty()) {
                return true;
            }
        }
        return false;
    };
    for (int j : {0, 1, 7, 8, 9, 10, 11}) { // A1, A2, Mux 1 .. Mux C
        const float x = 28.0f * j + 87;
        EXPECT_TRUE(drawnAt(x, 417) && drawnAt(x, 387)) << "column " << j;
    }
    for (float x : {454.0f, 496.0f, 538.0f, 580.0f, 636.0f, 678.0f, 720.0f}) {
        EXPECT_TRUE(drawnAt(x, 453) && drawnAt(x, 417) && drawnAt(x, 387)) << "satellite " << x;
    }
}

} // namespace
