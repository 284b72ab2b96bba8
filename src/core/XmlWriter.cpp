#include "core/XmlTree.h"

#include "core/TextCodec.h"
#include "core/XmlNodeRecord.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
                AppendEscaped(m_out, node.texts[index]);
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
            AppendEscaped(m_out, node.texts.front());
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

bool NeedsDeclarationLine(const XmlNodeRecord& node) {
    if (node.declaration)
        return false;
    return node.name || node.children.empty() || !node.children.front()->declaration;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A symbolic link is written through, not replaced by a plain file.
std::string ResolvedTarget(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

// A new file beside the target, created with the usual permissions (umask applied).
int CreateSibling(const std::string& target, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Replaces the target in one step, so a failed write never leaves it truncated.
int ReplaceFile(const std::string& path, std::string_view bytes) {
    std::string target = ResolvedTarget(path);
    struct stat existing {};
    bool exists = ::stat(target.c_str(), &existing) == 0;
    // Only a plain file is replaced; a device or a folder must never be renamed over.
    if (exists && (!S_ISREG(existing.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return kXmlCannotOpenForWriting;
    std::string temporary;
    int fd = CreateSibling(target, temporary);
    if (fd < 0)
        return kXmlCannotOpenForWriting;
    bool written = WriteAll(fd, bytes) && (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0);
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return kXmlCannotWrite;
    }
    return kXmlNoError;
}

} // namespace

int XmlTreeNode::WriteFile(const std::string& path, const XmlTreeNode& node) {
    const XmlNodeRecord* record = XmlNodeAccess::Record(node);
    if (!record)
        return kXmlCannotWrite;
    std::string text;
    if (NeedsDeclarationLine(*record))
        text = kDeclarationLine;
    text += XmlSerialiser().Run(*record);
    return ReplaceFile(path, "\xFF\xFE" + Utf16LeToBytes(Utf8ToUtf16(text)));
}
