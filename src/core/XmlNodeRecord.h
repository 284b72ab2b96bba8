#pragma once
// The node record behind XmlTreeNode, shared by the tree, reader and writer code only.
#include "core/XmlTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XmlNodeRecord {
    std::optional<std::string> name; // none for the document node the reader creates
    bool declaration = false;
    XmlNodeRecord* parent = nullptr;      // not owning
    std::vector<XmlNodeRecord*> children; // each holds one reference
    std::vector<std::string> texts;
    std::vector<XmlClearSection> clearSections;
    std::vector<XmlAttribute> attributes;
    std::vector<int32_t> order; // index * 4 + kind
    int refCount = 0;

    // Records a new item of the kind at the position of the order list and returns the index
    // at which the caller stores it in that kind's array, which holds count items now.
    int InsertOrderSlot(XmlItemKind kind, int position, int count);
    // Takes an item out of the order list; later items of its kind move down by one index.
    void RemoveOrderEntry(XmlItemKind kind, int index);

    bool IsElement() const { return name.has_value() && !declaration; }
};

struct XmlNodeAccess {
    static XmlNodeRecord* Record(const XmlTreeNode& node) { return node.m_record; }
    // A new handle on the record (one reference added).
    static XmlTreeNode Share(XmlNodeRecord* record);
};

XmlNodeRecord* NewXmlChild(XmlNodeRecord* parent, std::string name, bool declaration, int position);
void AddXmlText(XmlNodeRecord& node, std::string text, int position);
void AddXmlClearSection(XmlNodeRecord& node, XmlClearKind kind, std::string content,
                        std::string_view closer, int position);
void ReleaseXmlRecord(XmlNodeRecord* record);

inline int32_t XmlOrderEntry(XmlItemKind kind, int index) {
    return index * 4 + static_cast<int32_t>(kind);
}
inline XmlItemKind XmlOrderKind(int32_t entry) {
    return static_cast<XmlItemKind>(entry & 3);
}
inline int XmlOrderIndex(int32_t entry) {
    return entry >> 2;
}

struct XmlClearMarker {
    XmlClearKind kind;
    std::string_view opener;
    std::string_view closer;
};
// Tried in this order, matched with case.
inline constexpr XmlClearMarker kXmlClearMarkers[] = {
    {XmlClearKind::CData, "<![CDATA[", "]]>"},
    {XmlClearKind::DocType, "<!DOCTYPE", ">"},
    {XmlClearKind::Comment, "<!--", "-->"},
    {XmlClearKind::Pre, "<PRE>", "</PRE>"},
};
// A DOCTYPE with an internal subset ends at this closer instead.
inline constexpr std::string_view kXmlDocTypeSubsetCloser = "]>";
