/*
 * Checks how a tree of XML nodes is built, searched and kept alive through its handles. Trees come
 * either from parsing a short text or from an empty declaration that serves as parent. A failed
 * lookup gives an empty node instead of an error, so calls can be chained and loops can end on it.
 * The last tests cover ownership: a handle keeps its node and everything below it, but not the
 * parent above.
 */
#include "core/XmlTree.h"

#include <gtest/gtest.h>

namespace {

// Lists child names in order, leaving out texts and clear sections, so a test can compare
// positions among the children alone.
std::vector<std::string> ChildNames(const XmlTreeNode& node) {
    std::vector<std::string> names;
    for (int i = 0; i < node.ChildCount(); ++i)
        names.push_back(XmlTreeNode::ChildAt(node, i).Name());
    return names;
}

} // namespace

TEST(XmlTreeNode, AddChildPositions) {
    struct Case {
        int position;
        std::vector<std::string> order;
    };
    // Position 0 puts the child first and 1 puts it between A and B. Any negative position, and
    // any at or past the end, appends.
    const Case cases[] = {
        {0, {"new", "A", "B"}}, {1, {"A", "new", "B"}},  {-1, {"A", "B", "new"}},
        {2, {"A", "B", "new"}}, {99, {"A", "B", "new"}}, {-7, {"A", "B", "new"}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh parent, or children from earlier cases would shift the
        // positions.
        XmlTreeNode parent = XmlTreeNode::CreateDeclaration();
        XmlTreeNode::AddChild(parent, "A");
        XmlTreeNode::AddChild(parent, "B");
        XmlTreeNode added = XmlTreeNode::AddChild(parent, "new", c.position);
        EXPECT_EQ(ChildNames(parent), c.order) << c.position;
        EXPECT_EQ(XmlTreeNode::Parent(added), parent);
    }
}

TEST(XmlTreeNode, PositionsCountEveryKindOfItem) {
    XmlTreeNode node = ReadXmlBytes("<n>t1<a/>t2<b/><!--c--></n>").node;
    ASSERT_EQ(node.Items().size(), 5u);
    // Place 2 is the second text: the new child goes between a and b in the children.
    XmlTreeNode::AddChild(node, "mid", 2);
    // Place 0 is in front of everything, including the first text, so this section becomes number
    // 0 of its kind and the comment that was there moves to 1.
    XmlTreeNode::AddClearSection(node, XmlClearKind::Pre, "p", 0);
    EXPECT_EQ(ChildNames(node), (std::vector<std::string>{"a", "mid", "b"}));
    std::vector<XmlItem> items = node.Items();
    // Each pair is a kind and an index within that kind, not a place in the whole list. The full
    // order is p, t1, a, mid, t2, b, c, so the child b is listed as child 2 although it stands at
    // place 5.
    const std::vector<std::pair<XmlItemKind, int>> expected = {
        {XmlItemKind::ClearSection, 0}, {XmlItemKind::Text, 0}, {XmlItemKind::Child, 0},
        {XmlItemKind::Child, 1},        {XmlItemKind::Text, 1}, {XmlItemKind::Child, 2},
        {XmlItemKind::ClearSection, 1}};
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].kind, expected[i].first) << i;
        EXPECT_EQ(items[i].index, expected[i].second) << i;
    }
    EXPECT_EQ(node.ClearSections().at(0).content, "p");
}

