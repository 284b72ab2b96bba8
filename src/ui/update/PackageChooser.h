#pragma once
// The package chooser of the manual update window: a file view of the firmware folder for the
// package's INI file, above a server pane that lists and fetches firmware archives.
#include "ui/widgets/JobSlot.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QFileDialog;
class QLabel;
class QListWidget;
class QMovie;
class QProgressBar;
class QPushButton;
class ArchiveFetchJob;
class FileListJob;

// The chosen INI file, or nothing when the user cancelled or closed the chooser.
using PackageChooser =
    std::function<std::optional<std::string>(QWidget* parent, const std::string& startFolder)>;

// The desktop's chooser; windows hold a PackageChooser so tests can answer in its place.
std::optional<std::string> ChooseUpdatePackage(QWidget* parent, const std::string& startFolder);

// The dialog itself. Its list and download run as jobs; closing it while one runs stops the job
// and ends the dialog once the job has reported, so no download outlives it.
class MyFileDialog : public QDialog {
    Q_OBJECT
public:
    MyFileDialog(QWidget* parent, const std::string& startFolder);

    std::optional<std::string> ChosenFile() const { return m_chosen; }
    QFileDialog* FileView() const { return m_files; }
    QListWidget* FileList() const { return m_list; }
    QPushButton* CheckServerButton() const { return m_checkServer; }
    QPushButton* DownloadButton() const { return m_download; }
    QLabel* ChooserStatus() const { return m_status; }
    bool IsBusy() const { return m_listJob.IsRunning() || m_fetchJob.IsRunning(); }

    void OnBnClickedCheckServer();
    void OnBnClickedDownload();

    void done(int result) override;

private:
    QLayout* BuildServerPane();
    void SetBusyPicture(bool on);
    void OnListReceived(const FileListJob& job, JobOutcome outcome);
    void OnFetched(const ArchiveFetchJob& job, JobOutcome outcome);
    void ShowError(const QString& text);
    std::string SelectedName() const;

    QFileDialog* m_files;
    QPushButton* m_checkServer;
    QPushButton* m_download;
    QListWidget* m_list;
    QLabel* m_busy;
    QMovie* m_busyMovie;
    QProgressBar* m_progress;
    QLabel* m_status;
    std::optional<std::string> m_chosen;
    std::optional<int> m_closingWith; // the dialog's result, once asked to close while busy
    JobSlot m_listJob{this};
    JobSlot m_fetchJob{this};
};
