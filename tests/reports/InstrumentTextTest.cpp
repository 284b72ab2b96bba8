// The names the instrument wrote into a datalogger file reach every report as the characters the
// plan editor shows for the same bytes (Windows-1252), the bytes 0x80-0x9F included.
#include "PdfTestTools.h"
#include "RegulatorySamples.h"
#include "ReportTestFixture.h"
#include "core/TextCodec.h"
#include "reports/BrantixReports.h"
#include "reports/CertificateInfo.h"
#include "reports/VM3NimboReports.h"

#include <functional>

namespace {

// Record name bytes "C\xBA\x80\xF1 1" (the reader drops the blank), test point "P\x80\x8A\x9F",
// serial "S\x80".
const std::string kChannel = "C\u00BA\u20AC\u00F1"
                             "1";
// Bytes 0x80, 0x8A and 0x9F. Latin-1 has control codes there, so a conversion that treated the
// names as Latin-1 would not give these characters.
const std::string kTestPoint = "P\u20AC\u0160\u0178";
const std::string kSerial = "S\u20AC";

// Every test input is the one file names.dl. The helpers each write a report from it with a fresh
// report object and return its content as text to search. They check with EXPECT, because the
// ASSERT macros of GoogleTest cannot be used in a function that returns a value.
class InstrumentTextTest : public ReportTestFixture {
protected:
    void SetUp() override {
        ReportTestFixture::SetUp();
        CopyShippedConfig();
        DlFile file = RegulatoryFile(1, 1, 4);
        file.plan.records[0].nameBytes = "C\xBA\x80\xF1 1";
        // Test point 2 is the first residential row of the certificate, after Off Air and Launch,
        // so its name is printed there as a flat.
        file.testPoints[2].nameBytes = "P\x80\x8A\x9F";
        // Long enough for the reader to reach every identification field, the serial number among
        // them.
        file.idLength = 23;
        file.id = {std::string("S\x80", 2), 14, 5, 11, 5, 2026};
        WriteFile("names.dl", file);
    }

    // The XML files of the reports are UTF-16LE behind a byte-order mark.
    std::string XmlText(const std::string& name) const {
        // Drops the two bytes of the byte-order mark before decoding. For a file shorter than
        // that, substr throws and the test fails.
        return Utf16ToUtf8(BytesToUtf16Le(ReadBytes(name).substr(2)));
    }

    // Loads the file into a new report and hands it to the callback, which chooses the writer and
    // returns its result; 0 means success.
    void WriteGeneric(const std::function<int(CBrantixReports&)>& write) const {
        CBrantixReports report;
        EXPECT_TRUE(report.Load(Folder(), "names.dl"));
        EXPECT_EQ(write(report), 0);
    }

    // The grid input is validated before writing, and the output and input points are then read
    // from the report itself. The two writers take their arguments in a different order: the TDT
    // one has the points before the path, the ICT one the path first.
    std::string RegulatoryPdf(bool tdt) {
        CTdtReports report;
        EXPECT_TRUE(report.ParseDataloggerFile(Folder(), "names.dl"));
        EXPECT_EQ(ValidateGridInput(report, StandardChoices(1), false), 0);
        // One empty broadcast name per channel, so the list matches the channel count of the
        // store.
        report.m_strBroadcastName.assign(report.Store().ChannelCount(), "");
        const std::string path = PathOf("regulatory.pdf");
        EXPECT_EQ(
            tdt ? report.WriteTdtTerrestrialPdf(report.m_nOutputPoint, report.m_nInputPoint, path)
                : report.WriteIctTerrestrialPdf(path, report.m_nOutputPoint, report.m_nInputPoint),
            0);
        return PdfDocumentText(path);
    }

    std::string FenitelXml() {
        CTdtReports report;
        EXPECT_TRUE(report.ParseDataloggerFile(Folder(), "names.dl"));
        EXPECT_EQ(ValidateGridInput(report, StandardChoices(1), false), 0);
        EXPECT_EQ(report.WriteFenitelTerrestrialXml(PathOf("fenitel.xml")), 0);
        return XmlText("fenitel.xml");
    }

