/*
 * Keeps an XML document as reference-counted records, with XmlTreeNode as the handle through which
 * callers build, search and read it. A record stores children, texts and clear sections in
 * separate vectors, and its order list tells how they are interleaved, so an insertion or removal
 * has to change both. A parent owns one reference to its child, handles own further ones, and the
 * link from child to parent is not counted. An empty handle is accepted throughout: reading it
 * gives an empty result and adding to it does nothing.
 */
#include "core/XmlTree.h"

#include "core/TextCodec.h"
#include "core/XmlNodeRecord.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Case folding for the scripts element names are written in: Latin, Greek and Cyrillic.
char16_t FoldCase(char16_t c) {
    // D7 is the multiplication sign, which sits among the capitals but has no small form.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    // Capitals and small letters alternate here. Where capitals are even, setting the lowest bit
    // gives the small letter (100 to 101 hex). In the two ranges tested they are odd, so adding
    // the lowest bit does it (139 to 13A, while 13A stays).
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149)
        return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) ? c + (c & 1) : c | 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

const XmlNodeRecord* RecordOf(const XmlTreeNode& node) {
    return XmlNodeAccess::Record(node);
}

} // namespace

namespace {

// The next character of UTF-8 text; a byte that starts no valid sequence stands for U+FFFD.
// Names are compared often, so they are decoded here rather than by the general converter.
char32_t NextCharacter(std::string_view& text) {
    // The text must not be empty; XmlNamesEqual checks that before each pair of calls.
    const auto lead = static_cast<unsigned char>(text.front());
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || length > 4 || static_cast<size_t>(length) > text.size()) {
        text.remove_prefix(1);
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits. For C3 A9 the length is 2, C3 & 1F gives 3, and
    // the loop shifts that to C0 and adds 29, which makes E9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            // Just the lead byte is skipped, so a character starting right after it is still
            // decoded.
            text.remove_prefix(1);
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    text.remove_prefix(length);
    return c;
}

} // namespace

bool XmlNamesEqual(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        const char32_t x = NextCharacter(a);
        const char32_t y = NextCharacter(b);
        if (x == y)
            continue;
        // FoldCase works on 16 bits. The cast would cut larger characters down to unrelated ones,
        // so those match by equality alone.
        if (x > 0xFFFF || y > 0xFFFF ||
            FoldCase(static_cast<char16_t>(x)) != FoldCase(static_cast<char16_t>(y)))
            return false;
    }
    // The loop stops at the end of the shorter name, so "ab" and "abc" differ here.
    return a.empty() && b.empty();
}

std::string XmlErrorText(int code) {
    static const std::array<std::pair<int, const char*>, 14> texts{{
        {0, "No error"},
        {1, "Warning: Unmatched end tag"},
        {2, "Warning: No XML tag found"},
        {3, "Error: No XML data"},
        {4, "Error: Missing start tag name"},
        {5, "Error: Missing end tag name"},
        {6, "Error: Unmatched end tag"},
        {7, "Error: Unmatched clear tag end"},
        {8, "Error: Unexpected token found"},
        {10, "Error: File not found"},
        {11, "Error: First Tag not found"},
        {12, "Error: Unknown character entity"},
        {15, "Error: unable to open file for writing"},
        {16, "Error: cannot write into file"},
    }};
    for (const auto& [number, text] : texts)
        if (number == code)
            return text;
    return "Unknown";
}

// Makes room in the order list and returns where the caller must insert the item in the vector of
// its kind; count is that vector's size before the insertion. Entries of one kind keep rising
// indexes. With text 0, child 0, text 1, a text put at position 1 takes index 1 from the next
// text, giving text 0, text 1, child 0, text 2. A position that is negative or past the end
// appends.
int XmlNodeRecord::InsertOrderSlot(XmlItemKind kind, int position, int count) {
    if (position < 0 || position >= static_cast<int>(order.size())) {
        order.push_back(XmlOrderEntry(kind, count));
        return count;
    }
    int index = count;
    for (size_t i = position; i < order.size(); ++i)
        if (XmlOrderKind(order[i]) == kind) {
            index = XmlOrderIndex(order[i]);
            break;
        }
    // Adding 4 raises the packed index by one and leaves the kind unchanged. This must precede the
    // insertion below, or the new entry would be raised too.
    for (int32_t& entry : order)
        if (XmlOrderKind(entry) == kind && XmlOrderIndex(entry) >= index)
            entry += 4;
    order.insert(order.begin() + position, XmlOrderEntry(kind, index));
    return index;
}

// Closes the gap in the numbering, to match an erase from the vector of that kind: after child 1
// goes, child 2 becomes child 1.
void XmlNodeRecord::RemoveOrderEntry(XmlItemKind kind, int index) {
    std::erase(order, XmlOrderEntry(kind, index));
    for (int32_t& entry : order)
        if (XmlOrderKind(entry) == kind && XmlOrderIndex(entry) > index)
            entry -= 4;
}

