/*
 * Turns file bytes into paragraphs of a document and back without losing how each line ended. The
 * decoder cuts the bytes into runs, BlockFormatOf gives the format that marks a paragraph's break,
 * and LineBreakBefore reads the mark again. For a save, the snapshotter copies the text and lists
 * the marked paragraphs by number, and FileBytesFromEditorText joins the two into bytes. Both
 * sides count paragraphs from 0, and the list must stay in ascending order.
 */
#include "ui/editors/EditorText.h"

#include "core/TextCodec.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <set>

namespace {

constexpr char16_t kParagraph = 0x2029;
constexpr int kLineBreakProperty = QTextFormat::UserProperty + 1;

const char* BytesOf(LineBreak lineBreak, LineEnd lineEnd) {
    switch (lineBreak) {
    case LineBreak::FileLineEnd:
        return lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
    case LineBreak::Display:
        return "";
    case LineBreak::Cr:
        return "\r";
    case LineBreak::Lf:
        return "\n";
    case LineBreak::CrLf:
        break;
    }
    return "\r\n";
}

// A CR LF or LF line end of the file's other kind.
LineBreak ForeignOrOwn(LineBreak lineBreak, LineEnd lineEnd) {
    const bool own = (lineBreak == LineBreak::CrLf && lineEnd == LineEnd::CrLf) ||
                     (lineBreak == LineBreak::Lf && lineEnd == LineEnd::Lf);
    return own ? LineBreak::FileLineEnd : lineBreak;
}

} // namespace

LineEnd LineEndOf(std::string_view bytes) {
    // Only the first LF decides: "a\r\nb\n" gives CrLf and "\nb" gives Lf, while bytes with lone
    // CRs and no LF give CrLf.
    const size_t lf = bytes.find('\n');
    return lf != std::string_view::npos && (lf == 0 || bytes[lf - 1] != '\r') ? LineEnd::Lf
                                                                              : LineEnd::CrLf;
}

QTextBlockFormat BlockFormatOf(LineBreak lineBreak) {
    QTextBlockFormat format;
    if (lineBreak != LineBreak::FileLineEnd)
        format.setProperty(kLineBreakProperty, static_cast<int>(lineBreak));
    return format;
}

LineBreak LineBreakBefore(const QTextBlock& block) {
    // intProperty() gives 0 for a format without the mark, so FileLineEnd must stay the enumerator
    // with the value 0.
    return static_cast<LineBreak>(block.blockFormat().intProperty(kLineBreakProperty));
}

QString& EditorTextDecoder::Text(std::vector<EditorTextRun>& runs) {
    if (runs.empty())
        runs.push_back({std::nullopt, {}});
    return runs.back().text;
}

void EditorTextDecoder::Append(std::vector<EditorTextRun>& runs, char16_t character) {
    // The cut waits for the next character, so a line of exactly 10000 characters is one paragraph
    // and one of 10001 is two.
    if (m_displayLine == kDisplayLineCharacters) {
        Break(runs, LineBreak::Display);
        m_displayLine = 0;
    }
    Text(runs) += QChar(character);
    ++m_line;
    ++m_displayLine;
}

void EditorTextDecoder::Break(std::vector<EditorTextRun>& runs, LineBreak lineBreak) {
    // In a CR LF file "a\nb\r\nc" gives three runs: "a", then "b" after Lf, then "c" after
    // FileLineEnd. The last break cannot be a U+2029, since the paragraph of "b" carries the Lf
    // mark and would pass it on.
    if (lineBreak == LineBreak::FileLineEnd && m_paragraph == LineBreak::FileLineEnd)
        Text(runs) += QChar(kParagraph);
    else
        runs.push_back({lineBreak, {}});
    m_paragraph = lineBreak;
    // A display cut leaves m_line running, so the longest line is measured across all its
    // continuations.
    if (lineBreak != LineBreak::Display) {
        m_longest = std::max(m_longest, m_line);
        m_line = 0;
        m_displayLine = 0;
    }
}

std::vector<EditorTextRun> EditorTextDecoder::Decode(std::string_view bytes) {
    std::vector<EditorTextRun> runs;
    // This also makes the first run, so its text continues the paragraph in which the previous
    // piece ended.
    Text(runs).reserve(static_cast<qsizetype>(bytes.size()) + 1);
    for (const char byte : bytes) {
        if (m_pendingCr) {
            m_pendingCr = false;
            if (byte == '\n') {
                Break(runs, ForeignOrOwn(LineBreak::CrLf, m_lineEnd));
                continue;
            }
            // The held CR was a lone one; the byte in hand is still to be handled and may be a CR
            // itself.
            Break(runs, LineBreak::Cr);
        }
        if (byte == '\r')
            m_pendingCr = true;
        else if (byte == '\n')
            Break(runs, ForeignOrOwn(LineBreak::Lf, m_lineEnd));
        else
            Append(runs, Cp1252Character(static_cast<unsigned char>(byte)));
    }
    return runs;
}

