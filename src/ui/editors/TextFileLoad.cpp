#include "ui/editors/TextFileLoad.h"

#include "core/WholeFileRead.h"
#include "ui/editors/TextEditor.h"

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>

#include <algorithm>

namespace {

constexpr size_t kPieceBytes = 1 << 20;
// Reading is the first tenth of the progress, laying the text out the rest.
constexpr int kProgressSteps = 1000;
constexpr int kReadSteps = 100;

void ReportStep(JobContext& context, int step) {
    context.Progress().Report({step, kProgressSteps, {}, {}});
}

void Insert(QTextCursor& cursor, const std::vector<EditorTextRun>& runs) {
    for (const EditorTextRun& run : runs) {
        if (run.before)
            cursor.insertBlock(BlockFormatOf(*run.before));
        if (!run.text.isEmpty())
            cursor.insertText(run.text);
    }
}

} // namespace

TextFileLoadJob::TextFileLoadJob(std::string path, QFont font, QThread* guiThread)
    : m_path(std::move(path)), m_font(std::move(font)), m_guiThread(guiThread) {}

TextFileLoadJob::~TextFileLoadJob() = default;

std::unique_ptr<QTextDocument> TextFileLoadJob::TakeDocument() {
    return std::move(m_document);
}

void TextFileLoadJob::Run(JobContext& context) {
    std::string bytes;
    if (!ReadBytes(context, bytes) || !BuildDocument(context, bytes))
        return;
    m_document->moveToThread(m_guiThread);
}

// A file cut short meanwhile is shown as far as it was read.
bool TextFileLoadJob::ReadBytes(JobContext& context, std::string& bytes) {
    WholeFileRead read =
        ReadWholeFile(m_path, CTextEditor::kMaxFileBytes, [&](size_t done, size_t size) {
            ReportStep(context, ProgressStep(done, size, 0, kReadSteps));
            return !context.StopRequested();
        });
    if (!read.failure.empty())
        m_failure = m_path + ": " + read.failure;
    m_stamp = read.stamp;
    bytes = std::move(read.bytes);
    return read.failure.empty() && !read.stopped && !context.StopRequested();
}

bool TextFileLoadJob::BuildDocument(JobContext& context, std::string_view bytes) {
    m_lineEnd = LineEndOf(bytes);
    // Without a layout while the text goes in: the plain layout would lay a long line out again
    // for every piece added to it.
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(m_font);
    document->setUndoRedoEnabled(false);
    EditorTextDecoder decoder(m_lineEnd);
    QTextCursor cursor(document.get());
    for (size_t at = 0; at < bytes.size(); at += kPieceBytes) {
        if (context.StopRequested())
            return false;
        Insert(cursor, decoder.Decode(bytes.substr(at, kPieceBytes)));
        ReportStep(context, ProgressStep(std::min(at + kPieceBytes, bytes.size()), bytes.size(),
                                         kReadSteps, kProgressSteps));
    }
    Insert(cursor, decoder.Finish());
    m_longLines = decoder.LongestLine() > kLongLineCharacters;
    // Each paragraph's layout object is made here rather than by the window when it first shows
    // the text.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        static_cast<void>(block.layout());
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    document->setUndoRedoEnabled(true);
    m_document = std::move(document);
    return true;
}
