#pragma once
// The read-only CSV viewer: one file at a time in a table with a grid. Fields are split at the
// user's list separator; quotation marks mean nothing.
#include <QDialog>

#include <string>

class QTableWidget;

class CCSVEditor : public QDialog {
    Q_OBJECT
public:
    // The owner runs it with exec().
    explicit CCSVEditor(QWidget* parent = nullptr);

    // The Open button (Enter too): a file choice, then the file in the table.
    void OnBnClickedOpen();
    QTableWidget* Table() const { return m_table; }
    const std::string& FilePath() const { return m_filePath; }

    // The columns the table starts with, and has again before each file.
    static constexpr int kEmptyColumns = 10;
    static constexpr int kColumnWidth = 90;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ResetColumns();
    void AddColumns(int count);
    void ShowFile(const std::string& path, char separator);
    void AddRow(const std::string& line, char separator);

    QTableWidget* m_table = nullptr;
    std::string m_filePath;
    bool m_bColumnsAdded = false;
};
