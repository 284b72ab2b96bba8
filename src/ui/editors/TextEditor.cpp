#include "ui/editors/TextEditor.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "core/UserPrompts.h"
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
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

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

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string FileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

} // namespace

QString EditorTextFromFileBytes(const std::string& bytes) {
    const QString decoded = QString::fromStdString(Cp1252ToUtf8(bytes));
    QString text;
    text.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded[i];
        if (c == u'\r' && i + 1 < decoded.size() && decoded[i + 1] == u'\n') {
            text += u'\n';
            ++i;
        } else if (c == u'\n') {
            text += QChar(QChar::LineSeparator);
        } else {
            text += c;
        }
    }
    return text;
}

std::string FileBytesFromEditorText(const QString& rawText) {
    QString text;
    text.reserve(rawText.size() + rawText.size() / 32);
    for (const QChar c : rawText) {
        if (c == QChar::ParagraphSeparator)
            text += u"\r\n";
        else if (c == QChar::LineSeparator)
            text += u'\n';
        else
            text += c;
    }
    return Utf8ToCp1252(text.toStdString());
}

CTextEditor::CTextEditor(QWidget* parent, const std::string& path) : QDialog(parent) {
    setObjectName("TextEditor");
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName("Editor");
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BuildMenu();
    layout->setMenuBar(findChild<QMenuBar*>());
    layout->addWidget(m_editor);
    resize(640, 480);

    if (path.empty()) {
        SetUntitled();
    } else {
        m_filePath = path;
        setWindowTitle(QString::fromStdString(path));
        QString text;
        if (LoadFile(path, text))
            ShowText(text);
    }
    WriteLog("Text Editor started");
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_bLoading)
            m_bModified = true;
    });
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

void CTextEditor::ShowText(const QString& text) {
    m_bLoading = true;
    m_editor->setPlainText(text);
    m_bLoading = false;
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

bool CTextEditor::LoadFile(const std::string& path, QString& text) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && status.st_size > kMaxFileBytes) {
        WriteLog("Unable to load the file. File too big.");
        Prompts().ShowMessage(LanguageText(TextId::FileTooBigToLoad), LanguageText(TextId::Error),
                              BoxKind::Error, BoxButtons::Ok);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ShowFileError("Unable to open the file " + path, path + ": " + ErrorText(errno));
        return false;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) {
        ShowFileError("Unable to read the file " + path, path + ": " + ErrorText(errno));
        return false;
    }
    text = EditorTextFromFileBytes(bytes.str());
    return true;
}

bool CTextEditor::SaveFile() {
    const ReplaceResult saved =
        ReplaceFileContents(m_filePath, FileBytesFromEditorText(m_editor->document()->toRawText()));
    if (!saved) {
        ShowFileError("Unable to save the file " + m_filePath, saved.reason);
        return false;
    }
    m_bModified = false;
    return true;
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
    ShowText(QString());
    SetUntitled();
    m_bModified = false;
}

void CTextEditor::OnOpen() {
    if (!MayDiscard())
        return;
    const std::optional<std::string> chosen = Prompts().ChooseOpenFile(
        FileChoice{UiText(TextId::Open).toStdString(), {}, "Text Files(*.txt);;All Files(*)", {}});
    QString text;
    if (chosen && LoadFile(*chosen, text)) {
        m_filePath = *chosen;
        setWindowTitle(QString::fromStdString(FileNameOf(*chosen)));
        ShowText(text);
    }
    m_editor->document()->clearUndoRedoStacks();
    m_bModified = false;
}

void CTextEditor::OnSave() {
    if (IsUntitled())
        OnSaveAs();
    else
        SaveFile();
}

void CTextEditor::OnSaveAs() {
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
    m_bModified = false;
    WriteLog("Text Editor closed");
    QDialog::closeEvent(event);
}
