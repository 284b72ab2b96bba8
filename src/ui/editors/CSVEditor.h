#pragma once
// The read-only CSV viewer: one file at a time in a table with a grid. Fields are split at the
// user's list separator; quotation marks mean nothing. A file is read on a job's thread while the
// window shows the progress.
#include "core/Job.h"
#include "ui/widgets/JobSlot.h"

#include <QDialog>

#include <string>

class CsvFileReadJob;
class CsvTableModel;
class QProgressBar;
class QPushButton;
class QTableView;

class CCSVEditor : public QDialog {
    Q_OBJECT
public:
    // The owner runs it with exec().
    explicit CCSVEditor(QWidget* parent = nullptr);

    // The Open button (Enter too): a file choice, then the file in the table.
    void OnBnClickedOpen();
    QTableView* Table() const { return m_table; }
    QProgressBar* ReadProgress() const { return m_progress; }
    const std::string& FilePath() const { return m_filePath; }
    // True while a file is being read.
    bool IsReading() const { return m_readSlot.IsRunning(); }

    static constexpr int kColumnWidth = 90;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartRead(const std::string& path, char separator);
    void OnRead(CsvFileReadJob& job, JobOutcome outcome);
    void SetReading(bool reading);

    QTableView* m_table = nullptr;
    CsvTableModel* m_model = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_open = nullptr;
    std::string m_filePath;
    JobSlot m_readSlot{this};
};
