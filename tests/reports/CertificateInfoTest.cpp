/*
 * Checks how certificate rows are counted, named, saved to XML and loaded back. Each round trip
 * goes through a file in the test folder, and the saved tree is also read directly, so a mistake
 * shared by saver and loader would still show. The three-row form and the eleven-row form use
 * different root elements, GenericReport and NimboReport.
 */
#include "reports/CertificateInfo.h"
#include "core/XmlTree.h"
#include "reports/ReportTestFixture.h"

namespace {

class CertificateInfoTest : public ReportTestFixture {};

TEST_F(CertificateInfoTest, RowFormsAndNames) {
    EXPECT_EQ(CertificateRowCount(3), 3);
    // A count other than 3, even 0 or -1, falls back to the eleven-row form.
    for (int other : {0, 2, 4, 11, -1}) {
        EXPECT_EQ(CertificateRowCount(other), 11) << other;
    }
    EXPECT_EQ(CertificateRowNames(3), (std::vector<std::string>{"T542", "T543", "T544"}));
    EXPECT_EQ(CertificateRowNames(5).size(), 11u);
    EXPECT_EQ(CertificateRowNames(11).back(), "On Behalf of");
}

TEST_F(CertificateInfoTest, TheGenericFormRoundTrips) {
    const std::string path = PathOf("cert.xml");
    // An ampersand, an empty row and angle brackets must come back unchanged, so escaping and
    // empty elements are both covered.
    const std::vector<std::string> rows = {"Id & co", "", "<obs>"};
    ASSERT_EQ(SaveCertificateRows(path, 3, rows), 0);
    const CertificateLoad load = LoadCertificateRows(path, 3);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(load.rows, rows);
    const XmlTreeNode root = XmlTreeNode::ChildByName(ReadXmlFile(path).node, "GenericReport");
    EXPECT_EQ(XmlTreeNode::ChildAt(root, 0).Name(), "Identification");
    EXPECT_EQ(XmlTreeNode::ChildAt(root, 2).Name(), "OBS");
}

TEST_F(CertificateInfoTest, TheElevenRowFormKeepsTheRestOfTheFileAndMakesWhatIsMissing) {
    const std::string path = PathOf("Nimbo_Config.xml");
    // Thresholds is no certificate row and must survive the save. SatPosOne exists already, so its
    // text is replaced, while the other ten row elements have to be created.
    WriteText(path,
              "<?xml version=\"1.0\"?>\n<NimboReport>\n<Thresholds><Min>45</Min></Thresholds>\n"
              "<SatPosOne>old</SatPosOne>\n</NimboReport>\n");
    std::vector<std::string> rows;
    for (int i = 0; i < 11; ++i) {
        rows.push_back("row " + std::to_string(i));
    }
    ASSERT_EQ(SaveCertificateRows(path, 11, rows), 0);
    const XmlReadResult read = ReadXmlFile(path);
    ASSERT_EQ(read.code, kXmlNoError);
    const XmlTreeNode root = XmlTreeNode::ChildByName(read.node, "NimboReport");
    EXPECT_EQ(XmlTreeNode::ChildByName(XmlTreeNode::ChildByName(root, "Thresholds"), "Min").Text(),
              "45");
    // SatPosOne belongs to index 5, the sixth row.
    EXPECT_EQ(XmlTreeNode::ChildByName(root, "SatPosOne").Text(), "row 5");
    EXPECT_EQ(LoadCertificateRows(path, 11).rows, rows);

    // Without a file one is started.
    ASSERT_EQ(SaveCertificateRows(PathOf("new.xml"), 11, rows), 0);
    EXPECT_EQ(LoadCertificateRows(PathOf("new.xml"), 11).rows, rows);
}

TEST_F(CertificateInfoTest, AFileThatDoesNotParseLoadsNothingAndSaysWhy) {
    // Identification is closed by the wrong tag, which makes the file unparseable.
    WriteText(PathOf("broken.xml"), "<GenericReport><Identification>x</Address>");
    const CertificateLoad load = LoadCertificateRows(PathOf("broken.xml"), 3);
    EXPECT_FALSE(load.ok);
    EXPECT_TRUE(load.rows.empty());
    EXPECT_NE(load.error.find("XML Parsing error inside file '" + PathOf("broken.xml")),
              std::string::npos);
    EXPECT_NE(SaveCertificateRows(PathOf("broken.xml"), 11, {"a"}), 0);
    // Loading needs an existing file, although saving the eleven-row form can start one.
    EXPECT_FALSE(LoadCertificateRows(PathOf("missing.xml"), 3).ok);
    // Missing elements read as empty rows.
    WriteText(PathOf("partial.xml"), "<GenericReport><OBS>o</OBS></GenericReport>");
    EXPECT_EQ(LoadCertificateRows(PathOf("partial.xml"), 3).rows,
              (std::vector<std::string>{"", "", "o"}));
}

} // namespace
