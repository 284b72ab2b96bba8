/*
 * Checks the XML report by writing a sample data-logger file, loading it, exporting it and reading
 * the result back. The program's own XML tree checks structure and values, python's ElementTree
 * serves as an independent parser, and the decoded raw text shows escapes and section marks that a
 * parser would hide. A test completes its DlFile before Load, because the report is written from
 * what was loaded; the certificate rows are set on the report object itself. The python checks
 * need python3 on the path.
 */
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
        // A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling
        // test carries on with its next line.
        ASSERT_TRUE(m_report.Load(Folder(), "block.dl"));
    }
    // The report is UTF-16 little endian, so the two bytes of the byte order mark are skipped
    // before decoding. A file shorter than two bytes makes substr throw.
    std::string FileText(const std::string& name) const {
        const std::string bytes = ReadBytes(name);
        return Utf16ToUtf8(BytesToUtf16Le(bytes.substr(2)));
    }

    CBrantixReports m_report;
};

// Names come in document order with repeats kept, so comparing the whole list catches a missing,
// extra, doubled or misplaced element at once.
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
    // An XML name may not start with a digit or a hyphen, so those get an underscore in front and
    // keep their own character. Characters not allowed become underscores one for one, and so does
    // the colon, which would read as a namespace prefix. Empty text still needs a name and gives
    // "_".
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
    // Two children are called Channels, so the second is fetched by position: eleven elements come
    // first (0 to 10), then the channels at 11 and 12.
    const XmlTreeNode second = XmlTreeNode::ChildAt(reports, 12);
    EXPECT_EQ(XmlTreeNode::ChildByName(second, "Name").Text(), "A&<B");
    EXPECT_EQ(XmlTreeNode::ChildByName(second, "FREQ").Text(), "479.25");
    EXPECT_EQ(XmlTreeNode::ChildByName(second, "Type").Text(), "Cofdm");
    const XmlTreeNode measure = XmlTreeNode::ChildByNameAt(second, "Measure", 2);
    // "2 nd" gets an underscore in front for its digit and another for its blank, hence "_2_nd".
    EXPECT_EQ(ChildNames(measure), (std::vector<std::string>{"Name", "Units", "TP1", "_2_nd"}));

    const std::string text = FileText("r.xml");
    // The writer puts each section on a line of its own; its bytes are kept whole.
    EXPECT_NE(text.find("<![CDATA[ !! ]]>"), std::string::npos) << text;
    EXPECT_NE(text.find("<![CDATA[ 1.0E-3 ]]>"), std::string::npos);
    EXPECT_NE(text.find("<_2_nd name=\"2 nd\">"), std::string::npos);
    EXPECT_NE(text.find("A&amp;&lt;B"), std::string::npos);
    EXPECT_NE(text.find("Street &quot;1&quot;"), std::string::npos);

    // ElementTree joins a CDATA section with the text around it, so the value is searched for with
    // "in" rather than compared. 2>&1 brings python's error message into the result, where a
    // failed comparison shows it.
    const std::string python =
        RunCommand("python3 -c \"import xml.etree.ElementTree as E; r=E.parse('" + PathOf("r.xml") +
                   "').getroot(); m=r.findall('Channels')[0].findall('Measure')[2]; "
                   "print(r.tag, [c.tag for c in r][4], ' !! ' in m.find('TP1').text, "
                   "r.findall('Channels')[1].find('Name').text)\" 2>&1");
    EXPECT_EQ(python, "Reports Serial_number True A&<B\n");
}

