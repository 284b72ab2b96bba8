// The layout files as shipped in the data template: they parse, carry a byte-order mark, give
// every text a writer reads and hold nothing a writer would not read (a renamed element shows on
// one side or the other). The certificate's limits file has its own test with the limit rules.
#include "RegulatorySamples.h"
#include "ReportTestFixture.h"
#include "core/XmlTree.h"
#include "reports/TdtLayout.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Points into the source tree, so the tests see the files as shipped and not a copy from a data
// folder.
std::filesystem::path Shipped(const std::string& name) {
    return std::filesystem::path(VELMORA3_SOURCE_DIR) / "data/template/ConfigFiles" / name;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Gives {"TableHeader", "TableLine3"} as "tableheader/tableline3". CollectLeaves builds its paths
// in the same lower-case form, so the two sets can be compared and a difference in case alone does
// not count.
std::string Joined(const std::vector<std::string>& path) {
    std::string joined;
    for (const std::string& part : path) {
        joined += (joined.empty() ? "" : "/") + Lower(part);
    }
    return joined;
}

const std::vector<const ReportLayout*>& AllLayouts() {
    static const std::vector<const ReportLayout*> kLayouts = {
        &TdtTerrestrialLayout(), &TdtSatelliteLayout(), &IctTerrestrialLayout(),
        &IctSatelliteLayout()};
    return kLayouts;
}

// Every heading a table prints: its own, and for BER tables the one above each branch column.
std::vector<HeadingText> PrintedHeadings(const TableLayout& table) {
    // Works on a copy, as the branch headings are added for BER tables only and must not end up in
    // the layout.
    std::vector<HeadingText> headings = table.headings;
    if (table.rows == TableRows::Ber) {
        headings.insert(headings.end(), std::begin(kBerBranchHeading), std::end(kBerBranchHeading));
    }
    return headings;
}

// Paths below the document element of one file, as the writers of its layouts read them.
std::set<std::string> PathsRead(const std::string& file) {
    std::set<std::string> paths;
    for (const ReportLayout* report : AllLayouts()) {
        // Each layout names its file, and the paths of another file would not be found in this
        // one.
        if (report->configFile != file) {
            continue;
        }
        for (const TableLayout& table : report->tables) {
            for (const HeaderText& line : table.header) {
                // PageLine1 sits in the family's shared PageHeader and not below the table. Tables
                // that share it insert the same path, which the set keeps once.
                paths.insert(
                    std::string_view(line.element) == "PageLine1"
                        ? Joined({report->family, "PageHeader", "PageLine1"})
                        : Joined({report->family, table.element, "TableHeader", line.element}));
            }
            for (const HeadingText& h : PrintedHeadings(table)) {
                paths.insert(Joined({report->family, table.element, "ColumnHeader",
                                     "ColHeading" + std::to_string(h.column),
                                     "Line" + std::to_string(h.line)}));
            }
        }
    }
    return paths;
}

// Walks down and records the path of each element without children. The first call passes an empty
// path, so the document element's name stays out, as in PathsRead. A group element left empty
// counts as a leaf too and would be reported as unread.
void CollectLeaves(const XmlTreeNode& node, const std::string& path, std::set<std::string>& out) {
    if (node.ChildCount() == 0) {
        out.insert(path);
        return;
    }
    for (int i = 0; i < node.ChildCount(); ++i) {
        const XmlTreeNode child = XmlTreeNode::ChildAt(node, i);
        CollectLeaves(child, path + (path.empty() ? "" : "/") + Lower(child.Name()), out);
    }
}

XmlTreeNode DocumentElement(const std::string& file, const char* name) {
    const XmlReadResult read = ReadXmlFile(Shipped(file).string());
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_EQ(read.code, kXmlNoError) << file << " line " << read.line;
    // The node read may be the document element itself or a node above it; both are accepted.
    return XmlNamesEqual(read.node.Name(), name) ? read.node
                                                 : XmlTreeNode::ChildByName(read.node, name);
}

class ShippedConfigTest : public ReportTestFixture {};

TEST_F(ShippedConfigTest, EveryFileParsesAndTheLayoutFilesCarryAByteOrderMark) {
    for (const char* name : {"TDT_Config.xml", "ICT_Config.xml", "Generic_Config.xml"}) {
        const XmlReadResult read = ReadXmlFile(Shipped(name).string());
        EXPECT_EQ(read.code, kXmlNoError) << name << " line " << read.line;
    }
    // Without a mark the reader takes Windows-1252 and the Spanish texts come back garbled.
    for (const char* name : {"TDT_Config.xml", "ICT_Config.xml"}) {
        std::ifstream in(Shipped(name), std::ios::binary);
        std::string start(3, '\0');
        in.read(start.data(), 3);
        // The first mark is UTF-8 with three bytes, the second UTF-16 little-endian with two,
        // hence the shorter comparison.
        EXPECT_TRUE(start == "\xEF\xBB\xBF" || start.substr(0, 2) == "\xFF\xFE") << name;
    }
    const XmlTreeNode tdt = DocumentElement("TDT_Config.xml", "TDTReport");
    const XmlTreeNode header = XmlTreeNode::ChildByName(
        XmlTreeNode::ChildByName(XmlTreeNode::ChildByName(tdt, "TDTTerTables"), "TABLETDT34A"),
        "TableHeader");
    // An accented letter shows whether the encoding was recognised; plain ASCII texts would look
    // right either way.
    EXPECT_NE(XmlTreeNode::ChildByName(header, "TableLine3").Text().find("Televisi\u00F3n"),
              std::string::npos);
}

TEST_F(ShippedConfigTest, EveryTextAWriterReadsIsThere) {
    // The files are copied below the user folder before the first TdtLayoutTable is made, so the
    // texts come through the same class the layouts are used with.
    CopyShippedConfig();
    for (const ReportLayout* report : AllLayouts()) {
        for (const TableLayout& table : report->tables) {
            const TdtLayoutTable texts(*report, table);
            for (const HeaderText& line : table.header) {
                EXPECT_FALSE(texts.Text(line.element).empty())
                    << report->family << " " << table.element << " " << line.element;
            }
            // Uses the same list of headings as PathsRead, so both directions of the check cover
            // the branch headings of BER tables.
            for (const HeadingText& h : PrintedHeadings(table)) {
                EXPECT_FALSE(texts.Heading(h.column, h.line).empty())
                    << report->family << " " << table.element << " ColHeading" << h.column
                    << " Line" << h.line;
            }
        }
    }
}

TEST_F(ShippedConfigTest, TheLayoutFilesHoldOnlyWhatTheWritersRead) {
    const std::pair<const char*, const char*> files[] = {{"TDT_Config.xml", "TDTReport"},
                                                         {"ICT_Config.xml", "ICTReport"}};
    for (const auto& [file, root] : files) {
        std::set<std::string> leaves;
        CollectLeaves(DocumentElement(file, root), "", leaves);
        const std::set<std::string> read = PathsRead(file);
        std::vector<std::string> unread;
        // Needs both ranges sorted, which the sets provide, and keeps the paths that are in the
        // file but in no layout. An element renamed in the file appears here under its new name,
        // and its old name fails the test above.
        std::set_difference(leaves.begin(), leaves.end(), read.begin(), read.end(),
                            std::back_inserter(unread));
        // Compared with an empty list instead of asking for emptiness, so that a failure prints
        // the unread paths.
        EXPECT_EQ(unread, std::vector<std::string>{}) << file;
    }
}

} // namespace
