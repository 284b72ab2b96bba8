// The XML reader and writer on inputs built to hurt them: size, names the writer cannot put back,
// white space at the ends of texts, files that are not plain files.
#include "XmlTreeTestFiles.h"
#include "core/XmlTree.h"
#include "support/CpuTime.h"
#include "support/XmlTreeCompare.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace {

// Far above a linear read of these sizes, even under the sanitizers; a quadratic one needed
// seconds to tens of seconds. Counted in the processor time of the reading thread, which a busy
// machine does not lengthen.
constexpr std::chrono::milliseconds kReadBudget{3000};

std::string QuotedAttributes(int count) {
    std::string text = "<a";
    for (int i = 0; i < count; ++i)
        text += " k" + std::to_string(i) + "=\"v\"";
    return text + "/>";
}

std::string CommentJoinedTexts(int count) {
    std::string text = "<a>";
    for (int i = 0; i < count; ++i)
        text += "t<!--c-->";
    return text + "t</a>";
}

std::chrono::milliseconds TimeOfRead(const std::string& text, int& code) {
    const double start = CpuSeconds(RUSAGE_THREAD);
    code = ReadXmlBytes(text).code;
    return std::chrono::milliseconds(
        static_cast<long long>((CpuSeconds(RUSAGE_THREAD) - start) * 1000));
}

XmlTreeNode ReadOk(const std::string& text) {
    XmlReadResult result = ReadXmlBytes(text);
    EXPECT_EQ(result.code, 0) << text;
    return result.node;
}

} // namespace

TEST(XmlRobustness, ManyQuotedValuesAndCommentJoinsReadInLinearTime) {
    for (const std::string& text : {QuotedAttributes(80000), CommentJoinedTexts(80000)}) {
        int code = -1;
        EXPECT_LT(TimeOfRead(text, code), kReadBudget) << text.substr(0, 40);
        EXPECT_EQ(code, 0);
    }
    const XmlTreeNode joined = ReadOk(CommentJoinedTexts(3));
    EXPECT_EQ(joined.Texts(), std::vector<std::string>{"tttt"});
    EXPECT_TRUE(joined.ClearSections().empty());
    EXPECT_EQ(ReadOk(QuotedAttributes(3)).Attributes().size(), 3u);
}

// A name the writer would print so that the reader takes it for something else is refused as it
// is read, where a bad name always was: code 4 (8 for an attribute name), at the name.
TEST(XmlRobustness, NamesTheWriterCannotPutBackAreRefusedWhenRead) {
    struct Case {
        std::string text;
        int code;
        int column;
    };
    const Case cases[] = {
        {"<r><\t?/></r>", 4, 7},         // written back as "<?/>"
        {"<r><?\?></r>", 4, 8},          // a declaration left without a name
        {"<r>< !--x/></r>", 4, 10},      // would open a comment
        {"<r>< ![CDATA[x/></r>", 4, 15}, // would open a CDATA section
        {"<r>< !DOCTYPE/></r>", 4, 14},  // would open a DOCTYPE
        {"<r>< PRE>x</PRE></r>", 4, 10}, // would open a PRE section
        {"<r>< \"a>x</\"a></r>", 4, 8},  // would start a quoted string
        {"<r><a/ >x</a/></r>", 4, 8},    // "<a/>" closes at once
        {"<r><a \"b=c/></r>", 8, 11},    // "\"b=\"c\"" is a quoted string
        {"<r><a b/ c/></r>", 8, 11},     // "b/" as the last attribute would end the tag
    };
    for (const Case& c : cases) {
        const XmlReadResult result = ReadXmlBytes(c.text);
        EXPECT_EQ(result.code, c.code) << c.text;
        EXPECT_EQ(result.line, 1) << c.text;
        EXPECT_EQ(result.column, c.column) << c.text;
    }
}

// Found by the round-trip fuzz target: an end tag closed the top-level declaration, and what
// followed it could not be written back outside the declaration.
TEST(XmlRobustness, NoEndTagClosesADeclaration) {
    const XmlReadResult result = ReadXmlBytes("<?t>&#32;</t>\xFF\xFF\xFF\xFF\xFF\xFF\x03\x18");
    EXPECT_EQ(result.code, kXmlUnmatchedEndTag);
    EXPECT_EQ(result.line, 1);
    EXPECT_EQ(result.column, 14);
    EXPECT_EQ(ReadXmlBytes("<?xml?><a>x</a>").code, 0);
}

// Found by the round-trip fuzz target: a declaration after the document's first element. The
// declaration line the writer put first took it in, with all it held.
TEST(XmlRobustness, ADeclarationAfterTheFirstElementIsWrittenWithoutALineBeforeIt) {
    const XmlTreeNode node = ReadOk("<t>&#32;I><?x>]]</t><?x>]]mlt>&#32;I><?x>]\x01");
    EXPECT_EQ(XmlRoundTripDifference(node), std::nullopt);
    EXPECT_FALSE(Utf16ToUtf8(BytesToUtf16Le(XmlFileBytes(node).substr(2))).starts_with("<?xml"));
}

