#pragma once
// The generic report panel: the measurements of one checked datalogger file ("block") as a
// table whose channel columns each show the kind chosen above them, and the CSV, PDF and XML
// writers of the generic report. A child of the datalogger page, placed on its report frame.
#include "ui/reports/ReportTypes.h"
#include "ui/reports/ReportWriteJob.h"
#include "ui/widgets/JobSlot.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBrantixReports;
class MeasurementTableModel;
class ReportJobBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableView;

class CBrantixRepDlg : public QWidget {
    Q_OBJECT
public:
    explicit CBrantixRepDlg(QWidget* page);
    ~CBrantixRepDlg() override;

    // Set by the page before LoadFileList.
    std::string m_strFileList; // names, each followed by ";"
    std::string m_strFolder;
    // The block shown now and the blocks of the file list.
    std::string m_strCurrentBlock;
    std::vector<std::string> m_arrBlockNames;

    // Takes the block names and starts reading the first; false (the user told) when there is
    // none. Once read the panel shows it (OnInitDialog); a file that does not load closes it.
    bool LoadFileList();
    // Fills the block list, builds the table of the first block and shows its header.
    void OnInitDialog();
    void OnGenerateReport();
    void OnBlockSelChange(int index);
    void OnKindSelChange(int channel);

    const CBrantixReports& Report() const { return *m_report; }
    // True while a block is read or reports are written.
    bool IsBusy() const { return m_readSlot.IsRunning() || m_writeSlot.IsRunning(); }
    QTableView* MeasurementList() const { return m_list; }
    ReportJobBar* JobBar() const { return m_jobBar; }
    const std::vector<QComboBox*>& KindSelectors() const { return m_selectors; }
    QComboBox* BlockCombo() const { return m_blockCombo; }
    QCheckBox* CsvCheck() const { return m_csv; }
    QCheckBox* PdfCheck() const { return m_pdf; }
    QCheckBox* XmlCheck() const { return m_xml; }
    QCheckBox* BlockCheck() const { return m_block; }
    QRadioButton* AllRadio() const { return m_all; }
    QRadioButton* ShownRadio() const { return m_shown; }
    QLabel* PlanKindLabel() const { return m_planKind; }
    QLabel* SerialLabel() const { return m_serial; }
    QLabel* DateLabel() const { return m_date; }
    QLabel* TitleLabel() const { return m_title; }
    int LastResult() const { return m_nLastResult; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void RefreshTexts();
    void ShowPlanKind();
    void ShowFileHeader();
    void BuildMeasurementTable();
    void DestroyMeasurementTable();
    void CreateKindSelectors();
    void ShowChosenKinds();
    void SelectQuietly(QComboBox* combo, int index);
    // Reads a block into a report object of its own; `onRead` gets it once it is read.
    void StartRead(const std::string& block,
                   std::function<void(std::shared_ptr<CBrantixReports>)> onRead);
    void OnBlockRead(const std::string& block, int index, std::shared_ptr<CBrantixReports> read);
    void CloseOnRefusedFile();
    // The writers of the chosen formats, in the order they write.
    std::vector<ReportWriteJob::Writer> ChosenWriters(const std::string& base);
    void OnReportsWritten(const ReportWriteJob& job);

    std::shared_ptr<CBrantixReports> m_report;
    int m_nLastBlockIndex = 0;
    int m_nLastResult = 0;

    QCheckBox* m_csv = nullptr;
    QCheckBox* m_pdf = nullptr;
    QCheckBox* m_xml = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_shown = nullptr;
    QCheckBox* m_block = nullptr;
    QComboBox* m_blockCombo = nullptr;
    QPushButton* m_generate = nullptr;
    QLabel* m_planKind = nullptr;
    QLabel* m_serial = nullptr;
    QLabel* m_date = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr; // what scrolls: title, bar, selectors and the list
    QLabel* m_title = nullptr;
    QLabel* m_bar = nullptr;
    QTableView* m_list = nullptr;
    MeasurementTableModel* m_model = nullptr;
    std::vector<QComboBox*> m_selectors;
    ReportJobBar* m_jobBar = nullptr;
    JobSlot m_readSlot{this};
    JobSlot m_writeSlot{this};
};

// The opener of report kind 4: the panel on the page's frame, when its first block loads.
ReportShown OpenGenericReport(const ReportRequest& request);