XmlNodeRecord* NewXmlChild(XmlNodeRecord* parent, std::string name, bool declaration,
                           int position) {
    auto* child = new XmlNodeRecord;
    child->name = std::move(name);
    child->declaration = declaration;
    child->parent = parent;
    // This one reference belongs to the parent. The returned pointer carries none of its own, so a
    // caller that keeps it needs XmlNodeAccess::Share.
    child->refCount = 1;
    int index = parent->InsertOrderSlot(XmlItemKind::Child, position,
                                        static_cast<int>(parent->children.size()));
    parent->children.insert(parent->children.begin() + index, child);
    return child;
}

void AddXmlText(XmlNodeRecord& node, std::string text, int position) {
    int index =
        node.InsertOrderSlot(XmlItemKind::Text, position, static_cast<int>(node.texts.size()));
    node.texts.insert(node.texts.begin() + index, std::move(text));
}

void AddXmlClearSection(XmlNodeRecord& node, XmlClearKind kind, std::string content,
                        std::string_view closer, int position) {
    // The kind serves as index into the marker table, so enumerators and table rows must stay in
    // the same order.
    const XmlClearMarker& marker = kXmlClearMarkers[static_cast<int>(kind)];
    int index = node.InsertOrderSlot(XmlItemKind::ClearSection, position,
                                     static_cast<int>(node.clearSections.size()));
    node.clearSections.insert(node.clearSections.begin() + index,
                              XmlClearSection{std::move(content), marker.opener, closer});
}

void ReleaseXmlRecord(XmlNodeRecord* record) {
    if (--record->refCount > 0)
        return;
    // Iterative, so a deep tree cannot exhaust the stack.
    std::vector<XmlNodeRecord*> doomed{record};
    while (!doomed.empty()) {
        XmlNodeRecord* node = doomed.back();
        doomed.pop_back();
        if (XmlNodeRecord* parent = node->parent) {
            auto it = std::ranges::find(parent->children, node);
            // The index has to be taken before the erase, which invalidates the iterator;
            // RemoveOrderEntry needs it to find the matching entry.
            int index = static_cast<int>(it - parent->children.begin());
            parent->children.erase(it);
            parent->RemoveOrderEntry(XmlItemKind::Child, index);
        }
        for (XmlNodeRecord* child : node->children) {
            // Cleared before the parent is deleted, so a doomed child does not go looking for it
            // in a later round. A child that a handle still holds lives on as the root of its own
            // subtree.
            child->parent = nullptr;
            if (--child->refCount == 0)
                doomed.push_back(child);
        }
        delete node;
    }
}

// Adds a reference for the new handle. A null record gives an empty handle, which Parent relies on
// for a root.
XmlTreeNode XmlNodeAccess::Share(XmlNodeRecord* record) {
    XmlTreeNode node;
    node.m_record = record;
    if (record)
        ++record->refCount;
    return node;
}

XmlTreeNode::XmlTreeNode(const XmlTreeNode& other) : m_record(other.m_record) {
    if (m_record)
        ++m_record->refCount;
}

XmlTreeNode::XmlTreeNode(XmlTreeNode&& other) noexcept
    : m_record(std::exchange(other.m_record, nullptr)) {}

XmlTreeNode& XmlTreeNode::operator=(const XmlTreeNode& other) {
    if (other.m_record == m_record)
        return *this;
    if (other.m_record)
        ++other.m_record->refCount;
    // The handle already points at the new record when the old one is released, so it does not
    // refer to a deleted record in between.
    XmlNodeRecord* old = std::exchange(m_record, other.m_record);
    if (old)
        ReleaseXmlRecord(old);
    return *this;
}

XmlTreeNode& XmlTreeNode::operator=(XmlTreeNode&& other) noexcept {
    if (this == &other)
        return *this;
    // The source's reference moves over uncounted. If both handles held the same record, releasing
    // the old pointer drops the one reference that is now surplus.
    XmlNodeRecord* old = std::exchange(m_record, std::exchange(other.m_record, nullptr));
    if (old)
        ReleaseXmlRecord(old);
    return *this;
}

XmlTreeNode::~XmlTreeNode() {
    if (m_record)
        ReleaseXmlRecord(m_record);
}

bool XmlTreeNode::HasName() const {
    return m_record && m_record->name.has_value();
}

// An unnamed record and an empty handle both give an empty string; HasName tells whether a name is
// set.
std::string XmlTreeNode::Name() const {
    return HasName() ? *m_record->name : std::string();
}

bool XmlTreeNode::IsDeclaration() const {
    return m_record && m_record->declaration;
}

int XmlTreeNode::ChildCount() const {
    return m_record ? static_cast<int>(m_record->children.size()) : 0;
}

bool XmlTreeNode::HasText() const {
    return m_record && !m_record->texts.empty();
}

std::string XmlTreeNode::Text() const {
    return HasText() ? m_record->texts.front() : std::string();
}

std::vector<std::string> XmlTreeNode::Texts() const {
    return m_record ? m_record->texts : std::vector<std::string>();
}

