// The FENITEL DIGITAL protocols against golden files, parsed back with the project's reader and
// with python3's xml.etree.
#include "PdfTestTools.h"
#include "RegulatorySamples.h"
#include "ReportTestFixture.h"
#include "core/TextCodec.h"
#include "core/XmlTree.h"
#include "reports/TdtReports.h"

namespace {

// Load parses a sample into m_report, AssignPoints gives its test points their roles, and a Write
// call then produces the file under test. The result is read back through Written for golden files
// and through Python for single elements.
class FenitelXmlTest : public ReportTestFixture {
protected:
    void Load(const DlFile& file) {
        WriteFile("sample.dl", file);
        ASSERT_TRUE(m_report.ParseDataloggerFile(Folder(), "sample.dl"));
        // Names are held per channel, so the list can be sized only after parsing. Tests that need
        // real names set them after Load.
        m_report.m_strBroadcastName.assign(m_report.Store().ChannelCount(), "");
    }
    // Points as the page stores them: 0 input, 1 output, branch 1 best 2 and worst 3 (and a
    // later best 5 that wins), branch 3 with a worst point only.
    void AssignPoints() {
        const std::string best = LanguageText(TextId::BestPoint);
        const std::string worst = LanguageText(TextId::WorstPoint);
        // The position in this list is the test point's number, and each pair holds the branch and
        // the role. Six entries mean the sample needs six test points. Branch 2 is left out, so
        // branch names need not follow one another.
        m_report.m_PointAssignment = {{"", LanguageText(TextId::AmplifierInput)},
                                      {"", LanguageText(TextId::AmplifierOutput)},
                                      {"1", best},
                                      {"1", worst},
                                      {"3", worst},
                                      {"1", best}};
        // These indexes must agree with the first two entries above.
        m_report.m_nInputPoint = 0;
        m_report.m_nOutputPoint = 1;
    }
    std::string Written(const std::string& name) const {
        const std::string bytes = ReadBytes(name);
        // FF FE is the byte order mark of little-endian UTF-16. It is cut off before the
        // conversion to UTF-8.
        EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
        return Utf16ToUtf8(BytesToUtf16Le(bytes.substr(2)));
    }
    std::string Golden(const std::string& name) const {
        return ReadText(std::string(VELMORA3_SOURCE_DIR) + "/tests/reports/golden/" + name);
    }
    // python3 reads the file and prints one line per element path that matches.
    std::string Python(const std::string& name, const std::string& expression) const {
        // The expression sits inside double quotes in the shell command, so it may use only single
        // quotes itself. Error output is merged in, so a Python failure shows up in the
        // comparison, and print adds the newline that the expected texts end with.
        return RunCommand("python3 -c \"import sys, xml.etree.ElementTree as E; r = "
                          "E.parse(sys.argv[1]).getroot(); print(" +
                          expression + ")\" '" + PathOf(name) + "' 2>&1");
    }

    CTdtReports m_report;
};

TEST_F(FenitelXmlTest, TerrestrialProtocolMatchesItsGoldenFile) {
    DlFile file = RegulatoryFile(1, 1, 6);
    file.plan.records[0].entries = {Entry(2, 3), Entry(1, 0, 1)}; // BG sound
    file.testPoints[5].triples[0] = TenthsTriple(650, 0x80);      // ">65.0"
    Load(file);
    AssignPoints();
    // The markup characters must be escaped in the file and come back as plain text in both
    // readers.
    m_report.m_strBroadcastName = {"A&B <1>", "TV3"};
    ASSERT_EQ(m_report.WriteFenitelTerrestrialXml(PathOf("ter.xml")), 0);
    EXPECT_EQ(Written("ter.xml"), Golden("fenitel-terrestrial.xml"));

    EXPECT_EQ(Python("ter.xml", "r.tag, r.find('SENALESRF/TELEVISION_ANALOGICA_RF/SENALRFA/"
                                "NOMBRE_EMISION').text"),
              "CAPTACION_Y_DISTRIBUCION_TERRENAL A&B <1>\n");
    // Branch 3 has no best point, so its elements carry no NOMBRE_MEJOR and "3" must not appear
    // here.
    EXPECT_EQ(Python("ter.xml", "[e.find('NOMBRE_MEJOR').text for e in r.iter('RAMAL') if "
                                "e.find('NOMBRE_MEJOR') is not None]"),
              "['1', '1']\n");
    // The BER section goes by worst points, which both branches have.
    EXPECT_EQ(Python("ter.xml", "[e.find('NOMBRE_PEOR').text for e in "
                                "r.find('BER_TERRENAL').iter('RAMAL')]"),
              "['1', '3']\n");
    // The last best point of branch 1 (test point 5) counts, its flag inside the CDATA.
    EXPECT_EQ(Python("ter.xml", "r.find('.//SENALAA/RAMALES/RAMAL/VALOR_MEJOR1').text.strip()"),
              ">65.0\n");

    const XmlReadResult read = ReadXmlFile(PathOf("ter.xml"), "CAPTACION_Y_DISTRIBUCION_TERRENAL");
    ASSERT_EQ(read.code, kXmlNoError);
    const XmlTreeNode signal = XmlTreeNode::ChildByName(
        XmlTreeNode::ChildByName(XmlTreeNode::ChildByName(read.node, "SENALESRF"),
                                 "TELEVISION_ANALOGICA_RF"),
        "SENALRFA");
    EXPECT_EQ(XmlTreeNode::ChildByName(signal, "FRECUENCIA_PS_EMISOR").Text(), "180.75");
    EXPECT_EQ(XmlTreeNode::ChildByName(signal, "BANDA").Text(), "VHF BIII");
    EXPECT_EQ(XmlTreeNode::ChildByName(signal, "NOMBRE_EMISION").Text(), "A&B <1>");
    // Levels are written as CDATA, which the project's reader returns as clear sections apart from
    // the element text. The blanks around the number belong to the content, hence the strip() in
    // the Python checks.
    const std::vector<XmlClearSection> level =
        XmlTreeNode::ChildByName(signal, "PV_ENTRADA").ClearSections();
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].content, " 60.0 ");
}

