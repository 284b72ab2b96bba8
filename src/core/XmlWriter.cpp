#include "core/XmlTree.h"

#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "core/XmlNodeRecord.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::string_view kDeclarationLine = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
}

bool IsXmlSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

void AppendSpaceReferences(std::string& out, std::string_view spaces) {
    for (char c : spaces)
        out.append("&#").append(std::to_string(static_cast<int>(c))).append(";");
}

// The reader drops white space at both ends of a text; written as references it comes back.
void AppendText(std::string& out, std::string_view text) {
    size_t first = 0;
    while (first < text.size() && IsXmlSpace(text[first]))
        ++first;
    size_t end = text.size();
    while (end > first && IsXmlSpace(text[end - 1]))
        --end;
    AppendSpaceReferences(out, text.substr(0, first));
    AppendEscaped(out, text.substr(first, end - first));
    AppendSpaceReferences(out, text.substr(end));
}

// Serialises a tree, one tab per level, every line ending in a line feed. Nodes waiting for
// their remaining items are kept on an explicit stack.
class XmlSerialiser {
public:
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
                AppendText(m_out, node.texts[index]);
                m_out += '\n';
            }
            break;
        case XmlItemKind::ClearSection: {
            const XmlClearSection& section = node.clearSections[index];
            Indent(level + 1);
            m_out.append(section.opener).append(section.content).append(section.closer);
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
                AppendEscaped(m_out, *attribute.value);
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
            AppendText(m_out, node.texts.front());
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

} // namespace

std::string XmlFileBytes(const XmlTreeNode& node) {
    const XmlNodeRecord* record = XmlNodeAccess::Record(node);
    if (!record)
        return {};
    std::string text;
    if (NeedsDeclarationLine(*record))
        text = kDeclarationLine;
    text += XmlSerialiser().Run(*record);
    return "\xFF\xFE" + Utf16LeToBytes(Utf8ToUtf16(text));
}

int XmlTreeNode::WriteFile(const std::string& path, const XmlTreeNode& node) {
    if (node.IsEmpty())
        return kXmlCannotWrite;
    return ReplaceFile(path, XmlFileBytes(node));
}