TEST(XmlTreeNode, LookupsByNameAndIndex) {
    XmlTreeNode root = ReadXmlBytes("<r><Key>1</Key><other/><KEY>2</KEY><key>3</key></r>").node;
    // The counter carries the search position from one call to the next and must start at 0. It
    // ends at 4, the number of children, and not at 3, the number of matches, because it also
    // passes over "other".
    int counter = 0;
    std::vector<std::string> found;
    for (XmlTreeNode key = XmlTreeNode::ChildByName(root, "kEy", &counter); key;
         key = XmlTreeNode::ChildByName(root, "kEy", &counter))
        found.push_back(key.Text());
    EXPECT_EQ(found, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(counter, 4);

    EXPECT_EQ(XmlTreeNode::ChildByNameAt(root, "key", 0).Text(), "1");
    EXPECT_EQ(XmlTreeNode::ChildByNameAt(root, "key", 2).Text(), "3");
    // An index of -1 asks for the last match, while 3 is one past the three matches and gives an
    // empty node.
    EXPECT_EQ(XmlTreeNode::ChildByNameAt(root, "key", -1).Text(), "3");
    EXPECT_TRUE(XmlTreeNode::ChildByNameAt(root, "key", 3).IsEmpty());
    EXPECT_TRUE(XmlTreeNode::ChildByNameAt(root, "none", -1).IsEmpty());
    EXPECT_EQ(XmlTreeNode::ChildAt(root, 1).Name(), "other");
    EXPECT_TRUE(XmlTreeNode::ChildAt(root, 4).IsEmpty());
    EXPECT_TRUE(XmlTreeNode::ChildAt(root, -1).IsEmpty());
    // The whole name has to match; a beginning such as "Ke" is not enough.
    EXPECT_TRUE(XmlTreeNode::ChildByName(root, "Ke").IsEmpty());

    // Ignoring case also works beyond ASCII, here for Ä and for Đ, a letter that Windows-1252 does
    // not have. The three bytes in front are the UTF-8 byte order mark, which the reader skips.
    XmlTreeNode accented = ReadXmlBytes("\xEF\xBB\xBF<r><\xC3\x84rger/><\xC4\x90/></r>").node;
    EXPECT_FALSE(XmlTreeNode::ChildByName(accented, "\xC3\xA4RGER").IsEmpty());
    EXPECT_FALSE(XmlTreeNode::ChildByName(accented, "\xC4\x91").IsEmpty());
}

TEST(XmlTreeNode, EmptyNodeTakesNothingAndReadsAsNothing) {
    // A handle without a node accepts every call: additions are dropped, lookups give another
    // empty handle, and SetText reports that nothing was stored by returning no value.
    XmlTreeNode empty;
    EXPECT_TRUE(XmlTreeNode::AddChild(empty, "x").IsEmpty());
    XmlTreeNode::AddText(empty, "dropped");
    XmlTreeNode::AddVersionAttribute(empty);
    XmlTreeNode::AddClearSection(empty, XmlClearKind::CData, "dropped");
    EXPECT_FALSE(XmlTreeNode::SetText(empty, "v").has_value());
    EXPECT_TRUE(XmlTreeNode::ChildByName(empty, "x").IsEmpty());
    EXPECT_TRUE(XmlTreeNode::ChildByNameAt(empty, "x", -1).IsEmpty());
    EXPECT_TRUE(XmlTreeNode::ChildAt(empty, 0).IsEmpty());
    EXPECT_TRUE(XmlTreeNode::Parent(empty).IsEmpty());
    EXPECT_FALSE(empty.HasName());
    EXPECT_EQ(empty.Text(), "");
    EXPECT_EQ(empty.ChildCount(), 0);
}

TEST(XmlTreeNode, SetTextReplacesTheFirstTextOnly) {
    XmlTreeNode node = XmlTreeNode::CreateDeclaration();
    // With no text yet, SetText adds one; the second call finds "one" and replaces it, leaving
    // "two" in its place.
    EXPECT_EQ(XmlTreeNode::SetText(node, "one"), "one");
    XmlTreeNode::AddText(node, "two");
    EXPECT_EQ(XmlTreeNode::SetText(node, "uno"), "uno");
    EXPECT_EQ(node.Texts(), (std::vector<std::string>{"uno", "two"}));
}

TEST(XmlTreeNode, AChildOutlivesItsDroppedParentAsARoot) {
    XmlTreeNode child;
    XmlTreeNode grandchild;
    {
        // This handle is the only one on the root, so the end of the block drops the root and its
        // child d. The handle on c lives outside and keeps that branch.
        XmlTreeNode root = ReadXmlBytes("<r><c><g>deep</g></c><d/></r>").node;
        XmlTreeNode::Assign(child, XmlTreeNode::ChildByName(root, "c"));
        grandchild = XmlTreeNode::ChildByName(child, "g");
        EXPECT_EQ(XmlTreeNode::Parent(child), root);
    }
    EXPECT_TRUE(XmlTreeNode::Parent(child).IsEmpty());
    EXPECT_EQ(XmlTreeNode::Parent(grandchild), child);
    // Drops the last handle on c. A link from child to parent does not keep the parent, so the
    // grandchild becomes a root in turn.
    XmlTreeNode::Release(child);
    EXPECT_TRUE(child.IsEmpty());
    // The grandchild's handle keeps it; its released parent is gone.
    EXPECT_EQ(grandchild.Text(), "deep");
    EXPECT_TRUE(XmlTreeNode::Parent(grandchild).IsEmpty());
}

TEST(XmlTreeNode, AssignAndReleaseCountReferences) {
    XmlTreeNode a = XmlTreeNode::CreateDeclaration();
    // Assigning a handle to itself must not let go of the only reference before taking the new
    // one.
    XmlTreeNode::Assign(a, a);
    EXPECT_EQ(a.Name(), "xml");

    // Both handles share one node, so releasing one empties that handle alone.
    XmlTreeNode b = a;
    XmlTreeNode::Release(a);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(b.Name(), "xml");

    XmlTreeNode other = XmlTreeNode::CreateDeclaration();
    XmlTreeNode::AddChild(other, "kept");
    XmlTreeNode::Assign(b, other);
    EXPECT_EQ(b, other);
    // From here b is the only holder of the second tree, and its child must still be there.
    XmlTreeNode::Release(other);
    EXPECT_EQ(XmlTreeNode::ChildAt(b, 0).Name(), "kept");
}