// Names that make the same element name stay apart: a valid name keeps its element, the others
// get a free one, and every test point whose element is not its name carries the name whole.
// Read back with python's parser.
TEST_F(BrantixXmlTest, EveryTestPointKeepsItsOwnElementAndItsExactName) {
    // The instrument's bytes (Windows-1252) and the names they stand for.
    const std::pair<std::string, std::string> points[] = {
        {"1\xBA"
         "A",
         "1\u00BAA"},
        {"1\xAA"
         "A",
         "1\u00AAA"},
        {"Piso 1", "Piso 1"},
        {"Piso_1", "Piso_1"},
        {"Ca\xF1o\x96Sur", "Ca\u00F1o\u2013Sur"},
        {"Ca\xF1o\x97Sur", "Ca\u00F1o\u2014Sur"},
        {"\xBA\xAA\xB5\x82\x84\x85\x86\x87\x89\x8B\x9B\x91\x92\x93\x94\x95\x96\x97\xD7\xF7",
         "\u00BA\u00AA\u00B5\u201A\u201E\u2026\u2020\u2021\u2030\u2039\u203A\u2018\u2019\u201C"
         "\u201D\u2022\u2013\u2014\u00D7\u00F7"},
        {"a\"b'<&>", "a\"b'<&>"},
        {"TP1", "TP1"},
        {"TP1", "TP1"},
    };
    DlFile file = UniformDataloggerFile(2, {MK_LEVEL, MK_CN}, std::size(points));
    for (size_t t = 0; t < std::size(points); ++t) {
        file.testPoints[t].nameBytes = points[t].first;
    }
    Load(file);
    ASSERT_EQ(m_report.WriteXmlReport("block.dl", PathOf("names.xml")), 0);

    // get('name', c.tag) falls back to the element name, so each test point prints as
    // element=exact name whether or not it has the attribute. PYTHONIOENCODING keeps the output
    // UTF-8 whatever the locale.
    const std::string read = RunCommand(
        "PYTHONIOENCODING=utf-8 python3 -c \"import sys, xml.etree.ElementTree as E\n"
        "for m in E.parse(sys.argv[1]).getroot().iter('Measure'):\n"
        "    print('|'.join(c.tag + '=' + c.get('name', c.tag) for c in m if c.tag not in "
        "('Name', 'Units')))\" '" +
        PathOf("names.xml") + "' 2>&1");
    // Valid names are reserved first: "Piso 1" comes before "Piso_1" in the file, yet it is the
    // one that moves to "Piso_1_2". Where no name is valid, the earlier point gets the plain form,
    // as with the two "_1_A". The name of 20 symbols gives 21 underscores, one for each symbol and
    // one in front.
    const std::string elements[] = {"_1_A",
                                    "_1_A_2",
                                    "Piso_1_2",
                                    "Piso_1",
                                    "Ca\u00F1o_Sur",
                                    "Ca\u00F1o_Sur_2",
                                    std::string(21, '_'),
                                    "a_b____",
                                    "TP1",
                                    "TP1_2"};
    std::string line;
    for (size_t t = 0; t < std::size(points); ++t) {
        line += (t == 0 ? "" : "|") + elements[t] + "=" + points[t].second;
    }
    // Two channels with two measurements each make four Measure elements, and a test point must
    // have the same element name in all of them.
    EXPECT_EQ(read, line + "\n" + line + "\n" + line + "\n" + line + "\n");

    // Names that are their own element carry no attribute; the value sections stay whole.
    const std::string text = FileText("names.xml");
    // The python output cannot tell a missing attribute from one equal to the element name; only
    // the raw tag can.
    EXPECT_NE(text.find("<Piso_1>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Piso_1_2 name=\"Piso 1\">"), std::string::npos);
    EXPECT_NE(text.find("<a_b____ name=\"a&quot;b&apos;&lt;&amp;&gt;\">"), std::string::npos);
    EXPECT_NE(text.find("<TP1_2 name=\"TP1\">"), std::string::npos);
}

