// The streamed XML writer against the tree writer: the same document gives the same bytes, so
// every reader of the tree writer's files reads the streamed ones; a file that cannot be made or
// written is answered as the tree writer answers it, and leaves nothing behind.
#include "core/XmlStream.h"
#include "core/TemporaryNames.h"
#include "core/XmlTree.h"
#include "support/ProcessState.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class XmlStreamTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_folders.Root() / name).string(); }

    const ProcessStateGuard m_processState;
    TestFolders m_folders{"xml-stream"};
};

TEST_F(XmlStreamTest, TheSameDocumentGivesTheTreeWritersBytes) {
    const std::string texts[] = {"plain",
                                 "",
                                 "  ends in blanks\t",
                                 "a & b < c > \"d\" 'e'",
                                 "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
                                 "bell\x07"
                                 "form\x0C"
                                 "nul",
                                 std::string("zero\0byte", 9)};
    const XmlTreeNode document = XmlTreeNode::CreateDeclaration();
    XmlTreeNode::AddVersionAttribute(document);
    const XmlTreeNode root = XmlTreeNode::AddChild(document, "Root");
    XmlStreamWriter stream(PathOf("stream.xml"));
    stream.Declaration();
    stream.Open("Root");
    for (const std::string& text : texts) {
        XmlTreeNode::AddText(XmlTreeNode::AddChild(root, "Text"), text);
        stream.TextElement("Text", text);
    }
    const XmlTreeNode group = XmlTreeNode::AddChild(root, "Group");
    stream.Open("Group");
    for (const char* value : {" 12.5 ", " !! ", " x\x01y "}) {
        XmlTreeNode::AddClearSection(XmlTreeNode::AddChild(group, "TP1"), XmlClearKind::CData,
                                     value);
        stream.CDataElement("TP1", value);
    }
    ASSERT_EQ(stream.Finish(), kXmlNoError); // closes Group and Root
    ASSERT_EQ(XmlTreeNode::WriteFile(PathOf("tree.xml"), document), kXmlNoError);
    EXPECT_EQ(ReadText(PathOf("stream.xml")), ReadText(PathOf("tree.xml")));
    EXPECT_EQ(ReadXmlFile(PathOf("stream.xml")).code, kXmlNoError);
    // Bell, form feed, the zero byte and the control in the CDATA section: four, once per file.
    EXPECT_TRUE(Logged("XML file written without 4 characters that XML cannot hold : " +
                       PathOf("stream.xml")));
    EXPECT_TRUE(Logged("XML file written without 4 characters that XML cannot hold : " +
                       PathOf("tree.xml")));
}

TEST_F(XmlStreamTest, AFileThatCannotBeMadeIsRefusedAndTheOldOneKept) {
    XmlStreamWriter missing(PathOf("no/such/folder.xml"));
    missing.Open("A");
    EXPECT_EQ(missing.Finish(), kXmlCannotOpenForWriting);
    std::filesystem::create_directory(PathOf("taken.xml"));
    XmlStreamWriter taken(PathOf("taken.xml"));
    taken.Open("A");
    EXPECT_NE(taken.Finish(), kXmlNoError);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("taken.xml")));
    for (const auto& entry : std::filesystem::directory_iterator(m_folders.Root()))
        EXPECT_FALSE(TemporaryOwner(entry.path().filename().string())) << entry.path();
}

} // namespace
