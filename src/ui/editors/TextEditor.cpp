/*
 * Edits one text file in a dialog, with reading and writing done by jobs while the editor is
 * read-only. A load runs from StartLoad to OnLoaded, which swaps in the document the job hands
 * over. A save runs from StartSave through TakeSnapshotSlice, repeated until the text is copied,
 * to the job and OnSaved. New and Open go through WhenChangesSettled, which passes the next step
 * along as a callback until the save has succeeded. m_filePath, m_stampPath and m_stamp tie the
 * text to its file, and m_bLoading keeps the editor's own changes from counting as the user's.
 */
#include "ui/editors/TextEditor.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobFailure.h"
#include "core/RegularFile.h"
#include "core/TextCodec.h"
#include "core/UserPrompts.h"
#include "ui/editors/EditorTextEdit.h"
#include "ui/editors/TextFileLoad.h"
#include "ui/editors/TextFileSave.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/WindowModal.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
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
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>

namespace {

// The small pictures of the menu commands: a coloured tile with the command's sign.
QIcon CommandIcon(const QString& sign, const QColor& colour) {
    QPixmap picture(16, 15);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    // The half-pixel inset puts the one-pixel border on whole pixels, so antialiasing leaves its
    // straight edges sharp.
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

// A slice of a million characters takes about ten milliseconds.
constexpr int kSnapshotSliceCharacters = 1 << 20;

void LogSaveStopped(const std::string& path) {
    WriteLog("Saving the file stopped, the file is left as it was : " + path);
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
    auto* cancel = new ThemeButton(this);
    cancel->setObjectName("Cancel");
    cancel->SetSkin("Tahoma", 1);
    cancel->setText(UiText(TextId::CancelButton));
    cancel->hide();
    m_cancel = cancel;
    connect(m_cancel, &QPushButton::clicked, this, &CTextEditor::CancelSave);
    BuildMenu();
    BuildLayout();
    resize(640, 480);
    // The signal comes from the editor, not from its document, so this connection outlives each
    // document swap.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_bLoading)
            m_bModified = true;
    });
    // Covers the document the editor was created with; ShowDocument does the same for each later
    // one.
    WatchLongLines();

    SetUntitled();
    if (!path.empty()) {
        // Only the title names the file yet: m_filePath stays untitled until OnLoaded has the
        // text.
        setWindowTitle(QString::fromStdString(path));
        if (!StartLoad(path, false))
            SetUntitled();
    }
    WriteLog("Text Editor started");
}

QAction* CTextEditor::Command(const char* name) const {
    // Finds the action by the object name BuildMenu gave it; the result is null for a name not
    // used there.
    return findChild<QAction*>(name);
}

