/*
 * Feeds XML text to ReadXmlBytes, and a few files to ReadXmlFile, and checks the tree or the
 * failure that comes back. A result carries a code, a line, a column and a node: ReadOk insists on
 * code 0 and passes the node on, while the failure tests look at the other fields as well. From
 * the node the tests walk down with Child and compare names, texts, attributes and raw sections.
 * The cases fix which node becomes the result, how white space and entities are treated, and where
 * an error position points.
 */
#include "XmlTreeTestFiles.h"
#include "core/TextCodec.h"
#include "core/XmlTree.h"

#include <gtest/gtest.h>

namespace {

// Matching ignores case, so "inner" finds "Inner"; a name that is not there gives an empty node.
XmlTreeNode Child(const XmlTreeNode& node, const char* name) {
    return XmlTreeNode::ChildByName(node, name);
}

XmlTreeNode ReadOk(const std::string& text, const std::string& firstTag = {}) {
    XmlReadResult result = ReadXmlBytes(text, firstTag);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The test goes on with whatever node came back.
    EXPECT_EQ(result.code, 0) << text;
    return result.node;
}

} // namespace

// Columns count from 1 and name the place just behind the last character read: "<a></b>" has 7
// characters and reports column 8. Position 0, 0 belongs to failures without a place in the text,
// such as empty input or a missing first tag.
TEST(XmlTreeRead, ErrorCodesWithLineAndColumn) {
    struct Case {
        std::string text;
        std::string firstTag;
        int code;
        int line;
        int column;
    };
    // An unclosed section is reported just behind its opener: "<a><!--" is 7 characters, so column
    // 8. The numeric rows mark the limits of a reference: it stands for one UTF-16 unit, so 0 and
    // 65536 are refused, and so is half a surrogate pair, whether alone, followed by a plain
    // letter or in the wrong order.
    const Case cases[] = {
        {"", "", 3, 0, 0},
        {"only text", "", 2, 1, 10},
        {"<!-- no element -->", "", 2, 1, 20},
        // An end tag that names the parent closes both: a warning at the end tag.
        {"<a><b></a>", "", 1, 1, 11},
        {"<a>\n<b>text", "", 1, 2, 8},
        {"<a></a></b>", "", 1, 1, 12},
        {"<a></b>", "", 6, 1, 8},
        {"<>", "", 2, 1, 3}, // no element at all outweighs the fault
        {"<a>< ></a>", "", 4, 1, 7},
        {"<a><=x/></a>", "", 4, 1, 6},
        {"<a></ >", "", 5, 1, 8},
        {"<a></a b>", "", 5, 1, 9},
        {"<a><!-- open</a>", "", 7, 1, 8},
        {"<a><![CDATA[x]></a>", "", 7, 1, 13},
        {"<a b=>", "", 8, 1, 7},
        {"<a =b/>", "", 8, 1, 5},
        {"<a <b/>", "", 8, 1, 5},
        {"<a", "", 8, 1, 3},
        {"<?xml version=\"1.0\"?><Client/>", "Server", 11, 0, 0},
        {"<Client/>", "Server", 11, 0, 0},
        // An unknown entity is found when the text ends: just behind the next "<" or "</".
        {"<a>x & y</a>", "", 12, 1, 11},
        {"<a>\n  <b>x&y\n</b></a>", "", 12, 3, 3},
        {"<a>x&y<b/></a>", "", 12, 1, 8},
        {"<a>&nbsp;</a>", "", 12, 1, 12},
        {"<a>&amp</a>", "", 12, 1, 10},
        {"<a>&#;</a>", "", 12, 1, 9},
        {"<a>&#x;</a>", "", 12, 1, 10},
        {"<a>&#12a;</a>", "", 12, 1, 12},
        {"<a>&#0;</a>", "", 12, 1, 10},
        {"<a>&#65536;</a>", "", 12, 1, 14},
        {"<a>&#x10000;</a>", "", 12, 1, 15},
        {"<a>&#xD800;</a>", "", 12, 1, 14},
        {"<a>&#xDE00;&#xD83D;</a>", "", 12, 1, 22},
        {"<a>&#xD83D;x</a>", "", 12, 1, 15},
        {"<a v=\"&bad;\"/>", "", 12, 1, 13},
    };
    for (const Case& c : cases) {
        XmlReadResult result = ReadXmlBytes(c.text, c.firstTag);
        EXPECT_EQ(result.code, c.code) << c.text;
        EXPECT_EQ(result.line, c.line) << c.text;
        EXPECT_EQ(result.column, c.column) << c.text;
        // Codes 1 and 2 are left out of this check; from 3 upward a failure must not hand back a
        // partial tree.
        if (c.code > 2) {
            EXPECT_TRUE(result.node.IsEmpty()) << c.text;
        }
    }
}

