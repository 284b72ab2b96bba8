// The XML form of the generic report: values in real CDATA sections, other texts escaped by the
// writer, element names made valid.
#include "core/XmlTree.h"
#include "reports/BrantixReports.h"
#include "reports/ReportTexts.h"
#include "reports/XmlNames.h"

namespace {

void AddTextChild(const XmlTreeNode& parent, std::string_view name, std::string_view text) {
    XmlTreeNode::AddText(XmlTreeNode::AddChild(parent, name), text);
}

} // namespace

int CBrantixReports::WriteXmlReport(const std::string& blockName, const std::string& path) const {
    if (!m_loaded) {
        return kXmlCannotWrite;
    }
    const DataloggerStore& store = Store();
    const XmlTreeNode document = XmlTreeNode::CreateDeclaration();
    XmlTreeNode::AddVersionAttribute(document);
    const XmlTreeNode reports = XmlTreeNode::AddChild(document, "Reports");
    AddTextChild(reports, "IDENTIFICATION", m_strCertificate[0]);
    AddTextChild(reports, "ADDRESS", m_strCertificate[1]);
    AddTextChild(reports, "OBS", m_strCertificate[2]);
    AddTextChild(reports, "DataLogger", blockName);
    if (store.id.byIdLength != 0) {
        AddTextChild(reports, "Serial_number", store.id.strSerial);
        AddTextChild(reports, "Day", std::to_string(store.id.byDay));
        AddTextChild(reports, "Month", store.id.strMonth);
        AddTextChild(reports, "Year", std::to_string(store.id.nYear));
        AddTextChild(reports, "Hours", std::to_string(store.id.byHour));
        AddTextChild(reports, "Minutes", std::to_string(store.id.byMinute));
    }
    AddTextChild(reports, "Plan", store.fileName);
    std::vector<std::string> pointNames;
    for (const std::string& name : store.testPoints) {
        pointNames.push_back(XmlElementName(name));
    }
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        const DataloggerChannel& channel = store.channels[c];
        const XmlTreeNode element = XmlTreeNode::AddChild(reports, "Channels");
        AddTextChild(element, "Name", channel.strName);
        AddTextChild(element, "FREQ", TwoDecimals(channel.fFrequency1 / 1000.0));
        AddTextChild(element, "Type", channel.strStandard);
        for (int i = 0; i < store.KindCount(c); ++i) {
            const XmlTreeNode measure = XmlTreeNode::AddChild(element, "Measure");
            AddTextChild(measure, "Name", store.KindName(c, i));
            AddTextChild(measure, "Units", store.Unit(c, i));
            for (size_t t = 0; t < store.TestPointCount(); ++t) {
                XmlTreeNode::AddClearSection(XmlTreeNode::AddChild(measure, pointNames[t]),
                                             XmlClearKind::CData, " " + store.Value(c, i, t) + " ");
            }
        }
    }
    return XmlTreeNode::WriteFile(path, document);
}