std::vector<XmlAttribute> XmlTreeNode::Attributes() const {
    return m_record ? m_record->attributes : std::vector<XmlAttribute>();
}

std::vector<XmlClearSection> XmlTreeNode::ClearSections() const {
    return m_record ? m_record->clearSections : std::vector<XmlClearSection>();
}

// Decodes the order list into kind and index pairs; an index counts within the vector of its own
// kind, as returned by Texts or ClearSections.
std::vector<XmlItem> XmlTreeNode::Items() const {
    std::vector<XmlItem> items;
    if (m_record)
        for (int32_t entry : m_record->order)
            items.push_back({XmlOrderKind(entry), XmlOrderIndex(entry)});
    return items;
}

XmlTreeNode XmlTreeNode::CreateDeclaration() {
    XmlTreeNode node;
    node.m_record = new XmlNodeRecord;
    node.m_record->name = "xml";
    node.m_record->declaration = true;
    // The handle takes over this first reference directly; going through Share would count one too
    // many and the record would never be freed.
    node.m_record->refCount = 1;
    return node;
}

void XmlTreeNode::AddVersionAttribute(const XmlTreeNode& node) {
    if (node.m_record)
        node.m_record->attributes.push_back({"version", "1.0"});
}

XmlTreeNode XmlTreeNode::AddChild(const XmlTreeNode& parent, std::string_view name, int position) {
    if (!parent.m_record)
        return {};
    XmlNodeRecord* child = NewXmlChild(parent.m_record, std::string(name), false, position);
    // The child now has two references, the parent's and the returned handle's, so dropping the
    // handle leaves it in the tree.
    return XmlNodeAccess::Share(child);
}

void XmlTreeNode::AddText(const XmlTreeNode& node, std::string_view value) {
    if (node.m_record)
        AddXmlText(*node.m_record, std::string(value), -1);
}

// Replaces the first text and leaves later ones alone, or appends one if there is none. Returns
// the text as stored, or nullopt for an empty handle.
std::optional<std::string> XmlTreeNode::SetText(const XmlTreeNode& node, std::string_view value) {
    if (!node.m_record)
        return std::nullopt;
    if (node.m_record->texts.empty())
        AddXmlText(*node.m_record, std::string(value), -1);
    else
        node.m_record->texts.front() = value;
    return node.m_record->texts.front();
}

void XmlTreeNode::AddClearSection(const XmlTreeNode& node, XmlClearKind kind,
                                  std::string_view content, int position) {
    if (node.m_record)
        AddXmlClearSection(*node.m_record, kind, std::string(content),
                           kXmlClearMarkers[static_cast<int>(kind)].closer, position);
}

// The counter is a position among the children, not a number of matches, and lets repeated calls
// walk through equal names. For children a, b, A and the name "a" it goes from 0 to 1, then to 3;
// the next call finds nothing and leaves it at 3.
XmlTreeNode XmlTreeNode::ChildByName(const XmlTreeNode& node, std::string_view name, int* counter) {
    const XmlNodeRecord* record = RecordOf(node);
    if (!record)
        return {};
    int count = static_cast<int>(record->children.size());
    for (int i = counter ? std::max(*counter, 0) : 0; i < count; ++i) {
        XmlNodeRecord* child = record->children[i];
        if (child->name && XmlNamesEqual(*child->name, name)) {
            if (counter)
                *counter = i + 1;
            return XmlNodeAccess::Share(child);
        }
    }
    return {};
}

// n counts matches from zero, and a negative n asks for the last one. With children a, b, A and
// the name "a", 1 and -1 both give A, while 2 gives an empty handle.
XmlTreeNode XmlTreeNode::ChildByNameAt(const XmlTreeNode& node, std::string_view name, int n) {
    const bool wantLast = n < 0;
    XmlTreeNode found;
    int counter = 0;
    for (XmlTreeNode next = ChildByName(node, name, &counter); next;
         next = ChildByName(node, name, &counter)) {
        found = next;
        if (!wantLast && n-- == 0)
            return found;
    }
    return wantLast ? found : XmlTreeNode();
}

XmlTreeNode XmlTreeNode::ChildAt(const XmlTreeNode& node, int index) {
    const XmlNodeRecord* record = RecordOf(node);
    if (!record || index < 0 || index >= static_cast<int>(record->children.size()))
        return {};
    return XmlNodeAccess::Share(record->children[index]);
}

// The returned handle holds its own reference to the parent. Holding a child alone does not keep
// its parent alive.
XmlTreeNode XmlTreeNode::Parent(const XmlTreeNode& node) {
    const XmlNodeRecord* record = RecordOf(node);
    return record ? XmlNodeAccess::Share(record->parent) : XmlTreeNode();
}

void XmlTreeNode::Assign(XmlTreeNode& target, const XmlTreeNode& source) {
    target = source;
}

// Assigning an empty handle gives up the reference, which frees the record if it was the last one.
void XmlTreeNode::Release(XmlTreeNode& handle) {
    handle = XmlTreeNode();
}