TEST(XmlTreeRead, MissingFileOrFolderIsFileNotFound) {
    XmlScratchFolder folder;
    // Path("") is the scratch folder itself, so opening a directory has to count as not found too.
    for (const std::string& path : {folder.Path("absent.xml"), folder.Path("")}) {
        XmlReadResult result = ReadXmlFile(path);
        EXPECT_EQ(result.code, 10) << path;
        EXPECT_EQ(result.line, 0);
        EXPECT_EQ(result.column, 0);
    }
    // A file that exists but holds nothing gives 3, the same code as empty text, and not 10.
    EXPECT_EQ(ReadXmlFile(folder.Write("empty.xml", "")).code, 3);
}

TEST(XmlTreeRead, ADeclarationHoldsTheDocumentElementButALoneElementIsTheResult) {
    const std::string body = "<Client>\n\t<ComPort>4</ComPort>\n</Client>\n";

    XmlTreeNode declared = ReadOk("<?xml version=\"1.0\"?>\n" + body);
    EXPECT_TRUE(declared.IsDeclaration());
    EXPECT_EQ(declared.Name(), "xml");
    EXPECT_EQ(Child(Child(declared, "Client"), "ComPort").Text(), "4");
    // The declaration is the root here: no document node is left above it.
    EXPECT_TRUE(XmlTreeNode::Parent(declared).IsEmpty());

    XmlTreeNode alone = ReadOk(body);
    EXPECT_EQ(alone.Name(), "Client");
    // The result is Client itself, so a search for Client below it finds nothing. Code that steps
    // down by that name first works only on files with a declaration.
    EXPECT_TRUE(Child(alone, "Client").IsEmpty());
    EXPECT_EQ(Child(alone, "ComPort").Text(), "4");
    EXPECT_TRUE(XmlTreeNode::Parent(alone).IsEmpty());

    // Anything beside the single element keeps the nameless document node.
    XmlTreeNode document = ReadOk("loose <a/>");
    EXPECT_FALSE(document.HasName());
    EXPECT_EQ(document.Text(), "loose");
    EXPECT_EQ(document.ChildCount(), 1);
}

TEST(XmlTreeRead, RequiredFirstTagIsTheResultOrItsFirstChildOfThatName) {
    EXPECT_EQ(ReadOk("<client><x/></client>", "CLIENT").Name(), "client");
    // Other is passed over and Client is returned with the spelling of the file, not of the
    // request.
    XmlTreeNode found = ReadOk("<?xml version=\"1.0\"?><Other/><Client><x/></Client>", "client");
    EXPECT_EQ(found.Name(), "Client");
    EXPECT_EQ(found.ChildCount(), 1);
}

TEST(XmlTreeRead, TopLevelDeclarationOwnsWhatFollowsNestedOneOwnsNothing) {
    XmlTreeNode top = ReadOk("<?xml version=\"1.0\" encoding=\"utf-16\" standalone?>"
                             "<a><?pi x=1?><b/></a><c/>");
    // Both a and c hang below the declaration, although the text puts them after it.
    ASSERT_EQ(top.ChildCount(), 2);
    std::vector<XmlAttribute> attributes = top.Attributes();
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[0].name, "version");
    EXPECT_EQ(attributes[0].value, "1.0");
    EXPECT_EQ(attributes[1].value, "utf-16");
    EXPECT_EQ(attributes[2].name, "standalone");
    // An attribute without "=" has no value at all, which is kept apart from an empty one.
    EXPECT_FALSE(attributes[2].value.has_value());

    XmlTreeNode a = Child(top, "a");
    // The nested declaration and b are siblings; were b taken into the declaration, a would have
    // one child.
    ASSERT_EQ(a.ChildCount(), 2);
    XmlTreeNode pi = XmlTreeNode::ChildAt(a, 0);
    EXPECT_TRUE(pi.IsDeclaration());
    EXPECT_EQ(pi.ChildCount(), 0);
    EXPECT_EQ(pi.Attributes().at(0).value, "1");
    EXPECT_EQ(XmlTreeNode::ChildAt(a, 1).Name(), "b");
}