void CTextEditor::BuildMenu() {
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(UiText(TextId::FileMenu));
    QMenu* edit = bar->addMenu(UiText(TextId::EditMenu));
    const auto add = [this](QMenu* menu, const char* name, TextId text, const QString& sign,
                            const QColor& colour, auto handler) {
        QAction* action = menu->addAction(CommandIcon(sign, colour), UiText(text), this, handler);
        // Command() and SetBusy look actions up by this name, so a name changed in one place must
        // be changed in the others.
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
    // Undo would change a text that is being read or written.
    QAction* undo = add(edit, "Undo", TextId::EditorUndo, "U", QColor(106, 90, 205), [editor] {
        if (!editor->isReadOnly())
            editor->undo();
    });
    QAction* cut =
        add(edit, "Cut", TextId::EditorCut, "C", QColor(199, 21, 133), [editor] { editor->cut(); });
    QAction* copy = add(edit, "Copy", TextId::EditorCopy, "C", QColor(72, 61, 139),
                        [editor] { editor->copy(); });
    add(edit, "Paste", TextId::EditorPaste, "V", QColor(0, 128, 128),
        [editor] { editor->paste(); });
    // The signals below report changes only, so the starting state, nothing to undo and nothing
    // selected, is set by hand.
    undo->setEnabled(false);
    cut->setEnabled(false);
    copy->setEnabled(false);
    // The commands follow the selection, the undo stack and the clipboard as they change.
    connect(m_editor, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(m_editor, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(m_editor, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &CTextEditor::UpdateClipboardCommands);
    // The clipboard may already hold text, and no signal will tell of it.
    UpdateClipboardCommands();
}

void CTextEditor::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // BuildMenu must have run before, as the bar it made is found here as a child of the dialog.
    layout->setMenuBar(findChild<QMenuBar*>());
    layout->addWidget(m_editor);
    auto* busy = new QHBoxLayout;
    busy->addWidget(m_progress, 1);
    busy->addWidget(m_cancel);
    layout->addLayout(busy);
}

void CTextEditor::UpdateClipboardCommands() {
    Command("Paste")->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

void CTextEditor::SetUntitled() {
    // There is no separate flag for an untitled text: this name in m_filePath is the state, and
    // IsUntitled compares with it.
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
    // file_size() returns the largest uintmax_t on an error, so a file whose size cannot be told
    // is refused here too.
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
        [this](const JobProgress& progress) { ShowProgress(progress); });
    // Set only for a job that started, since OnLoaded is what makes the editor usable again.
    if (started)
        SetBusy(true, false);
    return started;
}

void CTextEditor::ShowProgress(const JobProgress& progress) {
    m_progress->setRange(0, progress.total);
    m_progress->setValue(progress.done);
}

// A file that could not be read leaves the editor as it was; read when the editor opened, it
// leaves no path behind, so that a save asks for one instead of emptying the file.
void CTextEditor::OnLoaded(TextFileLoadJob& job, JobOutcome outcome, bool openedByUser) {
    // The editor is freed before the messages below, whatever the outcome.
    SetBusy(false, false);
    std::unique_ptr<QTextDocument> document = job.TakeDocument();
    if (outcome == JobOutcome::Failed)
        ShowJobFailure(job);
    else if (!job.Failure().empty())
        ShowFileError("Unable to read the file " + job.Path(), job.Failure());
    // Without a document there is nothing to show, so the text, the stamp and the modified mark
    // stay as they were.
    if (!document) {
        if (!openedByUser)
            SetUntitled();
        return;
    }
    m_filePath = job.Path();
    // A file chosen in the Open dialog is titled by its bare name, one passed to the constructor
    // by its whole path.
    setWindowTitle(QString::fromStdString(openedByUser ? FileNameOf(m_filePath) : m_filePath));
    // The stamp is kept with the path it belongs to. A save passes it on only while m_filePath is
    // still that path, so a text saved under another name is not compared with the stamp of the
    // old file.
    m_stampPath = m_filePath;
    m_stamp = job.Stamp();
    // release() hands the document over to ShowDocument, which makes the editor its parent.
    ShowDocument(document.release(), job.FileLineEnd(), job.HasLongLines());
    m_bModified = false;
}

void CTextEditor::SetBusy(bool busy, bool cancellable) {
    // Read-only holds off typing, pasting and cutting, and the Undo handler checks it too. Exit is
    // not in the list below, so the window can still be closed during a load.
    m_editor->setReadOnly(busy);
    for (const char* name : {"New", "Open", "Save", "SaveAs", "Print"})
        Command(name)->setEnabled(!busy);
    m_progress->setValue(0);
    m_progress->setVisible(busy);
    m_cancel->setVisible(busy && cancellable);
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
    // The swap can emit textChanged, which must not mark a freshly read text as modified.
    m_bLoading = true;
    m_editor->setDocument(document);
    m_bLoading = false;
    // The guarded pointer turns null if setDocument() has already deleted the old document, which
    // prevents a second delete.
    if (previous && previous->parent() == m_editor)
        delete previous;
    m_lineEnd = lineEnd;
    // The watch is connected to the document and goes with it, so the new one needs its own.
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
                // When the end of the change lies past the text, `last` is invalid and the loop
                // runs to the final paragraph.
                const QTextBlock last = document->findBlock(position + added);
                for (QTextBlock block = document->findBlock(position); block.isValid();
                     block = block.next()) {
                    // The layout cache doubles as the mark of a paragraph already dealt with, so
                    // typing on in a long line does not set the wrapping again at each key.
                    if (block.length() > kLongLineCharacters && !block.layout()->cacheEnabled()) {
                        block.layout()->setCacheEnabled(true);
                        KeepLongLinesCalm();
                    }
                    // Compared at the end of the pass, so that the last paragraph touched is
                    // looked at as well.
                    if (block == last)
                        break;
                }
            });
}

void CTextEditor::StartSave(std::function<void()> afterSaved) {
    m_snapshotter = std::make_unique<EditorTextSnapshotter>(*m_editor->document());
    m_afterSaved = std::move(afterSaved);
    // The editor turns read-only before the first slice, as the snapshotter needs a document that
    // does not change between slices.
    SetBusy(true, true);
    TakeSnapshotSlice();
}

