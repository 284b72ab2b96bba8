#pragma once
// The program's plain-text editor: the day log from the notification-area menu, any text from
// the Advanced-utilities window. Files are Windows-1252; a file is read on a job's thread while
// the window shows the progress, and an unchanged file saves byte for byte as it was read.
#include "core/FileStamp.h"
#include "ui/editors/EditorText.h"
#include "ui/widgets/JobSlot.h"

#include <QDialog>

#include <optional>
#include <string>

class QAction;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QTextDocument;
class TextFileLoadJob;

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
    // True while a file is being read; the text cannot be edited or saved meanwhile.
    bool IsLoading() const { return m_loadSlot.IsRunning(); }
    QPlainTextEdit* Editor() const { return m_editor; }
    QProgressBar* LoadProgress() const { return m_progress; }
    QAction* Command(const char* name) const;

    // Files larger than this are refused.
    static constexpr long long kMaxFileBytes = 64LL * 1024 * 1024;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    // The question before a text with changes is dropped: false when the user cancels (or a
    // save the user asked for did not happen).
    bool MayDiscard();
    // Starts reading the file; false (and the refusal shown) when it cannot be read at all.
    bool StartLoad(const std::string& path, bool openedByUser);
    void OnLoaded(TextFileLoadJob& job, JobOutcome outcome, bool openedByUser);
    void SetLoading(bool loading);
    void ShowDocument(QTextDocument* document, LineEnd lineEnd, bool longLines);
    void KeepLongLinesCalm();
    void WatchLongLines();
    bool SaveFile();
    bool MayOverwrite();
    void SetUntitled();
    void ShowFileError(const std::string& logLine, const std::string& reason);
    void UpdateClipboardCommands();
    bool IsUntitled() const;

    QPlainTextEdit* m_editor = nullptr;
    QProgressBar* m_progress = nullptr;
    std::string m_filePath;
    LineEnd m_lineEnd = LineEnd::CrLf;
    // The file as it was read or last saved, with the path it belongs to.
    std::string m_stampPath;
    std::optional<FileStamp> m_stamp;
    bool m_bModified = false;
    bool m_bLoading = false;
    JobSlot m_loadSlot{this};
};
