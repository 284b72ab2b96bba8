#include "core/WholeFileRead.h"
#include "core/XmlTree.h"

#include "core/FileStamp.h"
#include "core/TextCodec.h"
#include "core/UserPrompts.h"
#include "core/XmlNodeRecord.h"
#include "core/XmlText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Names and texts are converted one by one, so the reader converts them itself: opening a
// general converter for each of them would cost more than reading the whole file. A surrogate
// without its other half becomes U+FFFD.
std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    auto append = [&out](char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            append(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            append(0xFFFD);
        } else {
            append(c);
        }
    }
    return out;
}

// Windows-1252 by table. The five bytes it leaves undefined stand for the C1 controls of the same
// value, as everywhere else in the program.
std::u16string Cp1252ToUtf16(std::string_view bytes) {
    static constexpr char16_t kHighHalf[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::u16string text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        text.push_back(c >= 0x80 && c < 0xA0 ? kHighHalf[c - 0x80] : c);
    }
    return text;
}

bool IsXmlSpace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsXmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Without a byte-order mark a file is UTF-16LE when its length is even and a zero byte stands
// at an odd offset in at least a quarter of its code units: text in Windows-1252 or UTF-8
// holds no zero bytes, and UTF-16BE puts them at even offsets.
bool LooksLikeUtf16Le(std::string_view bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return false;
    size_t zeroHighBytes = 0;
    for (size_t i = 1; i < bytes.size(); i += 2)
        zeroHighBytes += bytes[i] == '\0';
    return zeroHighBytes * 4 >= bytes.size() / 2;
}

std::u16string DecodeFileText(std::string_view bytes) {
    std::u16string text;
    if (bytes.starts_with("\xFF\xFE"))
        text = BytesToUtf16Le(bytes.substr(2));
    else if (LooksLikeUtf16Le(bytes))
        text = BytesToUtf16Le(bytes);
    else if (bytes.starts_with("\xEF\xBB\xBF"))
        text = Utf8ToUtf16(bytes.substr(3));
    else
        text = Cp1252ToUtf16(bytes);
    // The text ends at its first zero character, as a C string would.
    if (size_t zero = text.find(u'\0'); zero != std::u16string::npos)
        text.resize(zero);
    return text;
}

int DigitValue(char16_t c, int base) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c += 0x20;
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A numeric reference after "&#"; consumes through ";". Character numbers are UTF-16 units
// from 1 to 0xFFFF.
std::optional<char16_t> DecodeNumber(std::u16string_view& rest) {
    int base = 10;
    if (!rest.empty() && (rest.front() == u'x' || rest.front() == u'X')) {
        base = 16;
        rest.remove_prefix(1);
    }
    long value = 0;
    size_t digits = 0;
    for (; digits < rest.size() && DigitValue(rest[digits], base) >= 0; ++digits) {
        value = value * base + DigitValue(rest[digits], base);
        if (value > 0xFFFF)
            return std::nullopt;
    }
    if (digits == 0 || digits >= rest.size() || rest[digits] != u';')
        return std::nullopt;
    if (value == 0)
        return std::nullopt;
    rest.remove_prefix(digits + 1);
    return static_cast<char16_t>(value);
}

// The "&#...;" that must follow a high surrogate.
std::optional<char16_t> DecodeLowSurrogateReference(std::u16string_view& rest) {
    if (!rest.starts_with(u"&#"))
        return std::nullopt;
    rest.remove_prefix(2);
    std::optional<char16_t> low = DecodeNumber(rest);
    return low && IsLowSurrogate(*low) ? low : std::nullopt;
}

