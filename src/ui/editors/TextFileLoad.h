#pragma once
// Reading a text file for the editor, on a job's thread: the bytes are read, decoded and laid
// into a document of their own, which the editor then shows in one step. The window stays free
// and shows the progress meanwhile.
#include "core/FileStamp.h"
#include "core/Job.h"
#include "ui/editors/EditorText.h"

#include <QFont>

#include <memory>
#include <optional>
#include <string>

class QTextDocument;
class QThread;

// A paragraph longer than this (made by typing or pasting; a file's long lines come in display
// lines) is wrapped and its layout kept: laid out again for every repaint (each blink of the
// cursor), it would keep a core busy for as long as it is shown. A file with a line this long is
// shown wrapped.
inline constexpr qsizetype kLongLineCharacters = kDisplayLineCharacters;

class TextFileLoadJob : public Job {
public:
    // The document is made with `font` and handed to `guiThread` when it is whole.
    TextFileLoadJob(std::string path, QFont font, QThread* guiThread);
    ~TextFileLoadJob() override;

    std::string Description() const override { return "Text file load"; }
    void Run(JobContext& context) override;

    const std::string& Path() const { return m_path; }
    // Set when the file could not be read: the path and the system's reason.
    const std::string& Failure() const { return m_failure; }
    // The whole text, or nothing after a failure or a stop. The caller takes it.
    std::unique_ptr<QTextDocument> TakeDocument();
    LineEnd FileLineEnd() const { return m_lineEnd; }
    bool HasLongLines() const { return m_longLines; }
    // The file as it was when it was read, to tell a later change by someone else.
    const std::optional<FileStamp>& Stamp() const { return m_stamp; }

private:
    bool ReadBytes(JobContext& context, std::string& bytes);
    bool BuildDocument(JobContext& context, std::string_view bytes);

    std::string m_path;
    QFont m_font;
    QThread* m_guiThread;
    std::string m_failure;
    std::unique_ptr<QTextDocument> m_document;
    LineEnd m_lineEnd = LineEnd::CrLf;
    bool m_longLines = false;
    std::optional<FileStamp> m_stamp;
};
