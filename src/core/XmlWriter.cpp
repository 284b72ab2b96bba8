#include "core/XmlTree.h"

#include "core/DayLog.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "core/XmlNodeRecord.h"
#include "core/XmlText.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::string_view kDeclarationLine = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";

// Serialises a tree, one tab per level, every line ending in a line feed. Nodes waiting for
// their remaining items are kept on an explicit stack.
class XmlSerialiser {
public:
    // Characters left out of the texts written so far.
    size_t Dropped() const { return m_dropped; }

    std::string Run(const XmlNodeRecord& root) {
        Begin(root, 0);
        while (!m_open.empty()) {
            OpenNode& top = m_open.back();
            if (top.nextItem == top.node->order.size()) {
                End(top);
                m_open.pop_back();
                continue;
            }
            const XmlNodeRecord& node = *top.node;
            int level = top.level;
            int32_t entry = node.order[top.nextItem++];
            WriteItem(node, level, entry);
        }
        return std::move(m_out);
    }

private:
    struct OpenNode {
        const XmlNodeRecord* node;
        int level;
        size_t nextItem;
    };

    void Indent(int level) { m_out.append(level, '\t'); }

    void WriteItem(const XmlNodeRecord& node, int level, int32_t entry) {
        int index = XmlOrderIndex(entry);
        switch (XmlOrderKind(entry)) {
        case XmlItemKind::Text:
            if (!node.texts[index].empty()) {
                Indent(level + 1);
                m_dropped += AppendXmlText(m_out, node.texts[index]);
                m_out += '\n';
            }
            break;
        case XmlItemKind::ClearSection: {
            const XmlClearSection& section = node.clearSections[index];
            Indent(level + 1);
            m_out.append(section.opener);
            m_dropped += AppendXmlRaw(m_out, section.content);
            m_out.append(section.closer);
            m_out += '\n';
            break;
        }
        case XmlItemKind::Child:
            Begin(*node.children[index], node.IsElement() ? level + 1 : level);
            break;
        }
    }

    // "<name attributes" with the last separating space replaced by the ending.
    void StartTag(const XmlNodeRecord& node, std::string_view ending) {
        m_out += '<';
        if (node.declaration)
            m_out += '?';
        m_out.append(*node.name).append(" ");
        for (const XmlAttribute& attribute : node.attributes) {
            if (attribute.name.empty())
                continue;
            m_out += attribute.name;
            if (attribute.value) {
                m_out += "=\"";
                m_dropped += AppendXmlEscaped(m_out, *attribute.value);
                m_out += '"';
            }
            m_out += ' ';
        }
        m_out.pop_back();
        m_out.append(ending);
    }

    void Begin(const XmlNodeRecord& node, int level) {
        bool hasItems = !node.order.empty();
        if (node.IsElement() && node.order.size() == 1 &&
            XmlOrderKind(node.order.front()) == XmlItemKind::Text) {
            Indent(level);
            StartTag(node, ">");
            m_dropped += AppendXmlText(m_out, node.texts.front());
            m_out.append("</").append(*node.name).append(">\n");
            return;
        }
        if (node.name) {
            Indent(level);
            StartTag(node, node.declaration ? "?>" : hasItems ? ">" : "/>");
            m_out += '\n';
        }
        if (hasItems)
            m_open.push_back({&node, level, 0});
    }

    void End(const OpenNode& open) {
        if (!open.node->IsElement())
            return;
        Indent(open.level);
        m_out.append("</").append(*open.node->name).append(">\n");
    }

    std::string m_out;
    std::vector<OpenNode> m_open;
    size_t m_dropped = 0;
};

// A document node that holds a declaration anywhere gets no line of its own: a declaration line
// before it would take that declaration in, and what the declaration holds with it.
bool NeedsDeclarationLine(const XmlNodeRecord& node) {
    if (node.declaration)
        return false;
    return node.name || std::ranges::none_of(node.children, [](const XmlNodeRecord* child) {
               return child->declaration;
           });
}

// Replaces the target in one step, so a failed write never leaves it truncated.
int ReplaceFile(const std::string& path, std::string_view bytes) {
    switch (ReplaceFileContents(path, bytes).status) {
    case ReplaceStatus::Replaced:
        return kXmlNoError;
    case ReplaceStatus::CannotOpen:
        return kXmlCannotOpenForWriting;
    case ReplaceStatus::CannotWrite:
        break;
    }
    return kXmlCannotWrite;
}

// The file's bytes and how many characters its texts lost.
std::pair<std::string, size_t> SerialiseFile(const XmlTreeNode& node) {
    const XmlNodeRecord* record = XmlNodeAccess::Record(node);
    if (!record)
        return {};
    std::string text;
    if (NeedsDeclarationLine(*record))
        text = kDeclarationLine;
    XmlSerialiser serialiser;
    text += serialiser.Run(*record);
    return {"\xFF\xFE" + Utf16LeToBytes(Utf8ToUtf16(text)), serialiser.Dropped()};
}

} // namespace

std::string XmlFileBytes(const XmlTreeNode& node) {
    return SerialiseFile(node).first;
}

int XmlTreeNode::WriteFile(const std::string& path, const XmlTreeNode& node) {
    if (node.IsEmpty())
        return kXmlCannotWrite;
    const auto [bytes, dropped] = SerialiseFile(node);
    if (dropped != 0)
        WriteLog(XmlCharactersLeftOutLine(path, dropped));
    return ReplaceFile(path, bytes);
}