std::vector<EditorTextRun> EditorTextDecoder::Finish() {
    std::vector<EditorTextRun> runs;
    if (m_pendingCr)
        Break(runs, LineBreak::Cr);
    m_pendingCr = false;
    // The last line has no break after it, so it is measured here.
    m_longest = std::max(m_longest, m_line);
    return runs;
}

// characterCount() includes the separator Qt keeps after the last paragraph; it stands for nothing
// in the file, hence the one less.
EditorTextSnapshotter::EditorTextSnapshotter(const QTextDocument& document)
    : m_document(document), m_end(document.characterCount() - 1), m_block(document.begin()) {
    m_snapshot.rawText.reserve(m_end);
}

// The text comes through a selection, a fragment at a time; the paragraphs that start in the
// slice are looked at only through their format's number, the formats of a document being few.
bool EditorTextSnapshotter::TakeSlice(int characters) {
    // Comparing the remainder first keeps the addition from overflowing when `characters` is
    // large.
    const int sliceEnd = m_end - m_position > characters ? m_position + characters : m_end;
    QTextCursor slice(const_cast<QTextDocument*>(&m_document));
    slice.setPosition(m_position);
    slice.setPosition(sliceEnd, QTextCursor::KeepAnchor);
    m_snapshot.rawText += slice.selectedText();
    const bool last = sliceEnd == m_end;
    // A paragraph that starts right at sliceEnd waits for the next slice. The last slice takes all
    // that remain, since an empty last paragraph starts exactly at m_end.
    for (; m_block.isValid() && (last || m_block.position() < sliceEnd);
         m_block = m_block.next(), ++m_blockNumber) {
        // Paragraph 0 has no break before it.
        if (m_blockNumber == 0 || m_block.blockFormatIndex() == m_plainFormat)
            continue;
        const LineBreak lineBreak = LineBreakBefore(m_block);
        if (lineBreak == LineBreak::FileLineEnd)
            m_plainFormat = m_block.blockFormatIndex();
        else
            m_snapshot.breaks.emplace_back(m_blockNumber, lineBreak);
    }
    m_position = sliceEnd;
    return last;
}

EditorFileBytes FileBytesFromEditorText(const EditorTextSnapshot& text, LineEnd lineEnd) {
    const QString& raw = text.rawText;
    EditorFileBytes file;
    // The extra thirty-second holds the second byte of CR LF for lines that average 32 characters
    // with their separator; shorter lines only make the string grow.
    file.bytes.reserve(static_cast<size_t>(raw.size()) + static_cast<size_t>(raw.size()) / 32);
    std::set<char32_t> outside;
    auto nextBreak = text.breaks.begin();
    int paragraph = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char32_t c = raw[i].unicode();
        // A surrogate pair is joined first, so that a character beyond U+FFFF is looked up and
        // named as one, not as two halves.
        if (QChar::isHighSurrogate(c) && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(raw[i].unicode(), raw[i + 1].unicode());
            ++i;
        }
        if (c == kParagraph) {
            // The first U+2029 starts paragraph 1, the numbering the snapshotter uses.
            ++paragraph;
            LineBreak lineBreak = LineBreak::FileLineEnd;
            if (nextBreak != text.breaks.end() && nextBreak->first == paragraph)
                lineBreak = (nextBreak++)->second;
            file.bytes += BytesOf(lineBreak, lineEnd);
        } else if (const std::optional<unsigned char> byte = Cp1252Byte(c)) {
            file.bytes += static_cast<char>(*byte);
        } else if (outside.insert(c).second) {
            file.outside.push_back(QString::fromUcs4(&c, 1).toStdString());
        }
    }
    return file;
}

QString ClipboardTextOf(const QTextDocument& document, int from, int to) {
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // A paragraph that starts exactly at `from` adds no line feed, as its break lies before
        // the selection.
        if (block.position() > from && LineBreakBefore(block) != LineBreak::Display)
            text += QChar('\n');
        const int start = std::max(from, block.position()) - block.position();
        // length() counts the paragraph's separator, so the one less keeps the end within the
        // text.
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        text += block.text().mid(start, end - start);
    }
    return text;
}
