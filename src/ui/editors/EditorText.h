#pragma once
// The text editor's view of a single-byte file: Windows-1252 characters, one paragraph of the
// document per line of the file. What ends a line is kept beside the text, as a property of the
// paragraph that follows it, never as a character: the document holds only what the file holds
// (and what the user types), so nothing of the editor's own reaches a save, the clipboard or a
// refusal. A line end of the file's own kind is the plain case; a lone CR, a lone LF in a CR LF
// file and a CR LF in an LF file each start a paragraph marked with their bytes.
// A line longer than a display line is shown as several paragraphs, each after the first marked
// as a continuation that stands for no bytes: laid out whole, one line of megabytes would hold
// the window for seconds.
#include <QString>
#include <QTextBlock>
#include <QTextFormat>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QTextBlockFormat;
class QTextDocument;

enum class LineEnd { CrLf, Lf };

// What stands between a paragraph and the one before it in the file.
enum class LineBreak {
    FileLineEnd, // the file's own line end; also every break the user makes
    Display,     // nothing: the line goes on, cut only for the display
    Cr,          // a lone CR
    Lf,          // a lone LF in a CR LF file
    CrLf,        // a CR LF in an LF file
};

// The most characters of a file's line shown in one paragraph.
inline constexpr qsizetype kDisplayLineCharacters = 10000;

// The line end of a file: that of its first line; CR LF for a file without one.
LineEnd LineEndOf(std::string_view bytes);

// The paragraph format that marks the break before a paragraph, and the break a paragraph's
// format marks.
QTextBlockFormat BlockFormatOf(LineBreak lineBreak);
LineBreak LineBreakBefore(const QTextBlock& block);

// A stretch of decoded text: the break it starts with (nothing: it goes on in the paragraph
// where the last one ended), then paragraphs joined by U+2029, each break between them the
// file's line end.
struct EditorTextRun {
    std::optional<LineBreak> before;
    QString text;
};

// Bytes to document text, a piece at a time: a CR that ends one piece may be followed by the LF
// that starts the next. A run's U+2029 makes a paragraph of the format of the one it is typed
// in, so text goes on in a run of its own after any paragraph of another break.
class EditorTextDecoder {
public:
    explicit EditorTextDecoder(LineEnd lineEnd) : m_lineEnd(lineEnd) {}
    std::vector<EditorTextRun> Decode(std::string_view bytes);
    // The rest after the last piece: a CR that ended it was a lone one.
    std::vector<EditorTextRun> Finish();
    // The longest line of the file seen, in characters.
    qsizetype LongestLine() const { return m_longest; }

private:
    void Append(std::vector<EditorTextRun>& runs, char16_t character);
    void Break(std::vector<EditorTextRun>& runs, LineBreak lineBreak);
    static QString& Text(std::vector<EditorTextRun>& runs);

    LineEnd m_lineEnd;
    bool m_pendingCr = false;
    LineBreak m_paragraph = LineBreak::FileLineEnd; // the break the current paragraph began with
    qsizetype m_line = 0;
    qsizetype m_displayLine = 0;
    qsizetype m_longest = 0;
};

// The document as a save needs it: its raw text (paragraphs joined by U+2029) and the breaks
// other than the file's line end, by the number of the paragraph they start.
struct EditorTextSnapshot {
    QString rawText;
    std::vector<std::pair<int, LineBreak>> breaks;
};

// Takes the snapshot on the GUI thread a slice at a time, so that a long text holds the window
// for one slice only; the document must not change until the last slice is taken.
class EditorTextSnapshotter {
public:
    explicit EditorTextSnapshotter(const QTextDocument& document);
    // Takes up to `characters` more; true once the whole text is taken.
    bool TakeSlice(int characters);
    EditorTextSnapshot TakeSnapshot() { return std::move(m_snapshot); }

private:
    const QTextDocument& m_document;
    int m_position = 0;
    int m_end;
    QTextBlock m_block;
    int m_blockNumber = 0;
    int m_plainFormat = -1; // the format of a paragraph after the file's line end, once met
    EditorTextSnapshot m_snapshot;
};

// The text back to file bytes. Characters Windows-1252 cannot hold are left out of `bytes` and
// named in `outside`, each once: a text with any must not be saved. Any thread.
struct EditorFileBytes {
    std::string bytes;
    std::vector<std::string> outside;
};
EditorFileBytes FileBytesFromEditorText(const EditorTextSnapshot& text, LineEnd lineEnd);

// The text between two positions of the document as the clipboard gets it: a break that stands
// for no bytes is left out, every other one is a line feed.
QString ClipboardTextOf(const QTextDocument& document, int from, int to);