// The text is taken a slice per turn of the event loop, and stays as it is meanwhile; once it is
// whole, the job encodes it, asks before it writes over a file someone else changed since it was
// read, and writes it.
void CTextEditor::TakeSnapshotSlice() {
    // A cancel between two slices drops the snapshotter, and the timer's call that was still
    // queued then ends here.
    if (!m_snapshotter)
        return;
    if (!m_snapshotter->TakeSlice(kSnapshotSliceCharacters)) {
        // The zero timer goes back to the event loop, so repaints and a click on Cancel get
        // through between slices.
        QTimer::singleShot(0, this, &CTextEditor::TakeSnapshotSlice);
        return;
    }
    std::optional<FileStamp> stamp;
    if (m_stampPath == m_filePath)
        stamp = m_stamp;
    auto job = std::make_unique<TextFileSaveJob>(m_filePath, m_snapshotter->TakeSnapshot(),
                                                 m_lineEnd, stamp);
    m_snapshotter.reset();
    const bool started = m_saveSlot.Start(
        std::move(job),
        [this](TextFileSaveJob& finished, JobOutcome outcome) { OnSaved(finished, outcome); },
        [this](const JobProgress& progress) { ShowProgress(progress); });
    // Without a job there will be no OnSaved to free the editor.
    if (!started)
        SetBusy(false, false);
}

void CTextEditor::CancelSave() {
    // A cancel meets one of two phases. Once the snapshotter is gone the job has the text and is
    // only asked to stop, and OnSaved frees the editor. Before that there is no job yet, so all of
    // it is done here.
    if (!m_snapshotter) {
        m_saveSlot.RequestStop();
        return;
    }
    m_snapshotter.reset();
    SetBusy(false, false);
    LogSaveStopped(m_filePath);
}

// Characters the file cannot hold are named and nothing is written; the modified mark goes only
// with a file written whole.
void CTextEditor::OnSaved(TextFileSaveJob& job, JobOutcome outcome) {
    SetBusy(false, false);
    // Taken out of the member whatever the result, so that a step meant to follow this save cannot
    // run after a later one.
    const std::function<void()> afterSaved = std::exchange(m_afterSaved, {});
    if (outcome == JobOutcome::Failed) {
        ShowJobFailure(job);
        return;
    }
    switch (job.Outcome()) {
    case TextFileSaveJob::Result::Saved:
        // The stamp moves on to the file just written, so the next save is not compared with the
        // version read earlier.
        m_stampPath = job.Path();
        m_stamp = job.Stamp();
        // Cleared before the callback runs: after a Yes on closing, the callback calls close(),
        // which would otherwise ask the same question again.
        m_bModified = false;
        if (afterSaved)
            afterSaved();
        break;
    case TextFileSaveJob::Result::Refused: {
        const std::string text =
            LanguageText(TextId::CharactersCannotBeStored) + CharacterList(job.Outside());
        WriteLog("Unable to save the file " + job.Path() + " : " + text);
        Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
        break;
    }
    case TextFileSaveJob::Result::Failed:
        ShowFileError("Unable to save the file " + job.Path(), job.Failure());
        break;
    case TextFileSaveJob::Result::Stopped:
        LogSaveStopped(job.Path());
        break;
    // Nothing is shown or logged, and the modified mark stays, as it does for each result but
    // Saved.
    case TextFileSaveJob::Result::Declined:
        break;
    }
}

BoxAnswer CTextEditor::AskToSaveChanges() const {
    return Prompts().ShowMessage(LanguageText(TextId::SaveChangesQuestion),
                                 LanguageText(TextId::TextEditor), BoxKind::Information,
                                 BoxButtons::YesNoCancel);
}

// Runs `next` at once when nothing was changed or the answer is No. After Yes the save takes it
// along and OnSaved runs it once the file is written; Cancel, or a save that does not succeed,
// drops it.
void CTextEditor::WhenChangesSettled(std::function<void()> next) {
    if (!m_bModified) {
        next();
        return;
    }
    const BoxAnswer answer = AskToSaveChanges();
    if (answer == BoxAnswer::No)
        next();
    else if (answer == BoxAnswer::Yes)
        Save(std::move(next));
}

// Asks whatever m_bModified says, and returns false only for No. After Yes the save may still be
// under way on return, so true also means that the text is not yet settled.
bool CTextEditor::UserKeepsUnsavedWork() {
    const BoxAnswer answer = AskToSaveChanges();
    if (answer == BoxAnswer::Yes)
        Save({});
    return answer != BoxAnswer::No;
}

void CTextEditor::OnNew() {
    if (!IsBusy())
        WhenChangesSettled([this] { EmptyText(); });
}

void CTextEditor::EmptyText() {
    m_bLoading = true;
    // setPlainText() keeps the document, so the watch for long lines stays connected.
    m_editor->setPlainText(QString());
    m_bLoading = false;
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The same line end that LineEndOf gives a file without any.
    m_lineEnd = LineEnd::CrLf;
    m_stamp.reset();
    SetUntitled();
    m_bModified = false;
}