TEST_F(FenitelXmlTest, DigitalOnlyFileKeepsTheEmptyAnalogueGroups) {
    Load(RegulatoryFile(0, 2, 6));
    AssignPoints();
    ASSERT_EQ(m_report.WriteFenitelTerrestrialXml(PathOf("d.xml")), 0);
    // An absent group would make find return None and len fail, so the two zeros prove that the
    // groups exist and are empty. The two digital channels give two entries each for level and
    // BER.
    EXPECT_EQ(Python("d.xml", "len(r.find('SENALESRF/TELEVISION_ANALOGICA_RF')), "
                              "len(r.find('SENALESUSUARIOA/TELEVISION_ANALOGICA_A')), "
                              "len(r.findall('.//SENALAD')), len(r.findall('.//SENALBER'))"),
              "0 0 2 2\n");
}

TEST_F(FenitelXmlTest, SatelliteIfTestTakesTheLevelKindOfItsPoints) {
    Load(RegulatoryFile(2, 1, 6, 5));
    AssignPoints();
    m_report.m_bIfTest = true;
    ASSERT_EQ(m_report.WriteFenitelSatelliteXml(PathOf("if.xml")), 0);
    EXPECT_EQ(Written("if.xml"), Golden("fenitel-if-test.xml"));
    // Only the two analogue channels appear in the IF test, not the digital one. Its root is the
    // terrestrial tag although the satellite writer made the file.
    EXPECT_EQ(Python("if.xml", "r.tag, len(r.findall('SENALESUSUARIOB/SENALAB')), "
                               "r.find('.//SENALAB/RAMALES/RAMAL/VALOR_PEOR1').text.strip()"),
              "CAPTACION_Y_DISTRIBUCION_TERRENAL 2 63.0\n");

    // Only the flag changes. File and point roles stay, so the same data must now give the
    // ordinary satellite protocol.
    m_report.m_bIfTest = false;
    ASSERT_EQ(m_report.WriteFenitelSatelliteXml(PathOf("sat.xml")), 0);
    EXPECT_EQ(Written("sat.xml"), Golden("fenitel-satellite.xml"));
}

TEST_F(FenitelXmlTest, SatelliteWithoutAnalogueChannelsGivesAnEmptyIfTestGroup) {
    Load(RegulatoryFile(0, 2, 6, 5));
    AssignPoints();
    m_report.m_bIfTest = true;
    ASSERT_EQ(m_report.WriteFenitelSatelliteXml(PathOf("e.xml")), 0);
    // Both channels are digital, so the IF test has nothing to list, but its group is still
    // written.
    EXPECT_EQ(Python("e.xml", "r.tag, len(r.find('SENALESUSUARIOB'))"),
              "CAPTACION_Y_DISTRIBUCION_TERRENAL 0\n");
    m_report.m_bIfTest = false;
    ASSERT_EQ(m_report.WriteFenitelSatelliteXml(PathOf("e.xml")), 0);
    // Without the IF test the root changes, each channel gets an amplifier and a BER entry, and
    // the analogue group is absent rather than empty, hence None.
    EXPECT_EQ(Python("e.xml", "r.tag, len(r.findall('NIVELESAMPLI/SENALAM')), "
                              "len(r.findall('BER_SATELITE/SENALBER_S')), "
                              "r.find('.//SENALESUSUARIOB')"),
              "CAPTACION_Y_DISTRIBUCION_SATELITE 2 2 None\n");
}