// Found by the round-trip fuzz target: a top-level declaration ended by "/>" held nothing, and
// written back with "?>" it took in what followed it.
TEST(XmlRobustness, ATopLevelDeclarationHoldsWhatFollowsHoweverItsTagEnds) {
    const XmlTreeNode node = ReadOk("<?xmTYPE y/>;\x80\x00&#32;</a>");
    EXPECT_TRUE(node.IsDeclaration());
    EXPECT_EQ(node.Texts(), std::vector<std::string>{";\u20AC"});
    EXPECT_EQ(XmlRoundTripDifference(node), std::nullopt);
}

TEST(XmlRobustness, WhatTheReaderAcceptsIsWrittenBackAsTheSameTree) {
    const char* const texts[] = {
        "<?xml version=\"1.0\"?>\n<Client><From>a&amp;b</From><To/></Client>",
        "<PRE/>",
        "<PRE a=\"1\">x</PRE>",
        "<pre>x</pre>",
        "<a?>x</a?>",
        "<a!b>x</a!b>",
        "<a b?=1 c=\"&lt;&quot;\" d/>",
        "<a><![CDATA[<x>]]>t<!DOCTYPE y [<z>]>u<!--c--></a>",
        "<?xml?><a>t<!--c--></a><b/>",
        "top<a/>text",
        "<!--c--><?xml version=\"1.0\"?><a/>",
        "<a><?pi x?>t</a>",
        "<a>\tin  side\r\n</a>",
    };
    for (const char* text : texts) {
        const XmlTreeNode node = ReadOk(text);
        EXPECT_EQ(XmlRoundTripDifference(node), std::nullopt) << text;
    }
}

// White space at the ends of a text is written as references, so it survives the reader's trim.
TEST(XmlRobustness, BlanksAtTheEndsOfTextsSurviveWriteAndRead) {
    const std::string values[] = {" ", "Plan name: ", "  /data/folder ", "\tx\n", "a \r\n b", "\r"};
    for (const std::string& value : values) {
        const XmlTreeNode declaration = XmlTreeNode::CreateDeclaration();
        XmlTreeNode::AddVersionAttribute(declaration);
        const XmlTreeNode root = XmlTreeNode::AddChild(declaration, "Client");
        XmlTreeNode::SetText(XmlTreeNode::AddChild(root, "Key"), value);
        XmlTreeNode::AddText(XmlTreeNode::AddChild(root, "Two"), value);
        XmlTreeNode::AddChild(XmlTreeNode::ChildByName(root, "Two"), "c");
        const XmlReadResult back = ReadXmlBytes(XmlFileBytes(declaration));
        ASSERT_EQ(back.code, 0);
        const XmlTreeNode client = XmlTreeNode::ChildByName(back.node, "Client");
        EXPECT_EQ(XmlTreeNode::ChildByName(client, "Key").Text(), value);
        EXPECT_EQ(XmlTreeNode::ChildByName(client, "Two").Text(), value);
    }
    EXPECT_EQ(ReadOk("<t>&#32;</t>").Text(), " ");
    EXPECT_EQ(XmlRoundTripDifference(ReadOk("<t>&#32;</t>")), std::nullopt);
}

// A FIFO would block the read (or never end), a device never end: only plain files are read.
TEST(XmlRobustness, OnlyPlainFilesAreRead) {
    XmlScratchFolder folder;
    const std::string fifo = folder.Path("Client.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {fifo, std::string("/dev/zero"), std::string("/dev/null"), folder.Path("")}) {
        const XmlReadResult result = ReadXmlFile(path);
        EXPECT_EQ(result.code, kXmlFileNotFound) << path;
        EXPECT_EQ(result.line, 0);
        EXPECT_EQ(result.column, 0);
    }
    EXPECT_EQ(ReadXmlFile(folder.Write("plain.xml", "<a/>")).code, 0);
}

// What XML 1.0 cannot hold (controls but tab, line feed and carriage return) never enters a tree
// read from a file, raw or as a reference, so what is read can always be written back.
TEST(XmlRobustness, CharactersXmlCannotHoldAreLeftOutOnReading) {
    const XmlTreeNode node = ReadOk("<a k=\"v\x01&#2;w\">x&#1;y\x02<![CDATA[c\x03]]>\x04</a>");
    ASSERT_EQ(node.Name(), "a");
    EXPECT_EQ(node.Texts(), std::vector<std::string>{"xy"});
    EXPECT_EQ(node.Attributes().front().value, "vw");
    EXPECT_EQ(node.ClearSections().front().content, "c");
    EXPECT_EQ(XmlRoundTripDifference(node), std::nullopt);
}

// A left-out character inside what would become a section's end leaves no section that cannot be
// written back: such a file is refused.
TEST(XmlRobustness, LeftOutCharactersNeverJoinIntoASectionsEnd) {
    for (const char* text : {"<a><![CDATA[x]\x1b]>y]]></a>", "<a><!--x-\x01->y--></a>"})
        EXPECT_EQ(ReadXmlBytes(text).code, kXmlUnmatchedClearTagEnd) << text;
    EXPECT_EQ(ReadXmlBytes("<a><![CDATA[x]\x1by]]></a>").code, kXmlNoError);
}
