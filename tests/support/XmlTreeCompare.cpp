/*
 * Decides whether two XML trees are equal and words the mismatch as text, with nullopt meaning
 * equal. Both public functions end in Difference, which walks the trees in pairs and checks a
 * pair's head, then its items, texts and clear sections, before queueing the children. The round
 * trip check first writes a node to bytes and reads them back, then works out where in the result
 * the original should sit, since a declaration line may now enclose it.
 */
#include "support/XmlTreeCompare.h"

#include <utility>
#include <vector>

namespace {

bool SameHead(const XmlTreeNode& a, const XmlTreeNode& b) {
    if (a.HasName() != b.HasName() || a.Name() != b.Name() ||
        a.IsDeclaration() != b.IsDeclaration())
        return false;
    const auto attributesA = a.Attributes();
    const auto attributesB = b.Attributes();
    if (attributesA.size() != attributesB.size())
        return false;
    // Attributes are matched by position, so the same two attributes in swapped order count as a
    // difference.
    for (size_t i = 0; i < attributesA.size(); ++i)
        if (attributesA[i].name != attributesB[i].name ||
            attributesA[i].value != attributesB[i].value)
            return false;
    return true;
}

bool SameClearSections(const XmlTreeNode& a, const XmlTreeNode& b) {
    const auto sectionsA = a.ClearSections();
    const auto sectionsB = b.ClearSections();
    if (sectionsA.size() != sectionsB.size())
        return false;
    for (size_t i = 0; i < sectionsA.size(); ++i)
        if (sectionsA[i].content != sectionsB[i].content ||
            sectionsA[i].opener != sectionsB[i].opener ||
            sectionsA[i].closer != sectionsB[i].closer)
            return false;
    return true;
}

// The items of both nodes, their texts and clear sections; the children are compared by the
// caller.
bool SameItems(const XmlTreeNode& a, const XmlTreeNode& b) {
    const auto itemsA = a.Items();
    const auto itemsB = b.Items();
    if (itemsA.size() != itemsB.size())
        return false;
    // Kind and index together fix the order in which the different items are mixed, which
    // comparing the separate lists would miss.
    for (size_t i = 0; i < itemsA.size(); ++i)
        if (itemsA[i].kind != itemsB[i].kind || itemsA[i].index != itemsB[i].index)
            return false;
    return a.Texts() == b.Texts() && SameClearSections(a, b);
}

std::string Describe(const XmlTreeNode& node) {
    return node.HasName() ? "<" + node.Name() + ">" : "the document node";
}

// Walks both trees with an explicit stack: a deep tree must not exhaust the call stack. The
// first pair's heads are compared only when compareHead is set.
std::optional<std::string> Difference(const XmlTreeNode& a, const XmlTreeNode& b,
                                      bool compareHead) {
    std::vector<std::pair<XmlTreeNode, XmlTreeNode>> pending{{a, b}};
    bool first = true;
    while (!pending.empty()) {
        auto [nodeA, nodeB] = std::move(pending.back());
        pending.pop_back();
        if ((compareHead || !first) && !SameHead(nodeA, nodeB))
            return "names or attributes differ at " + Describe(nodeA) + " and " + Describe(nodeB);
        first = false;
        if (!SameItems(nodeA, nodeB))
            return "items differ in " + Describe(nodeA);
        // SameItems has passed, so both nodes list matching kinds and indexes and i serves for
        // both. The last child pushed is popped first: with differences under children 0 and 2,
        // the one under 2 is reported.
        for (int i = 0; i < nodeA.ChildCount(); ++i)
            pending.emplace_back(XmlTreeNode::ChildAt(nodeA, i), XmlTreeNode::ChildAt(nodeB, i));
    }
    return std::nullopt;
}

// Tells whether the writer is expected to put a declaration line before this node: not for a
// declaration, nor for an unnamed node with one among its direct children. An unnamed node without
// children gives true.
bool GetsDeclarationLine(const XmlTreeNode& node) {
    if (node.IsDeclaration())
        return false;
    if (node.HasName())
        return true;
    for (int i = 0; i < node.ChildCount(); ++i)
        if (XmlTreeNode::ChildAt(node, i).IsDeclaration())
            return false;
    return true;
}

} // namespace

std::optional<std::string> XmlTreeDifference(const XmlTreeNode& a, const XmlTreeNode& b) {
    return Difference(a, b, true);
}

std::optional<std::string> XmlRoundTripDifference(const XmlTreeNode& node) {
    const XmlReadResult back = ReadXmlBytes(XmlFileBytes(node));
    if (back.code != kXmlNoError)
        return "the written tree reads with code " + std::to_string(back.code) + " at line " +
               std::to_string(back.line) + ", column " + std::to_string(back.column);
    if (!GetsDeclarationLine(node))
        return XmlTreeDifference(node, back.node);
    if (!back.node.IsDeclaration())
        return std::string("the declaration line did not read as the declaration");
    // The declaration holds what followed it: the element itself, or the document's items.
    if (node.HasName()) {
        if (back.node.Items().size() != 1)
            return std::string("the declaration holds more than the written element");
        return XmlTreeDifference(node, XmlTreeNode::ChildAt(back.node, 0));
    }
    // An unnamed node is matched against the declaration itself, whose head differs by nature, so
    // only what the two hold is compared.
    return Difference(node, back.node, false);
}