TEST_F(FenitelXmlTest, TheFirstSlotOfAKindCountsAndAMissingKindWritesNoElement) {
    DlFile file = RegulatoryFile(1, 0, 6);
    file.channels[0].kinds = {MK_LEVEL, MK_LEVEL};
    for (DlTestPoint& point : file.testPoints) {
        // Two slots of the same kind need two triples per test point. The first must win, giving
        // 11.1 and not 22.2.
        point.triples = {TenthsTriple(111), TenthsTriple(222)};
    }
    Load(file);
    AssignPoints();
    ASSERT_EQ(m_report.WriteFenitelTerrestrialXml(PathOf("k.xml")), 0);
    EXPECT_EQ(Python("k.xml", "r.find('.//SENALRFA/PV_ENTRADA').text.strip(), "
                              "r.find('.//SENALRFA/PV-PS_ENTRADA')"),
              "11.1 None\n");
}

// The protocols carry no unit: every level is written in dBµV whatever the unit of its test point
// (dBµV = dBmV + 60 = dBm + 108.75); ratios stay in dB.
TEST_F(FenitelXmlTest, LevelsOfEveryUnitAreWrittenInDbuv) {
    // The worst point of branch 1 keeps its V/A of 10.3 dB.
    DlFile ground = GroundInMixedUnits(6);
    SetLevel(ground, 5, 3, 2, 0); // best point of branch 1, power 0.0 dBmV
    Load(ground);
    AssignPoints();
    ASSERT_EQ(m_report.WriteFenitelTerrestrialXml(PathOf("ter.xml")), 0);
    // The last value is the 0.0 dBmV set above, plus 60. The 10.3 is a ratio and stays as it was,
    // although the level of the same point is converted to -0.05.
    EXPECT_EQ(Python("ter.xml", "[r.find('.//' + n).text.strip() for n in ['PV_ENTRADA', "
                                "'PV_SALIDA', 'FC_ENTRADA', 'FC_SALIDA', 'SENALAA//VALOR_PEOR1', "
                                "'SENALAA//VALOR_PEOR2', 'SENALAD//VALOR_MEJOR1']]"),
              "['69.1', '68.75', '57.5', '66.75', '-0.05', '10.3', '60.0']\n");

    DlFile sky = RegulatoryFile(1, 1, 6, 5);
    SetLevel(sky, 0, 2, 3, -400); // REF ICT of the first test point, -40.0 dBm
    SetLevel(sky, 0, 3, 3, -420); // input power, -42.0 dBm
    SetLevel(sky, 1, 3, 2, -25);  // output power, -2.5 dBmV
    // Test point 3 is the worst of branch 1. Its analogue level and its digital power both become
    // -108.8 dBm, so either protocol must show -108.8 + 108.75 = -0.05.
    SetLevel(sky, 3, 0, 3, -1088);
    SetLevel(sky, 3, 3, 3, -1088);
    Load(sky);
    AssignPoints();
    ASSERT_EQ(m_report.WriteFenitelSatelliteXml(PathOf("sat.xml")), 0);
    // Input is -42.0 + 108.75 = 66.75 and output is -2.5 + 60 = 57.5, each converted by the unit
    // of its own test point.
    EXPECT_EQ(Python("sat.xml", "[r.find('.//' + n).text.strip() for n in ['NIVEL_ENTRADA', "
                                "'NIVEL_SALIDA', 'VALOR_PEOR1']]"),
              "['66.75', '57.5', '-0.05']\n");
    m_report.m_bIfTest = true;
    ASSERT_EQ(m_report.WriteFenitelSatelliteXml(PathOf("if.xml")), 0);
    // In the IF test the output level comes from the REF ICT reading of the first test point,
    // -40.0 + 108.75 = 68.75, and not from the output power used before.
    EXPECT_EQ(Python("if.xml", "[r.find('.//' + n).text.strip() for n in ['NIVEL_SALIDA', "
                               "'VALOR_PEOR1']]"),
              "['68.75', '-0.05']\n");
}

TEST_F(FenitelXmlTest, AFileThatCannotBeWrittenGivesTheWritersCode) {
    Load(RegulatoryFile(1, 1, 2));
    // The folder does not exist, so the file cannot be created and the code reaches the caller,
    // where success would give 0.
    EXPECT_EQ(m_report.WriteFenitelTerrestrialXml(PathOf("missing/folder/x.xml")), 15);
}

} // namespace
