/*
 * Checks what XmlTreeNode::WriteFile puts on disk and what it leaves there when it fails. Trees
 * are parsed from text or built by hand, written into a scratch folder, and read back as bytes or
 * through OpenFile. Most comparisons take the whole output, so indentation, declaration line and
 * escaping all count. The last tests turn to the file system: return codes, the old file's
 * contents, leftover temporary files, links and modes.
 */
#include "XmlTreeTestFiles.h"
#include "core/TemporaryNames.h"
#include "core/XmlTree.h"
#include "support/ScopedFileSizeLimit.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

XmlTreeNode Child(const XmlTreeNode& node, const char* name) {
    return XmlTreeNode::ChildByName(node, name);
}

// Writes the node and returns the file's text (checked to be UTF-16LE with its mark).
std::string WrittenText(const XmlTreeNode& node) {
    // The folder lives only for this call, so each call writes a new file and never replaces one.
    XmlScratchFolder folder;
    std::string path = folder.Path("out.xml");
    EXPECT_EQ(XmlTreeNode::WriteFile(path, node), 0);
    std::string bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
    // Skips the two bytes of the mark, which are not part of the text.
    return Utf16ToUtf8(BytesToUtf16Le(bytes.substr(2)));
}

} // namespace

// The layout is the writer's own, not the input's: CRLF becomes LF, two spaces become a tab, and
// "<Logo></Logo>" shrinks to "<Logo/>".
TEST(XmlTreeWrite, ConfigurationFileIsRewrittenByteForByte) {
    XmlScratchFolder folder;
    std::string path = folder.Write(
        "Client.xml", Utf16File("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n"
                                "<Client>\r\n  <ComPort>4</ComPort>\r\n  <Logo></Logo>\r\n"
                                "  <Language>English</Language>\r\n  <Proxy/>\r\n</Client>\r\n"));
    XmlTreeNode top = XmlTreeNode::OpenFile(path);
    XmlTreeNode client = Child(top, "Client");
    // Child returns a node by value, yet the change shows when top is written: both refer to the
    // same tree.
    XmlTreeNode::SetText(Child(client, "ComPort"), "6");
    // An empty text is not the same as no text: "<Proxy/>" turns into "<Proxy></Proxy>".
    XmlTreeNode::SetText(Child(client, "Proxy"), "");
    ASSERT_EQ(XmlTreeNode::WriteFile(path, top), 0);

    EXPECT_EQ(ReadBytes(path),
              Utf16File("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\n"
                        "<Client>\n\t<ComPort>6</ComPort>\n\t<Logo/>\n"
                        "\t<Language>English</Language>\n\t<Proxy></Proxy>\n</Client>\n"));
}

TEST(XmlTreeWrite, DeclarationLineIsAddedOnlyWhenTheTreeHasNone) {
    XmlTreeNode declaration = XmlTreeNode::CreateDeclaration();
    XmlTreeNode::AddVersionAttribute(declaration);
    XmlTreeNode root = XmlTreeNode::AddChild(declaration, "Root");
    EXPECT_EQ(WrittenText(declaration), "<?xml version=\"1.0\"?>\n<Root/>\n");
    // Root still sits below the declaration, but writing starts at the node given. The parent's
    // line is therefore out of reach and a standard one is put in front.
    EXPECT_EQ(WrittenText(root), "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<Root/>\n");

    // A nameless document that begins with a declaration carries its own line.
    XmlTreeNode document = ReadXmlBytes("<?xml version=\"1.0\"?><a/> loose").node;
    // Top-level elements start at the margin, while loose text beside them gets a tab.
    EXPECT_EQ(WrittenText(document), "<?xml version=\"1.0\"?>\n<a/>\n\tloose\n");
    XmlTreeNode plain = ReadXmlBytes("<a/> loose").node;
    EXPECT_EQ(WrittenText(plain), "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<a/>\n\tloose\n");
}

TEST(XmlTreeWrite, IndentationAndLineForms) {
    // An element that holds only text stays on one line, like Name. With other content, each item
    // goes on its own line, one tab deeper than its parent.
    XmlTreeNode tree = ReadXmlBytes("<Plan id=\"7\" flag><Name>One</Name>lead<Empty/>"
                                    "<Group><Item>x</Item></Group><!-- note -->tail</Plan>")
                           .node;
    ASSERT_FALSE(tree.IsEmpty());
    EXPECT_EQ(WrittenText(tree), "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
                                 "<Plan id=\"7\" flag>\n"
                                 "\t<Name>One</Name>\n"
                                 "\tlead\n"
                                 "\t<Empty/>\n"
                                 "\t<Group>\n"
                                 "\t\t<Item>x</Item>\n"
                                 "\t</Group>\n"
                                 "\t<!-- note -->\n"
                                 "\ttail\n"
                                 "</Plan>\n");
}

