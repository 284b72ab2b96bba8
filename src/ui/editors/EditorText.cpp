#include "ui/editors/EditorText.h"

#include "core/TextCodec.h"

#include <set>

namespace {

constexpr char16_t kParagraph = 0x2029;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kCarriageReturnSign = 0x240D;
constexpr char16_t kContinuationSign = 0x21AA;

} // namespace

LineEnd LineEndOf(std::string_view bytes) {
    const size_t lf = bytes.find('\n');
    return lf != std::string_view::npos && (lf == 0 || bytes[lf - 1] != '\r') ? LineEnd::Lf
                                                                              : LineEnd::CrLf;
}

void EditorTextDecoder::Append(QString& text, char16_t character) {
    if (m_displayLine == kDisplayLineCharacters) {
        text += QChar(kContinuationSign);
        text += QChar(kParagraph);
        m_displayLine = 0;
    }
    text += QChar(character);
    ++m_line;
    ++m_displayLine;
}

void EditorTextDecoder::EndLine(QString& text) {
    text += QChar(kParagraph);
    m_longest = std::max(m_longest, m_line);
    m_line = 0;
    m_displayLine = 0;
}

QString EditorTextDecoder::Decode(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()) + 1);
    for (const char byte : bytes) {
        if (m_pendingCr) {
            m_pendingCr = false;
            if (byte == '\n') {
                EndLine(text);
                continue;
            }
            Append(text, kCarriageReturnSign);
        }
        if (byte == '\r' && m_lineEnd == LineEnd::CrLf)
            m_pendingCr = true;
        else if (byte == '\r')
            Append(text, kCarriageReturnSign);
        else if (byte == '\n' && m_lineEnd == LineEnd::Lf)
            EndLine(text);
        else if (byte == '\n')
            Append(text, kLineSeparator);
        else
            Append(text, Cp1252Character(static_cast<unsigned char>(byte)));
    }
    return text;
}

QString EditorTextDecoder::Finish() {
    QString text;
    if (m_pendingCr)
        Append(text, kCarriageReturnSign);
    m_pendingCr = false;
    m_longest = std::max(m_longest, m_line);
    return text;
}

EditorFileBytes FileBytesFromEditorText(const QString& rawText, LineEnd lineEnd) {
    EditorFileBytes file;
    file.bytes.reserve(static_cast<size_t>(rawText.size()) +
                       static_cast<size_t>(rawText.size()) / 32);
    std::set<char32_t> outside;
    for (qsizetype i = 0; i < rawText.size(); ++i) {
        char32_t c = rawText[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < rawText.size() &&
            rawText[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(rawText[i].unicode(), rawText[i + 1].unicode());
            ++i;
        }
        if (c == kContinuationSign && i + 1 < rawText.size() && rawText[i + 1] == kParagraph) {
            ++i;
        } else if (c == kParagraph) {
            file.bytes += lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
        } else if (c == kLineSeparator) {
            file.bytes += '\n';
        } else if (c == kCarriageReturnSign) {
            file.bytes += '\r';
        } else if (const std::optional<unsigned char> byte = Cp1252Byte(c)) {
            file.bytes += static_cast<char>(*byte);
        } else if (outside.insert(c).second) {
            file.outside.push_back(QString::fromUcs4(&c, 1).toStdString());
        }
    }
    return file;
}