void CTextEditor::OnOpen() {
    if (!IsBusy())
        WhenChangesSettled([this] { ChooseAndOpen(); });
}

void CTextEditor::ChooseAndOpen() {
    const std::optional<std::string> chosen = Prompts().ChooseOpenFile(
        FileChoice{UiText(TextId::Open).toStdString(), {}, "Text Files(*.txt);;All Files(*)", {}});
    m_editor->document()->clearUndoRedoStacks();
    m_bModified = false;
    if (chosen)
        StartLoad(*chosen, true);
}

void CTextEditor::OnSave() {
    Save({});
}

void CTextEditor::OnSaveAs() {
    SaveAs({});
}

void CTextEditor::Save(std::function<void()> afterSaved) {
    if (IsBusy())
        return;
    // An untitled text has no file to write to, so a name is asked for first, and the callback
    // goes along.
    if (IsUntitled())
        SaveAs(std::move(afterSaved));
    else
        StartSave(std::move(afterSaved));
}

void CTextEditor::SaveAs(std::function<void()> afterSaved) {
    if (IsBusy())
        return;
    const std::optional<std::string> chosen =
        Prompts().ChooseSaveFile(FileChoice{UiText(TextId::EditorSaveAs).toStdString(),
                                            {},
                                            "Text Files (*.txt);;All Files (*)",
                                            "txt"});
    if (!chosen)
        return;
    // Set before StartSave, because the save takes its target from m_filePath.
    m_filePath = *chosen;
    WriteLog("File opened : " + m_filePath);
    setWindowTitle(QString::fromStdString(FileNameOf(m_filePath)));
    StartSave(std::move(afterSaved));
}

void CTextEditor::OnPrint() {
    QPrinter printer;
    printer.setDocName(QString::fromStdString(m_filePath));
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    if (ExecModalToItsWindow(dialog) == QDialog::Accepted)
        PrintTo(printer);
}

int CTextEditor::PrintTo(QPrinter& printer) {
    // A copy is laid out for the paper, so the printer's measures and page size leave the text on
    // the screen alone.
    const std::unique_ptr<QTextDocument> document(m_editor->document()->clone());
    document->setDefaultFont(m_editor->font());
    // The layout must measure in the printer's pixels, since the page size below is given in them.
    document->documentLayout()->setPaintDevice(&printer);
    // The printable area cut to whole inches.
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    // At 600 dots per inch a printable width of 4725 pixels is 7.875 inches and is cut to 7, or
    // 4200 pixels. An area under one inch gives 0, and nothing is printed.
    const qreal width =
        std::floor(printable.width() / printer.logicalDpiX()) * printer.logicalDpiX();
    const qreal height =
        std::floor(printable.height() / printer.logicalDpiY()) * printer.logicalDpiY();
    if (width <= 0 || height <= 0)
        return 0;
    document->setPageSize(QSizeF(width, height));
    QPainter painter(&printer);
    // The painter is not active when the printer could not be started.
    if (!painter.isActive())
        return 0;
    const int pages = document->pageCount();
    for (int page = 0; page < pages; ++page) {
        // The printer starts on its first page, so a new one is asked for only between pages.
        if (page > 0)
            printer.newPage();
        painter.save();
        // The document is one tall strip: with a height of 6000, page 2 is moved up by 12000 to
        // the top of its sheet. The save and restore around it keep the shifts from adding up.
        painter.translate(0, -page * height);
        document->drawContents(&painter, QRectF(0, page * height, width, height));
        painter.restore();
    }
    return pages;
}

void CTextEditor::OnExit() {
    // close() goes through closeEvent, so Exit asks about changes just as the window's own close
    // button does.
    close();
}

void CTextEditor::keyPressEvent(QKeyEvent* event) {
    // QDialog takes Escape as reject(), which would end the dialog without closeEvent and so
    // without the question about changes.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

// A save under way is finished or cancelled first; a text saved after Yes closes the window when
// it is written.
void CTextEditor::closeEvent(QCloseEvent* event) {
    if (IsSaving()) {
        event->ignore();
        return;
    }
    if (m_bModified) {
        const BoxAnswer answer = AskToSaveChanges();
        if (answer != BoxAnswer::No) {
            // Yes refuses this close as well, because the window must stay until the save is done;
            // the close() that follows finds m_bModified false and goes through.
            event->ignore();
            if (answer == BoxAnswer::Yes)
                Save([this] { close(); });
            return;
        }
    }
    // A load still running is asked to stop but does not hold up the closing.
    m_loadSlot.RequestStop();
    m_bModified = false;
    WriteLog("Text Editor closed");
    QDialog::closeEvent(event);
}
