#include "core/TextCodec.h"
#include "core/XmlTree.h"
#include "reports/BrantixReports.h"
#include "reports/PdfTestTools.h"
#include "reports/ReportSamples.h"
#include "reports/ReportTestFixture.h"
#include "reports/XmlNames.h"

namespace {

class BrantixXmlTest : public ReportTestFixture {
protected:
    void Load(const DlFile& file) {
        WriteFile("block.dl", file);
        ASSERT_TRUE(m_report.Load(Folder(), "block.dl"));
    }
    std::string FileText(const std::string& name) const {
        const std::string bytes = ReadBytes(name);
        return Utf16ToUtf8(BytesToUtf16Le(bytes.substr(2)));
    }

    CBrantixReports m_report;
};

std::vector<std::string> ChildNames(const XmlTreeNode& node) {
    std::vector<std::string> names;
    for (int i = 0; i < node.ChildCount(); ++i) {
        names.push_back(XmlTreeNode::ChildAt(node, i).Name());
    }
    return names;
}

TEST_F(BrantixXmlTest, ElementNamesAreMadeValidAndValidOnesKept) {
    struct Case {
        std::string text, name;
    };
    const Case cases[] = {
        {"TP1", "TP1"},     {"Punto_\u00E9", "Punto_\u00E9"},
        {"1st", "_1st"},    {"a b", "a_b"},
        {"-x", "_-x"},      {"a&b<c", "a_b_c"},
        {"", "_"},          {"ns:x", "ns_x"},
        {"x.y-z", "x.y-z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlElementName(c.text), c.name) << c.text;
    }
}

TEST_F(BrantixXmlTest, TheReportReadsBackInOrderWithRealClearSections) {
    DlFile file = MixedSample();
    file.plan.records[1].nameBytes = "A&<B";
    file.testPoints[1].nameBytes = "2 nd";
    Load(file);
    m_report.m_strCertificate = {"Id & <co>", "Street \"1\"", "it's"};
    ASSERT_EQ(m_report.WriteXmlReport("block.dl", PathOf("r.xml")), 0);

    const XmlReadResult read = ReadXmlFile(PathOf("r.xml"));
    ASSERT_EQ(read.code, kXmlNoError);
    const XmlTreeNode reports = XmlTreeNode::ChildByName(read.node, "Reports");
    EXPECT_EQ(ChildNames(reports),
              (std::vector<std::string>{"IDENTIFICATION", "ADDRESS", "OBS", "DataLogger",
                                        "Serial_number", "Day", "Month", "Year", "Hours", "Minutes",
                                        "Plan", "Channels", "Channels"}));
    EXPECT_EQ(XmlTreeNode::ChildByName(reports, "IDENTIFICATION").Text(), "Id & <co>");
    EXPECT_EQ(XmlTreeNode::ChildByName(reports, "Month").Text(), "December");
    const XmlTreeNode second = XmlTreeNode::ChildAt(reports, 12);
    EXPECT_EQ(XmlTreeNode::ChildByName(second, "Name").Text(), "A&<B");
    EXPECT_EQ(XmlTreeNode::ChildByName(second, "FREQ").Text(), "479.25");
    EXPECT_EQ(XmlTreeNode::ChildByName(second, "Type").Text(), "Cofdm");
    const XmlTreeNode measure = XmlTreeNode::ChildByNameAt(second, "Measure", 2);
    EXPECT_EQ(ChildNames(measure), (std::vector<std::string>{"Name", "Units", "TP1", "_2_nd"}));

    const std::string text = FileText("r.xml");
    // The writer puts each section on a line of its own; its bytes are kept whole.
    EXPECT_NE(text.find("<![CDATA[ !! ]]>"), std::string::npos) << text;
    EXPECT_NE(text.find("<![CDATA[ 1.0E-3 ]]>"), std::string::npos);
    EXPECT_NE(text.find("<_2_nd>"), std::string::npos);
    EXPECT_NE(text.find("A&amp;&lt;B"), std::string::npos);
    EXPECT_NE(text.find("Street &quot;1&quot;"), std::string::npos);

    const std::string python =
        RunCommand("python3 -c \"import xml.etree.ElementTree as E; r=E.parse('" + PathOf("r.xml") +
                   "').getroot(); m=r.findall('Channels')[0].findall('Measure')[2]; "
                   "print(r.tag, [c.tag for c in r][4], ' !! ' in m.find('TP1').text, "
                   "r.findall('Channels')[1].find('Name').text)\" 2>&1");
    EXPECT_EQ(python, "Reports Serial_number True A&<B\n");
}

TEST_F(BrantixXmlTest, NoIdentificationElementsWithoutTheBlockAndNoFileNoDocument) {
    EXPECT_EQ(m_report.WriteXmlReport("none", PathOf("none.xml")), kXmlCannotWrite);
    EXPECT_FALSE(std::filesystem::exists(m_root / "none.xml"));
    Load(UniformDataloggerFile(1, {MK_LEVEL}, 1));
    ASSERT_EQ(m_report.WriteXmlReport("block.dl", PathOf("r.xml")), 0);
    const XmlTreeNode reports =
        XmlTreeNode::ChildByName(ReadXmlFile(PathOf("r.xml")).node, "Reports");
    EXPECT_EQ(ChildNames(reports), (std::vector<std::string>{"IDENTIFICATION", "ADDRESS", "OBS",
                                                             "DataLogger", "Plan", "Channels"}));
}

} // namespace