TEST(XmlTreeRead, DeclarationQuestionMarkBelongsToTheClose) {
    const std::pair<const char*, const char*> cases[] = {
        {"<?xml?><a/>", "xml"},
        {"<?xml version=1.0?><a/>", "1.0"},
        {"<?xml version=\"1.0\"?><a/>", "1.0"},
        {"<?xml version=\"1.0\" ?><a/>", "1.0"},
    };
    for (const auto& [text, expected] : cases) {
        XmlTreeNode declaration = ReadOk(text);
        std::vector<XmlAttribute> attributes = declaration.Attributes();
        // Takes the last token before "?>": the name when there are no attributes, else the last
        // value. A question mark read into it would show as "xml?" or "1.0?".
        std::string last = attributes.empty() ? declaration.Name() : *attributes.back().value;
        EXPECT_EQ(last, expected) << text;
        // Catches the other slip, a question mark taken for an attribute of its own.
        EXPECT_LE(attributes.size(), 1u) << text;
    }
}

TEST(XmlTreeRead, AttributesAndTheirForms) {
    // Covers double quotes, single quotes, no quotes, no value, and spaces around "=".
    XmlTreeNode node = ReadOk("<a one=\"x &amp; y\" two='it' three=bare flag four = \"4\"/>");
    std::vector<XmlAttribute> attributes = node.Attributes();
    ASSERT_EQ(attributes.size(), 5u);
    EXPECT_EQ(attributes[0].value, "x & y");
    EXPECT_EQ(attributes[1].value, "it");
    EXPECT_EQ(attributes[2].value, "bare");
    EXPECT_EQ(attributes[3].name, "flag");
    EXPECT_FALSE(attributes[3].value.has_value());
    EXPECT_EQ(attributes[4].name, "four");
    EXPECT_EQ(attributes[4].value, "4");
    // Attributes are not among the items, which hold only what lies between the tags.
    EXPECT_TRUE(node.Items().empty());
}

TEST(XmlTreeRead, EntitiesInAnyCaseAndNumericReferences) {
    XmlTreeNode node =
        ReadOk("<a>\n\t &AMP;&lt;&Gt;&QUOT;&aPoS; &#65;&#x42;&#X43;&#xe9;&#8364;  inner  "
               "space \r\n</a>");
    // White space goes from both ends only; the double spaces inside stay. 0xE9 becomes the bytes
    // C3 A9, and 8364, which is 0x20AC, becomes E2 82 AC.
    EXPECT_EQ(node.Text(), "&<>\"' ABC\xC3\xA9\xE2\x82\xAC  inner  space");
}

TEST(XmlTreeRead, NumericReferencesAreUtf16UnitsSoAPairMakesOneCharacter) {
    // 55357 is 0xD83D, so both lines spell the pair D83D DE00, which is character 0x1F600 and four
    // bytes in UTF-8. Decimal and hexadecimal halves may be mixed.
    EXPECT_EQ(ReadOk("<a>&#55357;&#xde00;!</a>").Text(), "\xF0\x9F\x98\x80!");
    EXPECT_EQ(ReadOk("<a v=\"&#xD83D;&#56832;\"/>").Attributes().at(0).value, "\xF0\x9F\x98\x80");
}

TEST(XmlTreeRead, WhitespaceOnlyTextIsNoText) {
    XmlTreeNode node = ReadOk("<a> \t\r\n <b/> \n </a>");
    EXPECT_FALSE(node.HasText());
    EXPECT_EQ(node.Text(), "");
    // The single item is b; the blank runs before and after it leave nothing behind.
    EXPECT_EQ(node.Items().size(), 1u);
}

TEST(XmlTreeRead, CommentBetweenTwoTextsIsJoinedAway) {
    XmlTreeNode joined = ReadOk("<a>one <!-- note --> two</a>");
    // Each part is trimmed before the join, so "one " and " two" give "onetwo" with no space
    // between them.
    EXPECT_EQ(joined.Texts(), std::vector<std::string>{"onetwo"});
    EXPECT_TRUE(joined.ClearSections().empty());
    EXPECT_EQ(joined.Items().size(), 1u);

    // Other sections, and a comment with no text before it, stay.
    XmlTreeNode cdata = ReadOk("<a>one<![CDATA[ x ]]>two</a>");
    EXPECT_EQ(cdata.Texts(), (std::vector<std::string>{"one", "two"}));
    XmlTreeNode leading = ReadOk("<a><!--c-->two</a>");
    EXPECT_EQ(leading.ClearSections().size(), 1u);
    EXPECT_EQ(leading.Text(), "two");
}

