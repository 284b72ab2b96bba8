// Every XML file the reports write is well-formed, whatever bytes the instrument put in its names
// or the user typed: a strict reader (python3's expat) takes each one, what XML 1.0 cannot hold
// is left out of the text, and the leaving out is logged once per file.
#include "PdfTestTools.h"
#include "RegulatorySamples.h"
#include "ReportTestFixture.h"
#include "core/TextCodec.h"
#include "reports/BrantixReports.h"
#include "reports/CertificateInfo.h"
#include "reports/TdtReports.h"

#include <functional>

namespace {

// Bytes 0x00 (or 0x01) to 0x1F around a visible mark.
std::string ControlBytes(int first) {
    std::string bytes = "<";
    for (int byte = first; byte < 0x20; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes + ">";
}

// python3 reads the file strictly: "ok", or the parser's complaint.
std::string StrictRead(const std::string& path) {
    return RunCommand("python3 -c \"import xml.etree.ElementTree as E; E.parse('" + path +
                      "'); print('ok')\" 2>&1");
}

class XmlWellFormedTest : public ReportTestFixture {
protected:
    int CountLogged(const std::string& prefix) const {
        int count = 0;
        for (const std::string& line : LogEntries()) {
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

TEST_F(XmlWellFormedTest, ControlBytesInNamesAreLeftOutOfEveryReport) {
    // The instrument's names: the plan file, the channels (a zero byte ends a channel name) and
    // the test points; the user's texts: certificate rows and broadcast names.
    const auto sample = [] {
        DlFile file = RegulatoryFile(1, 2, 4);
        file.nameBytes = "PLAN" + ControlBytes(1) + ".CAN";
        file.plan.records[0].nameBytes = "A\x01\x02\x1F";
        file.plan.records[1].nameBytes = "D\x07\x0B\x0C";
        file.testPoints[2].nameBytes = "TP" + ControlBytes(1);
        return file;
    };
    const std::string typed = "Hotel " + ControlBytes(0);
    const auto loadTdt = [&](CTdtReports& report) {
        WriteFile("tdt.dl", sample());
        ASSERT_TRUE(report.ParseDataloggerFile(Folder(), "tdt.dl"));
        ASSERT_EQ(ValidateGridInput(report, StandardChoices(1), false), 0);
        report.m_strBroadcastName.assign(report.Store().ChannelCount(), typed);
    };
    const struct {
        const char* name;
        std::function<int(const std::string&)> write;
    } writers[] = {
        {"generic",
         [&](const std::string& path) {
             WriteFile("generic.dl", sample());
             CBrantixReports report;
             EXPECT_TRUE(report.Load(Folder(), "generic.dl"));
             report.m_strCertificate = {typed, typed, typed};
             return report.WriteXmlReport(typed, path);
         }},
        {"fenitel terrestrial",
         [&](const std::string& path) {
             CTdtReports report;
             loadTdt(report);
             return report.WriteFenitelTerrestrialXml(path);
         }},
        {"certificate rows",
         [&](const std::string& path) {
             return SaveCertificateRows(path, kGenericCertificateRows, {typed, typed, typed});
         }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const std::string path = PathOf(std::string(writer.name) + ".xml");
        const int loggedBefore = CountLogged("XML file written without ");
        ASSERT_EQ(writer.write(path), 0);
        EXPECT_EQ(StrictRead(path), "ok\n");
        const std::string bytes = ReadBytes(std::string(writer.name) + ".xml");
        const std::string text = Utf16ToUtf8(BytesToUtf16Le(bytes.substr(2)));
        // Tab, line feed and carriage return are XML characters: they stay.
        EXPECT_NE(text.find("Hotel &lt;\t\n\r&gt;"), std::string::npos) << text;
        EXPECT_EQ(CountLogged("XML file written without "), loggedBefore + 1);
    }
}

} // namespace
