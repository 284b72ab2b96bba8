#include "ui/editors/TextEditor.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobFailure.h"
#include "core/RegularFile.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "core/UserPrompts.h"
#include "ui/editors/EditorTextEdit.h"
#include "ui/editors/TextFileLoad.h"
#include "ui/widgets/UiText.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// The small pictures of the menu commands: a coloured tile with the command's sign.
QIcon CommandIcon(const QString& sign, const QColor& colour) {
    QPixmap picture(16, 15);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 14), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, sign);
    return QIcon(picture);
}

std::string FileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

} // namespace

CTextEditor::CTextEditor(QWidget* parent, const std::string& path) : QDialog(parent) {
    setObjectName("TextEditor");
    m_editor = new EditorTextEdit(this);
    m_editor->setObjectName("Editor");
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("LoadProgress");
    m_progress->setTextVisible(false);
    m_progress->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BuildMenu();
    layout->setMenuBar(findChild<QMenuBar*>());
    layout->addWidget(m_editor);
    layout->addWidget(m_progress);
    resize(640, 480);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_bLoading)
            m_bModified = true;
    });
    WatchLongLines();

    SetUntitled();
    if (!path.empty()) {
        setWindowTitle(QString::fromStdString(path));
        if (!StartLoad(path, false))
            SetUntitled();
    }
    WriteLog("Text Editor started");
}

QAction* CTextEditor::Command(const char* name) const {
    return findChild<QAction*>(name);
}

