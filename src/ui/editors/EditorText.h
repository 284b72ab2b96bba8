#pragma once
// The text editor's view of a single-byte file: Windows-1252 characters, one paragraph of the
// document per line of the file. A file's lines end as its first line does (CR LF, else LF);
// a line end of the other kind and a lone CR stay inside their paragraph as U+2028 (LF) and
// U+240D (CR, shown as its own sign), so that every file is written back byte for byte.
// A line longer than a display line is shown as several paragraphs, each but the last ending in
// the continuation sign U+21AA: laid out whole, one line of megabytes would hold the window for
// seconds. The sign and the paragraph end after it stand for no bytes.
#include <QString>

#include <string>
#include <string_view>
#include <vector>

enum class LineEnd { CrLf, Lf };

// The most characters of a file's line shown in one paragraph.
inline constexpr qsizetype kDisplayLineCharacters = 10000;

// The line end of a file: that of its first line; CR LF for a file without one.
LineEnd LineEndOf(std::string_view bytes);

// Bytes to document text, a piece at a time: a CR that ends one piece may be followed by the LF
// that starts the next.
class EditorTextDecoder {
public:
    explicit EditorTextDecoder(LineEnd lineEnd) : m_lineEnd(lineEnd) {}
    QString Decode(std::string_view bytes);
    // The rest after the last piece: a CR that ended it was a lone one.
    QString Finish();
    // The longest line of the file seen, in characters.
    qsizetype LongestLine() const { return m_longest; }

private:
    void Append(QString& text, char16_t character);
    void EndLine(QString& text);

    LineEnd m_lineEnd;
    bool m_pendingCr = false;
    qsizetype m_line = 0;
    qsizetype m_displayLine = 0;
    qsizetype m_longest = 0;
};

// The document's raw text back to file bytes. Characters Windows-1252 cannot hold are left out
// of `bytes` and named in `outside`, each once: a text with any must not be saved. A
// continuation sign counts as one of them unless a paragraph end follows it.
struct EditorFileBytes {
    std::string bytes;
    std::vector<std::string> outside;
};
EditorFileBytes FileBytesFromEditorText(const QString& rawText, LineEnd lineEnd);