    // Test points 0 and 1 the Off Air and Launch rows, the others residential; the analogue
    // channel in column A1.
    std::string CertificateText() {
        CVM3NimboReports reports;
        EXPECT_TRUE(reports.ParseDataloggerFile(Folder(), "names.dl"));
        // The certificate takes its terrestrial data from m_TerSet, so the parsed set has to be
        // handed over before writing.
        reports.m_TerSet = reports.ParsedSet();
        reports.m_strService[0] = "A1";
        // Four rows, one per test point of the file: Off Air, Launch and two residential ones. The
        // row types, the residential count and the two row numbers below must agree with this.
        reports.m_nFlatCount = 4;
        reports.m_bFlatsFromTerrestrial = 1;
        reports.m_strFlatType = {
            LanguageText(TextId::NimboOffAir), LanguageText(TextId::NimboLaunch),
            LanguageText(TextId::NimboResidential), LanguageText(TextId::NimboResidential)};
        reports.m_nResidentialCount = 2;
        reports.m_nOffAirRow = 0;
        reports.m_nLaunchRow = 1;
        EXPECT_EQ(reports.WriteCertificatePdf(PathOf("cert.pdf")), 0);
        return PdfDocumentText(PathOf("cert.pdf"));
    }
};

TEST_F(InstrumentTextTest, TheInstrumentsOwnBytesReachEveryReportAsWindows1252) {
    // The CSV files keep the instrument's own bytes, so they are searched for these and not for
    // the UTF-8 constants. The literal is split because a hex escape takes in all hex digits that
    // follow, and "1" would be read as part of \xF1.
    const std::string csvChannel = "C\xBA\x80\xF1"
                                   "1";
    const std::string csvTestPoint = "P\x80\x8A\x9F";
    // Each output is a function, so a report is written only when its turn comes. The serial
    // number is expected only from the generic reports that list all measurements and the generic
    // XML, where the test point's name also serves as an element name.
    const struct {
        const char* report;
        std::function<std::string()> output;
        std::vector<std::string> expected;
    } cases[] = {
        {"generic PDF, all measurements",
         [&] {
             WriteGeneric([&](CBrantixReports& r) {
                 return r.WriteAllMeasurementPdf("names.dl", PathOf("all.pdf"));
             });
             return PdfDocumentText(PathOf("all.pdf"));
         },
         {kChannel, kTestPoint, "Serial number: " + kSerial}},
        {"generic PDF, shown measurements",
         [&] {
             WriteGeneric([&](CBrantixReports& r) {
                 return r.WriteShownMeasurementPdf("names.dl", PathOf("shown.pdf"));
             });
             return PdfDocumentText(PathOf("shown.pdf"));
         },
         {kChannel, kTestPoint}},
        {"generic XML",
         [&] {
             WriteGeneric([&](CBrantixReports& r) {
                 return r.WriteXmlReport("names.dl", PathOf("generic.xml"));
             });
             return XmlText("generic.xml");
         },
         {"<Name>" + kChannel + "</Name>", "<" + kTestPoint + ">",
          "<Serial_number>" + kSerial + "</Serial_number>"}},
        {"CSV, all measurements",
         [&] {
             WriteGeneric([&](CBrantixReports& r) {
                 return r.ExportListSeparated("names.dl", PathOf("all.csv"));
             });
             return ReadBytes("all.csv");
         },
         {csvChannel, csvTestPoint, "Serial number: S\x80"}},
        {"CSV, shown measurements",
         [&] {
             WriteGeneric([&](CBrantixReports& r) {
                 return r.ExportCommaSeparated("names.dl", PathOf("shown.csv"));
             });
             return ReadBytes("shown.csv");
         },
         {csvChannel, csvTestPoint}},
        {"TDT PDF", [&] { return RegulatoryPdf(true); }, {kChannel}},
        {"ICT PDF", [&] { return RegulatoryPdf(false); }, {kChannel}},
        {"FENITEL XML", [&] { return FenitelXml(); }, {"<CANAL>" + kChannel + "</CANAL>"}},
        {"certificate", [&] { return CertificateText(); }, {kChannel, "Flat : " + kTestPoint}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // Called after SCOPED_TRACE, so that a failure inside a helper also names the report it
        // belongs to.
        const std::string output = c.output();
        for (const std::string& text : c.expected) {
            EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
        }
    }
}

} // namespace