TEST(XmlTreeWrite, SpecialCharactersAndWhitespaceRoundTrip) {
    // Ends in a literal "&amp;", which must go out as "&amp;amp;"; written unchanged it would come
    // back as a bare "&".
    const std::string special = "a & b < c > d \" e ' f &amp;";
    XmlTreeNode root = ReadXmlBytes("<Root attr=\"&lt;&apos;&quot;&gt;&amp;\"/>").node;
    XmlTreeNode::SetText(XmlTreeNode::AddChild(root, "Special"), special);
    XmlTreeNode::SetText(XmlTreeNode::AddChild(root, "Padded"), "  padded\t ");
    // Reading drops text made of white space only, so this survives only if its characters are
    // written as references.
    XmlTreeNode::SetText(XmlTreeNode::AddChild(root, "Blank"), " \n ");

    XmlScratchFolder folder;
    std::string path = folder.Path("round.xml");
    ASSERT_EQ(XmlTreeNode::WriteFile(path, root), 0);
    std::string text = Utf16ToUtf8(BytesToUtf16Le(ReadBytes(path).substr(2)));
    EXPECT_NE(text.find("attr=\"&lt;&apos;&quot;&gt;&amp;\""), std::string::npos) << text;
    EXPECT_NE(text.find("a &amp; b &lt; c &gt; d &quot; e &apos; f &amp;amp;"), std::string::npos);

    // The file has the declaration line that the writer added, so OpenFile returns that
    // declaration and Root is its child.
    XmlTreeNode back = Child(XmlTreeNode::OpenFile(path), "Root");
    EXPECT_EQ(back.Attributes().at(0).value, "<'\">&");
    EXPECT_EQ(Child(back, "Special").Text(), special);
    // White space at the ends is written as references, so it comes back too.
    EXPECT_NE(text.find("<Padded>&#32;&#32;padded&#9;&#32;</Padded>"), std::string::npos) << text;
    EXPECT_EQ(Child(back, "Padded").Text(), "  padded\t ");
    EXPECT_EQ(Child(back, "Blank").Text(), " \n ");
}

TEST(XmlTreeWrite, ClearSectionIsWrittenRaw) {
    XmlTreeNode declaration = XmlTreeNode::CreateDeclaration();
    XmlTreeNode::AddVersionAttribute(declaration);
    XmlTreeNode cell = XmlTreeNode::AddChild(XmlTreeNode::AddChild(declaration, "Row"), "Cell");
    XmlTreeNode::AddClearSection(cell, XmlClearKind::CData, "1 < 2 & \"q\"");
    // Position 0 puts the comment before the CDATA section added earlier; without a position a
    // section goes to the end.
    XmlTreeNode::AddClearSection(cell, XmlClearKind::Comment, " first ", 0);
    EXPECT_EQ(WrittenText(declaration), "<?xml version=\"1.0\"?>\n<Row>\n\t<Cell>\n"
                                        "\t\t<!-- first -->\n\t\t<![CDATA[1 < 2 & \"q\"]]>\n"
                                        "\t</Cell>\n</Row>\n");
}

TEST(XmlTreeWrite, CannotOpenGivesFifteenAndLeavesTheTargetAlone) {
    XmlScratchFolder folder;
    XmlTreeNode node = XmlTreeNode::CreateDeclaration();
    std::filesystem::create_directory(folder.Path("folder.xml"));
    // The two ways to get 15 here are a parent folder that does not exist and a target that is
    // itself a folder.
    EXPECT_EQ(XmlTreeNode::WriteFile(folder.Path("no/such/folder.xml"), node), 15);
    EXPECT_EQ(XmlTreeNode::WriteFile(folder.Path("folder.xml"), node), 15);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("folder.xml")));

    std::string kept = folder.Write("kept.xml", "old");
    // An empty node gives 16, not 15, and the existing file is left as it was.
    EXPECT_EQ(XmlTreeNode::WriteFile(kept, XmlTreeNode()), 16);
    EXPECT_EQ(ReadBytes(kept), "old");
    if (::geteuid() != 0) { // root may write anything
        ::chmod(kept.c_str(), 0444);
        // Renaming over a file needs only a writable folder, so this makes sure that the file's
        // own mode is respected as well.
        EXPECT_EQ(XmlTreeNode::WriteFile(kept, node), 15);
        EXPECT_EQ(ReadBytes(kept), "old");
    }
    // No name left in the folder may be one that TemporaryOwner recognises, whichever attempt
    // above failed.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
        EXPECT_FALSE(TemporaryOwner(entry.path().filename().string())) << entry.path();
}

TEST(XmlTreeWrite, FailedWriteKeepsTheOldFileWhole) {
    XmlScratchFolder folder;
    std::string path = folder.Write("Client.xml", "previous contents");
    XmlTreeNode root = XmlTreeNode::CreateDeclaration();
    // 4096 characters take at least 8192 bytes in UTF-16, well past the limit of 1000.
    XmlTreeNode::SetText(XmlTreeNode::AddChild(root, "Big"), std::string(4096, 'x'));

    // A file-size limit makes the write fail part way, as a full disk would.
    int code = 0;
    {
        // The inner block ends the limit before the checks run, so their own output is not subject
        // to it.
        const ScopedFileSizeLimit limit(1000);
        code = XmlTreeNode::WriteFile(path, root);
    }

    EXPECT_EQ(code, 16);
    EXPECT_EQ(ReadBytes(path), "previous contents");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
        ++files;
    EXPECT_EQ(files, 1) << "the temporary file is removed";
}

TEST(XmlTreeWrite, ReplacingKeepsModeAndWritesThroughLinks) {
    XmlScratchFolder folder;
    std::string real = folder.Write("real.xml", "old");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, folder.Path("link.xml"));
    XmlTreeNode node = XmlTreeNode::CreateDeclaration();

    // The link's target must be replaced, not the link: renaming onto the link's own path would
    // leave a plain file there and real.xml unchanged.
    ASSERT_EQ(XmlTreeNode::WriteFile(folder.Path("link.xml"), node), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("link.xml")));
    EXPECT_EQ(ReadBytes(real), Utf16File("<?xml?>\n"));
    struct stat info {};
    ::stat(real.c_str(), &info);
    // The mask drops the file-type bits. 0640 differs from the 0600 that mkstemp gives and from
    // the common 0644, so a mode that was not carried over shows up.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}