void CTextEditor::BuildMenu() {
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(UiText(TextId::FileMenu));
    QMenu* edit = bar->addMenu(UiText(TextId::EditMenu));
    const auto add = [this](QMenu* menu, const char* name, TextId text, const QString& sign,
                            const QColor& colour, auto handler) {
        QAction* action = menu->addAction(CommandIcon(sign, colour), UiText(text), this, handler);
        action->setObjectName(name);
        return action;
    };
    add(file, "New", TextId::EditorNew, "N", QColor(70, 130, 180), &CTextEditor::OnNew);
    add(file, "Open", TextId::Open, "O", QColor(218, 165, 32), &CTextEditor::OnOpen);
    add(file, "Save", TextId::EditorSave, "S", QColor(34, 139, 34), &CTextEditor::OnSave);
    add(file, "SaveAs", TextId::EditorSaveAs, "A", QColor(46, 139, 87), &CTextEditor::OnSaveAs);
    add(file, "Print", TextId::EditorPrint, "P", QColor(105, 105, 105), &CTextEditor::OnPrint);
    add(file, "Exit", TextId::Exit, "X", QColor(178, 34, 34), &CTextEditor::OnExit);
    QPlainTextEdit* editor = m_editor;
    QAction* undo = add(edit, "Undo", TextId::EditorUndo, "U", QColor(106, 90, 205),
                        [editor] { editor->undo(); });
    QAction* cut =
        add(edit, "Cut", TextId::EditorCut, "C", QColor(199, 21, 133), [editor] { editor->cut(); });
    QAction* copy = add(edit, "Copy", TextId::EditorCopy, "C", QColor(72, 61, 139),
                        [editor] { editor->copy(); });
    add(edit, "Paste", TextId::EditorPaste, "V", QColor(0, 128, 128),
        [editor] { editor->paste(); });
    undo->setEnabled(false);
    cut->setEnabled(false);
    copy->setEnabled(false);
    // The commands follow the selection, the undo stack and the clipboard as they change.
    connect(m_editor, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(m_editor, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(m_editor, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &CTextEditor::UpdateClipboardCommands);
    UpdateClipboardCommands();
}

void CTextEditor::UpdateClipboardCommands() {
    Command("Paste")->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

void CTextEditor::SetUntitled() {
    m_filePath = "Zorvik - " + LanguageText(TextId::TextEditor);
    setWindowTitle(QString::fromStdString(m_filePath));
}

bool CTextEditor::IsUntitled() const {
    const QString untitled = QString::fromStdString("Zorvik - " + LanguageText(TextId::TextEditor));
    return QString::fromStdString(m_filePath).compare(untitled, Qt::CaseInsensitive) == 0;
}

void CTextEditor::ShowFileError(const std::string& logLine, const std::string& reason) {
    WriteLog(logLine + " : " + reason);
    Prompts().ShowMessage(reason, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

// What cannot be read at all is refused at once; the reading itself runs as a job.
bool CTextEditor::StartLoad(const std::string& path, bool openedByUser) {
    if (const std::string problem = RegularFileProblem(path); !problem.empty()) {
        ShowFileError("Unable to open the file " + path, path + ": " + problem);
        return false;
    }
    std::error_code error;
    if (std::filesystem::file_size(path, error) > static_cast<uintmax_t>(kMaxFileBytes)) {
        WriteLog("Unable to load the file. File too big.");
        Prompts().ShowMessage(LanguageText(TextId::FileTooBigToLoad), LanguageText(TextId::Error),
                              BoxKind::Error, BoxButtons::Ok);
        return false;
    }
    auto job = std::make_unique<TextFileLoadJob>(path, m_editor->font(), thread());
    const bool started = m_loadSlot.Start(
        std::move(job),
        [this, openedByUser](TextFileLoadJob& finished, JobOutcome outcome) {
            OnLoaded(finished, outcome, openedByUser);
        },
        [this](const JobProgress& progress) {
            m_progress->setRange(0, progress.total);
            m_progress->setValue(progress.done);
        });
    if (started)
        SetLoading(true);
    return started;
}

// A file that could not be read leaves the editor as it was; read when the editor opened, it
// leaves no path behind, so that a save asks for one instead of emptying the file.
void CTextEditor::OnLoaded(TextFileLoadJob& job, JobOutcome outcome, bool openedByUser) {
    SetLoading(false);
    std::unique_ptr<QTextDocument> document = job.TakeDocument();
    if (outcome == JobOutcome::Failed)
        ShowJobFailure(job);
    else if (!job.Failure().empty())
        ShowFileError("Unable to read the file " + job.Path(), job.Failure());
    if (!document) {
        if (!openedByUser)
            SetUntitled();
        return;
    }
    m_filePath = job.Path();
    setWindowTitle(QString::fromStdString(openedByUser ? FileNameOf(m_filePath) : m_filePath));
    m_stampPath = m_filePath;
    m_stamp = job.Stamp();
    ShowDocument(document.release(), job.FileLineEnd(), job.HasLongLines());
    m_bModified = false;
}

void CTextEditor::SetLoading(bool loading) {
    m_editor->setReadOnly(loading);
    for (const char* name : {"New", "Open", "Save", "SaveAs", "Print"})
        Command(name)->setEnabled(!loading);
    m_progress->setValue(0);
    m_progress->setVisible(loading);
}

void CTextEditor::ShowDocument(QTextDocument* document, LineEnd lineEnd, bool longLines) {
    // The wrapping is chosen before the text comes: each change of it lays the text out again.
    if (longLines) {
        KeepLongLinesCalm();
    } else {
        m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    // The editor's first document goes with the replacement; those read since are ours.
    const QPointer<QTextDocument> previous = m_editor->document();
    document->setParent(m_editor);
    m_bLoading = true;
    m_editor->setDocument(document);
    m_bLoading = false;
    if (previous && previous->parent() == m_editor)
        delete previous;
    m_lineEnd = lineEnd;
    WatchLongLines();
}

// A line laid out anew for each repaint (every blink of the cursor) would keep a core busy: long
// lines are wrapped, and their layouts kept.
void CTextEditor::KeepLongLinesCalm() {
    // A scroll bar that came with the wrapped lines would narrow the text and lay it out again.
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setWordWrapMode(QTextOption::WrapAnywhere);
}

// Lines made long by typing or pasting are treated as those read from a file.
void CTextEditor::WatchLongLines() {
    QTextDocument* document = m_editor->document();
    connect(document, &QTextDocument::contentsChange, this,
            [this, document](int position, int, int added) {
                const QTextBlock last = document->findBlock(position + added);
                for (QTextBlock block = document->findBlock(position); block.isValid();
                     block = block.next()) {
                    if (block.length() > kLongLineCharacters && !block.layout()->cacheEnabled()) {
                        block.layout()->setCacheEnabled(true);
                        KeepLongLinesCalm();
                    }
                    if (block == last)
                        break;
                }
            });
}

// Characters the file cannot hold are named and nothing is written; a file someone else changed
// since it was read is overwritten only when the user says so.
bool CTextEditor::SaveFile() {
    const EditorFileBytes file =
        FileBytesFromEditorText(SnapshotOf(*m_editor->document()), m_lineEnd);
    if (!file.outside.empty()) {
        const std::string text =
            LanguageText(TextId::CharactersCannotBeStored) + CharacterList(file.outside);
        WriteLog("Unable to save the file " + m_filePath + " : " + text);
        Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
        return false;
    }
    if (!MayOverwrite())
        return false;
    const ReplaceResult saved = ReplaceFileContents(m_filePath, file.bytes);
    if (!saved) {
        ShowFileError("Unable to save the file " + m_filePath, saved.reason);
        return false;
    }
    m_stampPath = m_filePath;
    m_stamp = StampOfFile(m_filePath);
    m_bModified = false;
    return true;
}

bool CTextEditor::MayOverwrite() {
    if (m_stampPath != m_filePath || !m_stamp)
        return true;
    const std::optional<FileStamp> now = StampOfFile(m_filePath);
    if (!now || *now == *m_stamp)
        return true;
    return Prompts().ShowMessage(LanguageText(TextId::FileChangedSinceOpened) + "\n" + m_filePath,
                                 LanguageText(TextId::TextEditor), BoxKind::Question,
                                 BoxButtons::YesNo) == BoxAnswer::Yes;
}

bool CTextEditor::MayDiscard() {
    if (!m_bModified)
        return true;
    const BoxAnswer answer = Prompts().ShowMessage(LanguageText(TextId::SaveChangesQuestion),
                                                   LanguageText(TextId::TextEditor),
                                                   BoxKind::Information, BoxButtons::YesNoCancel);
    if (answer == BoxAnswer::Cancel)
        return false;
    if (answer == BoxAnswer::Yes)
        OnSave();
    // A save that did not happen keeps the text.
    return answer == BoxAnswer::No || !m_bModified;
}

void CTextEditor::OnNew() {
    if (!MayDiscard())
        return;
    m_bLoading = true;
    m_editor->setPlainText(QString());
    m_bLoading = false;
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lineEnd = LineEnd::CrLf;
    m_stamp.reset();
    SetUntitled();
    m_bModified = false;
}

void CTextEditor::OnOpen() {
    if (!MayDiscard())
        return;
    const std::optional<std::string> chosen = Prompts().ChooseOpenFile(
        FileChoice{UiText(TextId::Open).toStdString(), {}, "Text Files(*.txt);;All Files(*)", {}});
    m_editor->document()->clearUndoRedoStacks();
    m_bModified = false;
    if (chosen)
        StartLoad(*chosen, true);
}

void CTextEditor::OnSave() {
    if (IsLoading())
        return;
    if (IsUntitled())
        OnSaveAs();
    else
        SaveFile();
}

void CTextEditor::OnSaveAs() {
    if (IsLoading())
        return;
    const std::optional<std::string> chosen =
        Prompts().ChooseSaveFile(FileChoice{UiText(TextId::EditorSaveAs).toStdString(),
                                            {},
                                            "Text Files (*.txt);;All Files (*)",
                                            "txt"});
    if (!chosen)
        return;
    m_filePath = *chosen;
    WriteLog("File opened : " + m_filePath);
    setWindowTitle(QString::fromStdString(FileNameOf(m_filePath)));
    SaveFile();
}

void CTextEditor::OnPrint() {
    QPrinter printer;
    printer.setDocName(QString::fromStdString(m_filePath));
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(printer);
}

int CTextEditor::PrintTo(QPrinter& printer) {
    const std::unique_ptr<QTextDocument> document(m_editor->document()->clone());
    document->setDefaultFont(m_editor->font());
    document->documentLayout()->setPaintDevice(&printer);
    // The printable area cut to whole inches.
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    const qreal width =
        std::floor(printable.width() / printer.logicalDpiX()) * printer.logicalDpiX();
    const qreal height =
        std::floor(printable.height() / printer.logicalDpiY()) * printer.logicalDpiY();
    if (width <= 0 || height <= 0)
        return 0;
    document->setPageSize(QSizeF(width, height));
    QPainter painter(&printer);
    if (!painter.isActive())
        return 0;
    const int pages = document->pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        painter.save();
        painter.translate(0, -page * height);
        document->drawContents(&painter, QRectF(0, page * height, width, height));
        painter.restore();
    }
    return pages;
}

void CTextEditor::OnExit() {
    close();
}

void CTextEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void CTextEditor::closeEvent(QCloseEvent* event) {
    if (!MayDiscard()) {
        event->ignore();
        return;
    }
    m_loadSlot.RequestStop();
    m_bModified = false;
    WriteLog("Text Editor closed");
    QDialog::closeEvent(event);
}