std::optional<char16_t> DecodeNamed(std::u16string_view& rest) {
    static constexpr std::pair<std::u16string_view, char16_t> kEntities[] = {
        {u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
    for (const auto& [name, character] : kEntities)
        if (StartsWithNoCase(rest, name)) {
            rest.remove_prefix(name.size());
            return character;
        }
    return std::nullopt;
}

// What XML 1.0 cannot hold never enters a tree: the writer could not put it back.
std::string XmlCharacters(std::string_view text) {
    std::string kept;
    AppendXmlRaw(kept, text);
    return kept;
}

// Entity references of texts and attribute values; none when an "&" begins no valid reference.
std::optional<std::string> DecodeEntities(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char16_t c = text.front();
        text.remove_prefix(1);
        if (c != u'&') {
            out.push_back(c);
            continue;
        }
        std::optional<char16_t> decoded;
        if (!text.empty() && text.front() == u'#') {
            text.remove_prefix(1);
            decoded = DecodeNumber(text);
            // Two references may make one character; half of one has no place in the text.
            if (decoded && IsHighSurrogate(*decoded)) {
                out.push_back(*decoded);
                decoded = DecodeLowSurrogateReference(text);
            } else if (decoded && IsLowSurrogate(*decoded)) {
                decoded.reset();
            }
        } else {
            decoded = DecodeNamed(text);
        }
        if (!decoded)
            return std::nullopt;
        out.push_back(*decoded);
    }
    return ToUtf8(out);
}

// A name that the writer puts back so that this reader reads it as it stands. The writer
// prints "<" (or "<?") and the name, then a blank, ">", "/>" or "?>": a name that would make
// a declaration, a quoted string, a short close or a clear section of that is refused.
bool WritableName(std::u16string_view name, bool declaration) {
    if (name.empty() || name.front() == u'"' || name.front() == u'\'')
        return false;
    if (declaration)
        return true;
    if (name.front() == u'?' || name.back() == u'/')
        return false;
    return std::ranges::none_of(kXmlClearMarkers, [&](const XmlClearMarker& marker) {
        std::string_view afterLess = marker.opener.substr(1);
        return name.size() >= afterLess.size() &&
               std::equal(afterLess.begin(), afterLess.end(), name.begin());
    });
}

// An attribute name is written as it stands, followed by "=", a blank, "/>" or "?>".
bool WritableAttributeName(std::u16string_view name) {
    return name.front() != u'"' && name.front() != u'\'' && name.back() != u'/';
}

// An element "PRE" without attributes whose start tag opens content would be written back as
// the opener of a PRE clear section.
bool WritesAsPreSection(const XmlNodeRecord& node, bool opensContent) {
    return opensContent && node.IsElement() && *node.name == "PRE" &&
           std::ranges::all_of(node.attributes, [](const XmlAttribute& attribute) {
               return attribute.name.empty();
           });
}

enum class TokenType {
    End,
    ClearSection,
    Quoted,
    ShortClose,
    EndTagStart,
    DeclarationStart,
    TagStart,
    Equals,
    Close,
    Text
};

struct Token {
    TokenType type;
    std::u16string_view value; // the text, or a quoted string without its quotes
    int marker = -1;           // for a clear section: its entry in the marker table
};

class Tokenizer {
public:
    explicit Tokenizer(std::u16string_view text) : m_text(text) {}

    size_t Position() const { return m_pos; }
    void MoveTo(size_t pos) { m_pos = pos; }

    Token Next() {
        while (m_pos < m_text.size() && IsXmlSpace(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= m_text.size())
            return {TokenType::End, {}};
        if (int marker = MarkerAt(m_pos); marker >= 0) {
            m_pos += kXmlClearMarkers[marker].opener.size();
            return {TokenType::ClearSection, {}, marker};
        }
        char16_t c = m_text[m_pos];
        if (c == u'"' || c == u'\'')
            return QuotedOrText(c);
        if (c == u'/' && At(m_pos + 1) == u'>')
            return Punctuation(TokenType::ShortClose, 2);
        if (c == u'<' && At(m_pos + 1) == u'/')
            return Punctuation(TokenType::EndTagStart, 2);
        if (c == u'<' && At(m_pos + 1) == u'?')
            return Punctuation(TokenType::DeclarationStart, 2);
        if (c == u'<')
            return Punctuation(TokenType::TagStart, 1);
        if (c == u'=')
            return Punctuation(TokenType::Equals, 1);
        if (c == u'>')
            return Punctuation(TokenType::Close, 1);
        return TextToken();
    }

private:
    char16_t At(size_t pos) const { return pos < m_text.size() ? m_text[pos] : u'\0'; }

    int MarkerAt(size_t pos) const {
        for (int i = 0; i < static_cast<int>(std::size(kXmlClearMarkers)); ++i) {
            std::string_view opener = kXmlClearMarkers[i].opener;
            if (m_text.size() - pos >= opener.size() &&
                std::equal(opener.begin(), opener.end(), m_text.begin() + pos))
                return i;
        }
        return -1;
    }

    Token Punctuation(TokenType type, size_t length) {
        Token token{type, m_text.substr(m_pos, length)};
        m_pos += length;
        return token;
    }

    // Only the stretch up to the closing quote is searched for a "<": looking for the next "<"
    // from every quote would walk a tag of many quoted values once per value.
    Token QuotedOrText(char16_t quote) {
        size_t close = m_text.find(quote, m_pos + 1);
        if (close == std::u16string_view::npos ||
            m_text.substr(m_pos + 1, close - m_pos - 1).find(u'<') != std::u16string_view::npos)
            return TextToken();
        Token token{TokenType::Quoted, m_text.substr(m_pos + 1, close - m_pos - 1)};
        m_pos = close + 1;
        return token;
    }

    Token TextToken() {
        size_t start = m_pos;
        while (m_pos < m_text.size()) {
            char16_t c = m_text[m_pos];
            if (IsXmlSpace(c) || c == u'<' || c == u'=' || c == u'>' ||
                (c == u'/' && At(m_pos + 1) == u'>'))
                break;
            ++m_pos;
        }
        Token token{TokenType::Text, m_text.substr(start, m_pos - start)};
        if (m_pos < m_text.size() && IsXmlSpace(m_text[m_pos]))
            ++m_pos;
        return token;
    }

    std::u16string_view m_text;
    size_t m_pos = 0;
};

// Builds the tree of one text under a nameless document node. Open elements are kept on an
// explicit stack, so nesting depth is bounded by memory, not by the call stack.
class XmlParser {
public:
    explicit XmlParser(std::u16string_view text)
        : m_text(text), m_tokens(text), m_place(text.size()) {
        m_document->refCount = 1;
    }

    XmlTreeNode Parse() {
        m_open.push_back({m_document, 0});
        while (ParseNextMarkup()) {
        }
        XmlTreeNode document = XmlNodeAccess::Share(m_document);
        --m_document->refCount; // the handle now holds the only reference
        return document;
    }

    int Code() const { return m_code; }
    size_t Place() const { return m_place; }

private:
    struct OpenNode {
        XmlNodeRecord* node;
        size_t textStart;
    };

    void Record(int code, size_t place) {
        m_code = code;
        m_place = place;
    }

    bool Fail(int code) {
        Record(code, m_tokens.Position());
        return false;
    }

    // Handles the markup that ends the current text; false when parsing stops.
    bool ParseNextMarkup() {
        OpenNode& current = m_open.back();
        size_t markup = m_text.find(u'<', current.textStart);
        if (markup == std::u16string_view::npos)
            markup = m_text.size();
        m_tokens.MoveTo(markup);
        Token token = m_tokens.Next();
        if (token.type == TokenType::End) {
            if (current.node->IsElement())
                Record(kXmlUnmatchedEndTagWarning, m_text.size());
            AddPendingText(current, markup);
            return false;
        }
        if (!AddPendingText(current, markup))
            return false;
        bool goOn = false;
        if (token.type == TokenType::ClearSection)
            goOn = ParseClearSection(token.marker);
        else if (token.type == TokenType::EndTagStart)
            goOn = ParseEndTag();
        else
            goOn = ParseStartTag(token.type == TokenType::DeclarationStart);
        if (goOn)
            m_open.back().textStart = m_tokens.Position();
        return goOn;
    }

    bool AddPendingText(const OpenNode& open, size_t end) {
        std::u16string_view raw = Trim(m_text.substr(open.textStart, end - open.textStart));
        if (raw.empty())
            return true;
        std::optional<std::string> text = DecodeEntities(raw);
        if (!text)
            return Fail(kXmlUnknownEntity);
        std::string kept = XmlCharacters(*text);
        if (!kept.empty())
            AppendText(*open.node, std::move(kept));
        return true;
    }

    // A comment standing between two texts is dropped and the texts are joined. The reader only
    // ever appends, so the comment is the last of the order list and of its own array: taking
    // it off the ends keeps a long run of joins linear.
    static void AppendText(XmlNodeRecord& node, std::string text) {
        auto& order = node.order;
        size_t n = order.size();
        if (n >= 2 && XmlOrderKind(order[n - 1]) == XmlItemKind::ClearSection &&
            XmlOrderKind(order[n - 2]) == XmlItemKind::Text &&
            node.clearSections.back().opener == "<!--") {
            node.texts[XmlOrderIndex(order[n - 2])] += text;
            node.clearSections.pop_back();
            order.pop_back();
            return;
        }
        AddXmlText(node, std::move(text), -1);
    }

    bool ParseClearSection(int marker) {
        size_t start = m_tokens.Position();
        std::string_view closer = kXmlClearMarkers[marker].closer;
        if (kXmlClearMarkers[marker].kind == XmlClearKind::DocType) {
            size_t greater = std::min(m_text.find(u'>', start), m_text.size());
            if (m_text.substr(start, greater - start).find(u'<') != std::u16string_view::npos)
                closer = kXmlDocTypeSubsetCloser;
        }
        std::u16string closerText(closer.begin(), closer.end());
        size_t end = m_text.find(closerText, start);
        if (end == std::u16string_view::npos)
            return Fail(kXmlUnmatchedClearTagEnd);
        std::string content = XmlCharacters(ToUtf8(m_text.substr(start, end - start)));
        // Left-out characters must not join into the section's end, or it could not be written
        // back.
        if (content.find(closer) != std::string::npos)
            return Fail(kXmlUnmatchedClearTagEnd);
        AddXmlClearSection(*m_open.back().node, kXmlClearMarkers[marker].kind, std::move(content),
                           closer, -1);
        m_tokens.MoveTo(end + closer.size());
        return true;
    }

    bool ParseEndTag() {
        Token name = m_tokens.Next();
        if (name.type != TokenType::Text || m_tokens.Next().type != TokenType::Close)
            return Fail(kXmlMissingEndTagName);
        std::string closing = ToUtf8(name.value.substr(0, name.value.find(u'/')));
        if (Names(m_open.back().node, closing)) {
            m_open.pop_back();
            return true;
        }
        Record(kXmlUnmatchedEndTagWarning, m_tokens.Position());
        // The end tag closes the open elements up to the one it names.
        while (m_open.size() > 1) {
            m_open.pop_back();
            if (m_open.size() == 1)
                return Fail(kXmlUnmatchedEndTag);
            if (Names(m_open.back().node, closing)) {
                m_open.pop_back();
                return true;
            }
        }
        return false;
    }

    // A declaration holds the rest of the file and is never closed by an end tag: the writer
    // could not put back what followed such an end tag outside it.
    static bool Names(const XmlNodeRecord* node, std::string_view name) {
        return node->IsElement() && XmlNamesEqual(*node->name, name);
    }

    bool ParseStartTag(bool declaration) {
        Token name = m_tokens.Next();
        if (name.type != TokenType::Text || !WritableName(name.value, declaration))
            return Fail(kXmlMissingStartTagName);
        XmlNodeRecord* parent = m_open.back().node;
        XmlNodeRecord* node = NewXmlChild(parent, ToUtf8(name.value), declaration, -1);
        std::optional<TokenType> close = ParseAttributes(*node);
        if (!close)
            return false;
        // A declaration's name loses its "?" only now; nothing may be left of it.
        if (node->name->empty())
            return Fail(kXmlMissingStartTagName);
        // A top-level declaration holds everything after it, however its tag ends (the writer
        // ends it with "?>" only); a nested one holds nothing.
        bool opensContent = declaration ? !parent->parent : *close == TokenType::Close;
        if (WritesAsPreSection(*node, opensContent))
            return Fail(kXmlMissingStartTagName);
        if (opensContent)
            m_open.push_back({node, m_tokens.Position()});
        return true;
    }

    // The attributes of a start tag up to its ">" or "/>", which is returned.
    std::optional<TokenType> ParseAttributes(XmlNodeRecord& node) {
        node.attributes.reserve(EqualsBeforeClose());
        std::optional<std::u16string_view> pending;
        bool lastIsValue = false;
        for (;;) {
            Token token = m_tokens.Next();
            if (pending && token.type == TokenType::Equals) {
                Token value = m_tokens.Next();
                if (value.type != TokenType::Text && value.type != TokenType::Quoted)
                    return FailTag();
                lastIsValue = true;
                if (!StoreAttribute(node, *pending, value.value, false))
                    return std::nullopt;
                pending.reset();
                continue;
            }
            if (token.type == TokenType::Text) {
                if (pending && !StoreAttribute(node, *pending, std::nullopt, false))
                    return std::nullopt;
                pending = token.value;
                lastIsValue = false;
                continue;
            }
            if (token.type != TokenType::Close && token.type != TokenType::ShortClose)
                return FailTag();
            if (pending && !StoreAttribute(node, *pending, std::nullopt, node.declaration))
                return std::nullopt;
            if (node.declaration && !pending)
                DropDeclarationMark(node, lastIsValue);
            return token.type;
        }
    }

    // How many values the tag may hold: its "=" up to the first ">". A tag of many attributes
    // then takes its list in one piece instead of growing it again and again.
    size_t EqualsBeforeClose() const {
        const std::u16string_view rest = m_text.substr(m_tokens.Position());
        return static_cast<size_t>(
            std::count(rest.begin(), rest.begin() + std::min(rest.find(u'>'), rest.size()), u'='));
    }

    std::optional<TokenType> FailTag() {
        Fail(kXmlUnexpectedToken);
        return std::nullopt;
    }

    // In a declaration a "?" ending the last name or value belongs to "?>".
    static void DropDeclarationMark(XmlNodeRecord& node, bool lastIsValue) {
        std::string& text = lastIsValue ? *node.attributes.back().value : *node.name;
        if (text.ends_with('?'))
            text.pop_back();
    }

    bool StoreAttribute(XmlNodeRecord& node, std::u16string_view name,
                        std::optional<std::u16string_view> value, bool dropMark) {
        if (dropMark && name.ends_with(u'?'))
            name.remove_suffix(1);
        if (!value && name.empty())
            return true;
        if (!WritableAttributeName(name))
            return Fail(kXmlUnexpectedToken);
        std::optional<std::string> decoded;
        if (value) {
            decoded = DecodeEntities(*value);
            if (!decoded)
                return Fail(kXmlUnknownEntity);
            decoded = XmlCharacters(*decoded);
        }
        node.attributes.push_back({ToUtf8(name), std::move(decoded)});
        return true;
    }

    std::u16string_view m_text;
    Tokenizer m_tokens;
    XmlNodeRecord* m_document = new XmlNodeRecord;
    std::vector<OpenNode> m_open;
    int m_code = kXmlNoError;
    size_t m_place;
};

std::pair<int, int> LineAndColumn(std::u16string_view text, size_t place) {
    int line = 1;
    int column = 1;
    for (size_t i = 0; i < place && i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

// A document holding one child and nothing else stands for that child.
XmlTreeNode Collapse(const XmlTreeNode& document) {
    const XmlNodeRecord* record = XmlNodeAccess::Record(document);
    if (record->children.size() == 1 && record->texts.empty() && record->clearSections.empty() &&
        record->attributes.empty())
        return XmlTreeNode::ChildAt(document, 0);
    return document;
}

// Only a plain file is read: a FIFO or a device under a settings name would block or never end.
std::optional<std::string> ReadRegularFile(const std::string& path, FileStamp* stamp) {
    WholeFileRead file = ReadWholeFile(path, kXmlMaxFileBytes);
    if (!file.failure.empty())
        return std::nullopt;
    if (stamp && file.stamp)
        *stamp = *file.stamp;
    return std::move(file.bytes);
}

std::mutex g_fatalMutex;
XmlFatalHandler g_fatalHandler;

void ShowFailure(const XmlParseFailure& failure) {
    Prompts().ShowMessage(failure.message, "Error", BoxKind::Error, BoxButtons::Ok);
}

std::string FailureMessage(const std::string& path, const std::string& requiredFirstTag,
                           const XmlReadResult& result) {
    std::string message = "XML Parsing error inside file '" + path + "'.\n" +
                          XmlErrorText(result.code) + "\nAt line " + std::to_string(result.line) +
                          ", column " + std::to_string(result.column) + ".\n";
    if (result.code == kXmlFirstTagNotFound)
        message += "First Tag should be '" + requiredFirstTag + "'.\n";
    return message;
}

} // namespace

XmlReadResult ReadXmlBytes(std::string_view bytes, const std::string& requiredFirstTag) {
    if (bytes.empty())
        return {{}, kXmlNoData, 0, 0};
    std::u16string text = DecodeFileText(bytes);
    XmlParser parser(text);
    XmlTreeNode document = parser.Parse();
    XmlReadResult result;
    result.code = document.ChildCount() == 0 ? kXmlNoTagFound : parser.Code();
    if (result.code <= kXmlNoTagFound)
        result.node = Collapse(document);
    XmlTreeNode::Release(document);
    if (result.node && !requiredFirstTag.empty() &&
        !(result.node.HasName() && XmlNamesEqual(result.node.Name(), requiredFirstTag))) {
        result.node = XmlTreeNode::ChildByName(result.node, requiredFirstTag);
        if (!result.node)
            return {{}, kXmlFirstTagNotFound, 0, 0};
    }
    if (result.code != kXmlNoError)
        std::tie(result.line, result.column) = LineAndColumn(text, parser.Place());
    return result;
}

XmlReadResult ReadXmlFile(const std::string& path, const std::string& requiredFirstTag,
                          FileStamp* stamp) {
    std::optional<std::string> bytes = ReadRegularFile(path, stamp);
    if (!bytes)
        return {{}, kXmlFileNotFound, 0, 0};
    return ReadXmlBytes(*bytes, requiredFirstTag);
}

XmlTreeNode XmlTreeNode::OpenFile(const std::string& path, const std::string& requiredFirstTag) {
    XmlReadResult result = ReadXmlFile(path, requiredFirstTag);
    if (result.code == kXmlNoError)
        return std::move(result.node);
    XmlParseFailure failure{path,          requiredFirstTag,
                            result.code,   result.line,
                            result.column, FailureMessage(path, requiredFirstTag, result)};
    XmlFatalHandler handler;
    {
        std::lock_guard lock(g_fatalMutex);
        handler = g_fatalHandler;
    }
    (handler ? handler : ShowFailure)(failure);
    // A failed read is never handed to the caller, and it is no success for the shell either.
    // Other threads may still run, so no static destructors: flush and end at once.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

XmlFatalHandler SetXmlFatalHandler(XmlFatalHandler handler) {
    std::lock_guard lock(g_fatalMutex);
    return std::exchange(g_fatalHandler, std::move(handler));
}
