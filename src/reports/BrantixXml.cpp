// The XML form of the generic report, written as it is made (the largest file gives a document of
// hundreds of megabytes): values in real CDATA sections, other texts escaped by the writer,
// element names made valid and unique. A test point whose name is not its element's carries it
// whole in the attribute "name".
#include "core/XmlStream.h"
#include "core/XmlTree.h"
#include "reports/BrantixReports.h"
#include "reports/ReportTexts.h"
#include "reports/XmlNames.h"

namespace {

// The fields the file holds; one its block does not reach is left out, not written as 0.
void WriteIdentification(XmlStreamWriter& xml, const DataloggerIdentification& id) {
    xml.TextElement("Serial_number", id.strSerial);
    if (id.HasDay()) {
        xml.TextElement("Day", std::to_string(id.byDay));
    }
    if (id.HasMinute()) {
        xml.TextElement("Month", id.strMonth);
    }
    if (id.HasYear()) {
        xml.TextElement("Year", std::to_string(id.nYear));
    }
    if (id.HasHour()) {
        xml.TextElement("Hours", std::to_string(id.byHour));
    }
    if (id.HasMinute()) {
        xml.TextElement("Minutes", std::to_string(id.byMinute));
    }
}

} // namespace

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
        WriteIdentification(xml, store.id);
    }
    xml.TextElement("Plan", store.fileName);
    const std::vector<std::string> pointNames = UniqueXmlElementNames(store.testPoints);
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
                const std::string value = " " + store.ReportValue(c, i, t) + " ";
                if (pointNames[t] == store.testPoints[t]) {
                    xml.CDataElement(pointNames[t], value);
                } else {
                    xml.CDataElement(pointNames[t], "name", store.testPoints[t], value);
                }
            }
            xml.Close();
        }
        xml.Close();
    }
    return xml.Finish();
}
