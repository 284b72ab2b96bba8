#pragma once
// The program's plain-text editor: the day log from the notification-area menu, any text from
// the Advanced-utilities window. Files are Windows-1252 with CR LF line ends; an unchanged file
// saves byte for byte as it was read.
#include <QDialog>

#include <string>

class QAction;
class QPlainTextEdit;
class QPrinter;

class CTextEditor : public QDialog {
    Q_OBJECT
public:
    // An empty path gives a new, untitled text. The owner runs it with exec().
    explicit CTextEditor(QWidget* parent, const std::string& path = {});

    // The commands of the menu.
    void OnNew();
    void OnOpen();
    void OnSave();
    void OnSaveAs();
    void OnPrint();
    void OnExit();

    // Lays the text out on the printer's pages, cut to whole inches; the number of pages.
    int PrintTo(QPrinter& printer);

    const std::string& FilePath() const { return m_filePath; }
    bool IsModified() const { return m_bModified; }
    QPlainTextEdit* Editor() const { return m_editor; }
    QAction* Command(const char* name) const;

    // Files larger than this are refused.
    static constexpr long long kMaxFileBytes = 64LL * 1024 * 1024;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void ShowText(const QString& text);
    // The question before a text with changes is dropped: false when the user cancels (or a
    // save the user asked for did not happen).
    bool MayDiscard();
    bool LoadFile(const std::string& path, QString& text);
    bool SaveFile();
    void SetUntitled();
    void ShowFileError(const std::string& logLine, const std::string& reason);
    void UpdateClipboardCommands();
    bool IsUntitled() const;

    QPlainTextEdit* m_editor = nullptr;
    std::string m_filePath;
    bool m_bModified = false;
    bool m_bLoading = false;
};

// Bytes of a file as the editor shows them: Windows-1252 decoded, CR LF a line break, a lone LF
// a line separator inside the paragraph (so that it is written back as it was).
QString EditorTextFromFileBytes(const std::string& bytes);
// The document's raw text back to file bytes: paragraphs end in CR LF, line separators in LF.
std::string FileBytesFromEditorText(const QString& rawText);