// A name with a tab or a line break keeps it in its attribute, where a reader would otherwise
// read a blank.
TEST_F(BrantixXmlTest, WhiteSpaceInANameSurvivesTheAttribute) {
    DlFile file = UniformDataloggerFile(1, {MK_LEVEL}, 2);
    file.testPoints[0].nameBytes = "A\tB";
    file.testPoints[1].nameBytes = "A B";
    Load(file);
    ASSERT_EQ(m_report.WriteXmlReport("block.dl", PathOf("ws.xml")), 0);
    const std::string read = RunCommand(
        "python3 -c \"import sys, xml.etree.ElementTree as E\n"
        "print([(c.tag, c.get('name')) for c in "
        "next(E.parse(sys.argv[1]).getroot().iter('Measure')) if c.tag.startswith('A')])\" '" +
        PathOf("ws.xml") + "' 2>&1");
    // Python prints the tab as backslash t, so the backslash is doubled here. Neither name is a
    // valid element name, so the first point takes "A_B" and the second gets the suffix.
    EXPECT_EQ(read, "[('A_B', 'A\\tB'), ('A_B_2', 'A B')]\n");
}

// An identification block that ends before a field: the field is not in the file, so no element
// claims a value for it (an hour byte without a minute byte gives no <Minutes>0</Minutes>).
TEST_F(BrantixXmlTest, AFieldTheIdentificationBlockDoesNotReachIsLeftOut) {
    // Going from 22 to 23 bytes adds both Month and Minutes, while Month is written between Day
    // and Year: the order of the elements is not the order in which a longer block brings them in.
    const struct {
        uint8_t length;
        const char* fields;
    } cases[] = {
        {17, "Serial_number=SN0123456789ABCD"},
        {18, "Serial_number=SN0123456789ABCD Day=17"},
        {21, "Serial_number=SN0123456789ABCD Day=17 Year=2026"},
        {22, "Serial_number=SN0123456789ABCD Day=17 Year=2026 Hours=9"},
        {23, "Serial_number=SN0123456789ABCD Day=17 Month=December Year=2026 Hours=9 Minutes=5"},
    };
    for (const auto& c : cases) {
        // Without the cast the uint8_t would be printed as a character, not as a number.
        SCOPED_TRACE(static_cast<int>(c.length));
        Load(UniformDataloggerFile(1, {MK_LEVEL}, 1, c.length));
        ASSERT_EQ(m_report.WriteXmlReport("block.dl", PathOf("id.xml")), 0);
        // r[4:] skips IDENTIFICATION, ADDRESS, OBS and DataLogger, which are written whatever the
        // block's length.
        const std::string read =
            RunCommand("python3 -c \"import sys, xml.etree.ElementTree as E\n"
                       "r = list(E.parse(sys.argv[1]).getroot())\n"
                       "print(' '.join(e.tag + '=' + (e.text or '') for e in r[4:] if e.tag not in "
                       "('Plan', 'Channels')))\" '" +
                       PathOf("id.xml") + "' 2>&1");
        EXPECT_EQ(read, std::string(c.fields) + "\n");
    }
}

TEST_F(BrantixXmlTest, NoIdentificationElementsWithoutTheBlockAndNoFileNoDocument) {
    // This must run before Load, while the report object holds no file; afterwards the same call
    // would have data to write.
    EXPECT_EQ(m_report.WriteXmlReport("none", PathOf("none.xml")), kXmlCannotWrite);
    EXPECT_FALSE(std::filesystem::exists(m_root / "none.xml"));
    Load(UniformDataloggerFile(1, {MK_LEVEL}, 1));
    ASSERT_EQ(m_report.WriteXmlReport("block.dl", PathOf("r.xml")), 0);
    const XmlTreeNode reports =
        XmlTreeNode::ChildByName(ReadXmlFile(PathOf("r.xml")).node, "Reports");
    // Without the block the date and serial number elements are absent altogether, not present and
    // empty; Plan follows DataLogger directly.
    EXPECT_EQ(ChildNames(reports), (std::vector<std::string>{"IDENTIFICATION", "ADDRESS", "OBS",
                                                             "DataLogger", "Plan", "Channels"}));
}

} // namespace
