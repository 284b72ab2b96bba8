#pragma once
// The program's one XML component: a tree of nodes held through reference-counted handles.
// Every text in this interface is UTF-8. Element names compare without regard to case.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XmlNodeRecord;

// Result codes of the reader and writer; the numbers are shown to users and must not change.
enum XmlCode : int {
    kXmlNoError = 0,
    kXmlUnmatchedEndTagWarning = 1,
    kXmlNoTagFound = 2,
    kXmlNoData = 3,
    kXmlMissingStartTagName = 4,
    kXmlMissingEndTagName = 5,
    kXmlUnmatchedEndTag = 6,
    kXmlUnmatchedClearTagEnd = 7,
    kXmlUnexpectedToken = 8,
    kXmlFileNotFound = 10,
    kXmlFirstTagNotFound = 11,
    kXmlUnknownEntity = 12,
    kXmlCannotOpenForWriting = 15,
    kXmlCannotWrite = 16,
};

// Element names compare without regard to case.
bool XmlNamesEqual(std::string_view a, std::string_view b);

// The text shown for a code ("Unknown" for numbers outside the table).
std::string XmlErrorText(int code);

// Kinds of the entries of a node's order list (attributes keep their own order and never enter it).
enum class XmlItemKind : int { Child = 0, Text = 2, ClearSection = 3 };

struct XmlItem {
    XmlItemKind kind;
    int index; // within the node's array of that kind
};

struct XmlAttribute {
    std::string name;
    std::optional<std::string> value; // none: written without "="
};

// Sections copied raw between a fixed opener and closer.
enum class XmlClearKind { CData, DocType, Comment, Pre };

struct XmlClearSection {
    std::string content;
    std::string_view opener;
    std::string_view closer;
};

class XmlTreeNode {
public:
    XmlTreeNode() = default; // the empty node
    XmlTreeNode(const XmlTreeNode& other);
    XmlTreeNode(XmlTreeNode&& other) noexcept;
    XmlTreeNode& operator=(const XmlTreeNode& other);
    XmlTreeNode& operator=(XmlTreeNode&& other) noexcept;
    ~XmlTreeNode();

    bool IsEmpty() const { return m_record == nullptr; }
    explicit operator bool() const { return m_record != nullptr; }
    // Both handles refer to the same node (two empty nodes are equal).
    bool operator==(const XmlTreeNode& other) const { return m_record == other.m_record; }

    // Direct reads; the empty node reads as nameless, without items.
    bool HasName() const;
    std::string Name() const; // empty when nameless
    bool IsDeclaration() const;
    int ChildCount() const;
    bool HasText() const;
    std::string Text() const; // the first text; empty when there is none
    std::vector<std::string> Texts() const;
    std::vector<XmlAttribute> Attributes() const;
    std::vector<XmlClearSection> ClearSections() const;
    std::vector<XmlItem> Items() const; // the order list

    // Reads a whole file. Any non-zero code, warnings included, goes to the fatal handler and
    // never returns. requiredFirstTag empty: no first tag required.
    static XmlTreeNode OpenFile(const std::string& path, const std::string& requiredFirstTag = {});
    // Writes the node as UTF-16LE with a byte-order mark; 0, 15 or 16. The file is replaced
    // whole or not at all. The empty node gives 16 and leaves the file alone.
    static int WriteFile(const std::string& path, const XmlTreeNode& node);

    static XmlTreeNode CreateDeclaration();
    static void AddVersionAttribute(const XmlTreeNode& node);
    // position: place in the order list; -1 or not below the item count appends.
    static XmlTreeNode AddChild(const XmlTreeNode& parent, std::string_view name,
                                int position = -1);
    static void AddText(const XmlTreeNode& node, std::string_view value);
    // The stored value; none on the empty node.
    static std::optional<std::string> SetText(const XmlTreeNode& node, std::string_view value);
    static void AddClearSection(const XmlTreeNode& node, XmlClearKind kind,
                                std::string_view content, int position = -1);

    // counter: where the search starts; set to the index after the child found.
    static XmlTreeNode ChildByName(const XmlTreeNode& node, std::string_view name,
                                   int* counter = nullptr);
    // n >= 0: the (n+1)-th child of that name; n < 0: the last one.
    static XmlTreeNode ChildByNameAt(const XmlTreeNode& node, std::string_view name, int n);
    static XmlTreeNode ChildAt(const XmlTreeNode& node, int index);
    static XmlTreeNode Parent(const XmlTreeNode& node);

    static void Assign(XmlTreeNode& target, const XmlTreeNode& source);
    // Drops the handle's reference; the handle becomes the empty node.
    static void Release(XmlTreeNode& handle);

private:
    friend struct XmlNodeAccess;
    XmlNodeRecord* m_record = nullptr;
};

// The bytes WriteFile writes for a node (empty for the empty node).
std::string XmlFileBytes(const XmlTreeNode& node);

// A read without the fatal path: the tree (or the empty node), the code, and for a non-zero
// code the line and column of the fault (0, 0 for codes 3, 10 and 11).
struct XmlReadResult {
    XmlTreeNode node;
    int code = kXmlNoError;
    int line = 0;
    int column = 0;
};
// Only plain files are read; anything else (a folder, a FIFO, a device) is code 10. stamp, when
// given, receives the stamp of the file that was read.
struct FileStamp;
// The largest XML file read: settings, language and report files are a few kilobytes; a settings
// value may hold a picture or a list of some megabytes.
inline constexpr size_t kXmlMaxFileBytes = 16 << 20;
XmlReadResult ReadXmlFile(const std::string& path, const std::string& requiredFirstTag = {},
                          FileStamp* stamp = nullptr);
// The same from the bytes of a file. FF FE, or no mark and a zero byte at an odd offset in at
// least a quarter of the code units: UTF-16LE; EF BB BF: UTF-8; anything else: Windows-1252.
XmlReadResult ReadXmlBytes(std::string_view bytes, const std::string& requiredFirstTag = {});

struct XmlParseFailure {
    std::string path;
    std::string requiredFirstTag;
    int code;
    int line;
    int column;
    std::string message; // the text of the error box
};

// Called by OpenFile for a failed read. It must not return (show, then end the process, or
// throw); should it return, the process ends anyway. The default shows the error box through
// Prompts() and exits with status 1.
using XmlFatalHandler = std::function<void(const XmlParseFailure&)>;
// Installs a handler (an empty one restores the default); returns the previous one.
XmlFatalHandler SetXmlFatalHandler(XmlFatalHandler handler);