TEST(XmlTreeRead, ClearSectionsKeepTheirContentRaw) {
    // A DOCTYPE with a bracketed part runs to "]>", so the ">" that ends the ENTITY line does not
    // close it; one without brackets ends at the first ">".
    XmlTreeNode top = ReadOk("<!DOCTYPE a [<!ENTITY e 'v'>]><!DOCTYPE b><a><![CDATA[ 1 < 2 &amp; "
                             "]]><PRE>\n<x>\n</PRE><!---->tail</a>");
    std::vector<XmlClearSection> top_sections = top.ClearSections();
    ASSERT_EQ(top_sections.size(), 2u);
    EXPECT_EQ(top_sections[0].content, " a [<!ENTITY e 'v'>");
    EXPECT_EQ(top_sections[0].closer, "]>");
    EXPECT_EQ(top_sections[1].content, " b");
    EXPECT_EQ(top_sections[1].closer, ">");

    XmlTreeNode a = Child(top, "a");
    std::vector<XmlClearSection> sections = a.ClearSections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].opener, "<![CDATA[");
    // Entities are not decoded in here: "&amp;" stays five characters.
    EXPECT_EQ(sections[0].content, " 1 < 2 &amp; ");
    // "<x>" inside PRE is plain content. Read as an element, it would lack its end tag.
    EXPECT_EQ(sections[1].content, "\n<x>\n");
    // "<!---->" is a comment with nothing in it and still counts as a section.
    EXPECT_EQ(sections[2].content, "");
    EXPECT_EQ(a.Text(), "tail");
}

TEST(XmlTreeRead, StrayPunctuationInContentIsText) {
    // Between tags only "<" starts markup, so the unpaired quote before w does not swallow the end
    // tag.
    EXPECT_EQ(ReadOk("<a> x = \"y\" /> z > 'w </a>").Text(), "x = \"y\" /> z > 'w");
}

TEST(XmlTreeRead, EndTagNameStopsAtSlashAndNamesMatchWithoutCase) {
    // "</INNER/junk>" closes Inner: the name ends at the slash and the rest is ignored.
    XmlTreeNode node = ReadOk("<Outer><Inner>v</INNER/junk></outer>");
    EXPECT_EQ(Child(node, "inner").Text(), "v");
}

TEST(XmlTreeRead, EveryEncodingReadsToTheSameTree) {
    // The declaration names no encoding, so the bytes alone must tell the reader which one it is.
    // The accented letter and the euro sign differ in all three encodings, so a wrong choice
    // changes the text.
    const std::string text = "<?xml version=\"1.0\"?>\n<Client>\n\t<Name>Caf\xC3\xA9 \xE2\x82\xAC"
                             "</Name>\n</Client>\n";
    const std::string utf16 = Utf16LeToBytes(Utf8ToUtf16(text));
    const std::pair<const char*, std::string> files[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text},
        {"Windows-1252", Utf8ToCp1252(text)},
        {"UTF-16LE with mark", "\xFF\xFE" + utf16},
        {"UTF-16LE without mark", utf16},
    };
    for (const auto& [label, bytes] : files) {
        XmlTreeNode name = Child(Child(ReadOk(bytes), "Client"), "Name");
        EXPECT_EQ(name.Text(), "Caf\xC3\xA9 \xE2\x82\xAC") << label;
    }
}

TEST(XmlTreeRead, ErrorPositionCountsUtf16CharactersAfterTheMark) {
    XmlReadResult result = ReadXmlBytes(Utf16File("<a>\xC3\xA9\xC3\xA9&x;</a>"));
    EXPECT_EQ(result.code, 12);
    EXPECT_EQ(result.line, 1);
    // "<a>", two letters, "&x;" and "</" make 10 characters, hence 11. Counting UTF-8 bytes would
    // give 13.
    EXPECT_EQ(result.column, 11);
}

TEST(XmlTreeRead, TextEndsAtAZeroCharacter) {
    // The length is passed because the constructor would otherwise stop at the zero: 8 characters,
    // the zero and "<b>" make 12. Were "<b>" read, the unclosed element would give code 1.
    XmlReadResult result = ReadXmlBytes(std::string("<a>x</a>\0<b>", 12));
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.node.Name(), "a");
}

TEST(XmlTreeRead, DeepNestingDoesNotExhaustTheStack) {
    std::string text;
    // Code that called itself once per level, in reading or in freeing the tree, would need
    // 200,000 nested calls.
    const int depth = 200000;
    for (int i = 0; i < depth; ++i)
        text += "<n>";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    XmlReadResult result = ReadXmlBytes(text);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.node.ChildCount(), 1);
}
