#pragma once
// The report page of the regulatory reports: the checked files, a grid of the current file (one
// row per test point, one column per channel), the broadcast names, the output choices and
// Generate Report. It works with the branch page beside it and the frame's Block box.
#include "reports/TdtReports.h"
#include "ui/reports/ReportWriteJob.h"
#include "ui/widgets/JobSlot.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class BoxModel;
class BoxTable;
class BranchType;
class MeasurementTableModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class ReportJobBar;

class CTdt2006Dlg : public QWidget {
    Q_OBJECT
public:
    explicit CTdt2006Dlg(QWidget* parent = nullptr);
    ~CTdt2006Dlg() override;

    int m_nReportType = 0;
    std::string m_strFolder;
    std::string m_strFileList;
    std::vector<std::string> m_arrFileNames;
    std::string m_strCurrentFile;
    int m_nLastFileIndex = 0;

    // Splits the file list; false when it names no file.
    bool TakeSelectedFiles();
    // Parses the first file into the page's report; callable on a job's thread, also after the
    // page has gone.
    std::function<DataloggerRead()> FirstFileReader() const;
    // Called by the frame once the branch page and the Block box exist.
    void Start(BranchType* branchPage, QCheckBox* block);

    void OnCbnSelchangeFile(int index);
    void OnColumnSelChange(int channel);
    void OnBnClickedGenerateReport();

    CTdtReports& Report() { return *m_pReport; }
    // True while a file is read or reports are written.
    bool IsBusy() const { return m_readSlot.IsRunning() || m_writeSlot.IsRunning(); }
    bool IsWriting() const { return m_writeSlot.IsRunning(); }
    ReportJobBar* JobBar() const { return m_jobBar; }
    QComboBox* FileCombo() const { return m_fileCombo; }
    QTableView* Grid() const { return m_grid; }
    // Over each channel's column: its broadcast name and the drop-down of its measurement.
    static constexpr int kBroadcastRow = 0;
    static constexpr int kMeasurementRow = 1;
    BoxModel* ColumnHeads() const { return m_heads; }
    BoxTable* ColumnHeadTable() const { return m_headTable; }
    QCheckBox* CsvBox() const { return m_csv; }
    QCheckBox* PdfBox() const { return m_pdf; }
    QCheckBox* XmlBox() const { return m_xml; }
    QCheckBox* IfTestBox() const { return m_ifTest; }
    QRadioButton* ShownRadio() const { return m_shown; }
    QLabel* PlanLabel() const { return m_planLabel; }

signals:
    // The grid was rebuilt (new size), or the page lost its file.
    void GridRebuilt();

private:
    std::shared_ptr<CTdtReports> m_pReport;
    BranchType* m_pBranchPage = nullptr;
    QCheckBox* m_pBlock = nullptr;
    QComboBox* m_fileCombo = nullptr;
    QLabel* m_planLabel = nullptr;
    QLabel* m_serial = nullptr;
    QLabel* m_date = nullptr;
    QCheckBox* m_csv = nullptr;
    QCheckBox* m_pdf = nullptr;
    QCheckBox* m_xml = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_shown = nullptr;
    QCheckBox* m_ifTest = nullptr;
    QPushButton* m_generate = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_bar = nullptr;
    BoxModel* m_heads = nullptr;
    BoxTable* m_headTable = nullptr;
    MeasurementTableModel* m_gridModel = nullptr;
    QTableView* m_grid = nullptr;
    ReportJobBar* m_jobBar = nullptr;
    JobSlot m_readSlot{this};
    JobSlot m_writeSlot{this};

    void BuildControls();
    void BuildGridControls();
    void ShowPlanKind();
    void CheckOutputBoxes();
    void UpdateHeaderLabels();
    void ShowHeaderTexts();
    void PlaceHeaderLabels();
    void BuildMeasurementGrid();
    void FillColumnHeads();
    void FillAllColumns();
    void DropFile();
    void ShowReadFile(int index, std::shared_ptr<CTdtReports> read);
    // The CSV of the chosen kind; `error` gets the system's reason when it could not be written.
    ReportWriteJob::Writer CsvWriter(const std::string& path,
                                     std::shared_ptr<std::optional<std::string>> error);
    ReportWriteJob::Writer RegulatoryWriter(const std::string& base);
};
