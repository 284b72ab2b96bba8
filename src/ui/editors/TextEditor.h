#pragma once
// The program's plain-text editor: the day log from the notification-area menu, any text from
// the Advanced-utilities window. Files are Windows-1252; a file is read and saved on a job's
// thread while the window shows the progress (a save can be cancelled), and an unchanged file
// saves byte for byte as it was read.
#include "core/FileStamp.h"
#include "core/UnsavedWork.h"
#include "ui/editors/EditorText.h"
#include "ui/widgets/JobSlot.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTextDocument;
class TextFileLoadJob;
class TextFileSaveJob;

// Its text is one holder of the program's unsaved work: every road out asks text 582 first.
class CTextEditor : public QDialog, private UnsavedWorkHolder {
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
    // True while a file is being read or written; the text cannot be edited or saved meanwhile.
    bool IsLoading() const { return m_loadSlot.IsRunning(); }
    bool IsSaving() const { return m_snapshotter || m_saveSlot.IsRunning(); }
    bool IsBusy() const { return IsLoading() || IsSaving(); }
    QPlainTextEdit* Editor() const { return m_editor; }
    QProgressBar* LoadProgress() const { return m_progress; }
    // Shown while a save runs; it stops the save, and the file stays as it was.
    QPushButton* CancelButton() const { return m_cancel; }
    QAction* Command(const char* name) const;

    // Files larger than this are refused.
    static constexpr long long kMaxFileBytes = 64LL * 1024 * 1024;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool HasUnsavedWork() const override { return m_bModified; }
    // Yes starts the save and keeps the program running; the user leaves again once it is saved.
    bool UserKeepsUnsavedWork() override;
    void DropUnsavedWork() override { m_bModified = false; }
    void BuildMenu();
    void BuildLayout();
    BoxAnswer AskToSaveChanges() const;
    // The question before a text with changes is dropped. `next` runs at once after No (or when
    // nothing changed), once the text is saved after Yes, and never after Cancel or a save that
    // did not happen.
    void WhenChangesSettled(std::function<void()> next);
    void EmptyText();
    void ChooseAndOpen();
    // Starts reading the file; false (and the refusal shown) when it cannot be read at all.
    bool StartLoad(const std::string& path, bool openedByUser);
    void OnLoaded(TextFileLoadJob& job, JobOutcome outcome, bool openedByUser);
    void SetBusy(bool busy, bool cancellable);
    void ShowProgress(const JobProgress& progress);
    void ShowDocument(QTextDocument* document, LineEnd lineEnd, bool longLines);
    void KeepLongLinesCalm();
    void WatchLongLines();
    // Save and Save As with what follows a save that happened.
    void Save(std::function<void()> afterSaved);
    void SaveAs(std::function<void()> afterSaved);
    void StartSave(std::function<void()> afterSaved);
    void TakeSnapshotSlice();
    void OnSaved(TextFileSaveJob& job, JobOutcome outcome);
    void CancelSave();
    void SetUntitled();
    void ShowFileError(const std::string& logLine, const std::string& reason);
    void UpdateClipboardCommands();
    bool IsUntitled() const;

    QPlainTextEdit* m_editor = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    std::string m_filePath;
    LineEnd m_lineEnd = LineEnd::CrLf;
    // The file as it was read or last saved, with the path it belongs to.
    std::string m_stampPath;
    std::optional<FileStamp> m_stamp;
    bool m_bModified = false;
    bool m_bLoading = false;
    JobSlot m_loadSlot{this};
    JobSlot m_saveSlot{this};
    // While a save takes the text; then what follows the save once the file is written.
    std::unique_ptr<EditorTextSnapshotter> m_snapshotter;
    std::function<void()> m_afterSaved;
    UnsavedWorkEntry m_unsavedEntry{*this};
};
