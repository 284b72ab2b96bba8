#pragma once
// The Datalogger page of the Advanced-utilities window. Instrument side: the instrument's
// datalogger files, listed and received into the working folder by two jobs. PC side: the
// working folder's .dl files with checks, and View, which opens the chosen report kind on the
// checked files; the generic report panel stays on the page's report frame.
#include "core/TextIds.h"
#include "ui/widgets/JobSlot.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class DataloggerPageView;

class CDataLoggerDlg : public QWidget {
    Q_OBJECT
public:
    explicit CDataLoggerDlg(QWidget* window);
    ~CDataLoggerDlg() override;

    std::string m_strWorkingFolder;
    std::string m_strFileList; // the checked names, each followed by ";"
    int m_nCheckedCount = 0;
    std::string m_strViewFolder;
    std::string m_strNimboTitle;
    int m_nLastReportType = -1;
    bool m_bPcListClicked = false;

    void ListPcFiles();
    // As ListPcFiles, keeping the checks of the names still there.
    void RefreshPcList();
    void ResetInstrumentList();
    void DisablePage();
    void EnablePage();
    void RefreshTexts();

    void OnBnClickedBrowse();
    void OnBnClickedGenerateReport();
    void OnCbnSelchangeReportType(int index);
    void OnBnClickedView();
    void OnNmDblclkInstrumentList(QListWidgetItem* item);
    void OnBnClickedSendToPc();
    // The Advanced-utilities window was closed.
    void OnCloseUtilities();

    QLineEdit* FolderEdit() const { return m_folder; }
    QListWidget* PcList() const { return m_pcList; }
    QListWidget* InstrumentList() const { return m_instrumentList; }
    QCheckBox* GenerateCheck() const { return m_generate; }
    QComboBox* ReportCombo() const { return m_reportCombo; }
    QPushButton* ViewButton() const { return m_view; }
    QPushButton* SendButton() const { return m_send; }
    QLabel* StatusLabel() const { return m_status; }
    QFrame* ReportFrame() const { return m_frame; }
    // The report window shown on the page, if any.
    QWidget* ReportWindow() const { return m_reportWindow; }
    bool IsTransferring() const { return m_listJob.IsRunning() || m_receiveJob.IsRunning(); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void CreateToolTips();
    void FillReportCombo();
    void CloseReportWindow();
    void UntickGenerateReport();
    void SetPageEnabled(bool enable);
    std::vector<QWidget*> ReportControls() const;
    void OnReportRunning(bool running);
    void OnNmClickPcList(QListWidgetItem* item);
    void OnTransferReported(JobOutcome outcome, TextId failure);

    QLineEdit* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    QListWidget* m_pcList = nullptr;
    QCheckBox* m_generate = nullptr;
    QComboBox* m_reportCombo = nullptr;
    QPushButton* m_view = nullptr;
    QFrame* m_frame = nullptr;
    QListWidget* m_instrumentList = nullptr;
    QPushButton* m_send = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_folderCaption = nullptr;
    QLabel* m_filesTitle = nullptr;
    QLabel* m_generateLabel = nullptr;
    QLabel* m_pcTitle = nullptr;
    QLabel* m_equipmentTitle = nullptr;
    QPointer<QWidget> m_reportWindow;
    Qt::CheckState m_pressedState = Qt::Unchecked;
    bool m_bReportRunning = false;
    bool m_bViewEnabledBeforeRun = false;

    std::shared_ptr<DataloggerPageView> m_pageView;
    JobSlot m_listJob{this};
    JobSlot m_receiveJob{this};
};
