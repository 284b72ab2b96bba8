// The XML form of the generic report, written as it is made (the largest file gives a document of
// hundreds of megabytes): values in real CDATA sections, other texts escaped by the writer,
// element names made valid.
#include "core/XmlStream.h"
#include "core/XmlTree.h"
#include "reports/BrantixReports.h"
#include "reports/ReportTexts.h"
#include "reports/XmlNames.h"

int CBrantixReports::WriteXmlReport(const std::string& blockName, const std::string& path) const {
    if (!m_loaded) {
        return kXmlCannotWrite;
    }
    const DataloggerStore& store = Store();
    XmlStreamWriter xml(path);
    xml.Declaration();
    xml.Open("Reports");
    xml.TextElement("IDENTIFICATION", m_strCertificate[0]);
    xml.TextElement("ADDRESS", m_strCertificate[1]);
    xml.TextElement("OBS", m_strCertificate[2]);
    xml.TextElement("DataLogger", blockName);
    if (store.id.byIdLength != 0) {
        xml.TextElement("Serial_number", store.id.strSerial);
        xml.TextElement("Day", std::to_string(store.id.byDay));
        xml.TextElement("Month", store.id.strMonth);
        xml.TextElement("Year", std::to_string(store.id.nYear));
        xml.TextElement("Hours", std::to_string(store.id.byHour));
        xml.TextElement("Minutes", std::to_string(store.id.byMinute));
    }
    xml.TextElement("Plan", store.fileName);
    std::vector<std::string> pointNames;
    for (const std::string& name : store.testPoints) {
        pointNames.push_back(XmlElementName(name));
    }
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        const DataloggerChannel& channel = store.channels[c];
        xml.Open("Channels");
        xml.TextElement("Name", channel.strName);
        xml.TextElement("FREQ", TwoDecimals(channel.fFrequency1 / 1000.0));
        xml.TextElement("Type", channel.strStandard);
        for (int i = 0; i < store.KindCount(c); ++i) {
            xml.Open("Measure");
            xml.TextElement("Name", store.KindName(c, i));
            xml.TextElement("Units", store.Unit(c, i));
            for (size_t t = 0; t < store.TestPointCount(); ++t) {
                xml.CDataElement(pointNames[t], " " + store.ReportValue(c, i, t) + " ");
            }
            xml.Close();
        }
        xml.Close();
    }
    return xml.Finish();
}
