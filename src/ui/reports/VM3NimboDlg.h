#pragma once
// The installation certificate window: a terrestrial and a satellite file of the checked
// datalogger files side by side, services for the terrestrial channels, flat types, four level
// offsets, and the certificate PDF and CSV exports they lead to. Run modally from the datalogger
// page.
#include "core/TextIds.h"
#include "reports/VM3NimboReports.h"
#include "ui/reports/NimboFiles.h"
#include "ui/reports/ReportWriteJob.h"
#include "ui/widgets/JobSlot.h"

#include <QDialog>

#include <memory>
#include <string>

class CVM3NimboSatDlg;
class CVM3NimboTerDlg;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ReportJobBar;
class SatTypeNames;
class VM3FlatType;

class CVM3NimboDlg : public QDialog {
    Q_OBJECT
public:
    // Shows the files read into `report` (the user is told of those that were not). title: the
    // page's entry, kept.
    CVM3NimboDlg(std::shared_ptr<CVM3NimboReports> report, const NimboFiles& files,
                 const std::string& folder, const std::string& title, QWidget* parent);
    ~CVM3NimboDlg() override;

    void OnGenerateCertificate();
    void OnTerrestrialFileChanged(int index);
    void OnSatelliteFileChanged(int index);
    void OnFlatsFromTerrestrial();
    void OnFlatsFromSatellite();
    void SaveCsv(bool terrestrial);

    CVM3NimboReports& Report() const { return *m_report; }
    // True while a file is read or a file is written.
    bool IsBusy() const { return m_readSlot.IsRunning() || m_writeSlot.IsRunning(); }
    // While a file is written only its Cancel ends the writing: the window stays open.
    void reject() override;
    ReportJobBar* JobBar() const { return m_jobBar; }
    CVM3NimboTerDlg* TerrestrialPane() const { return m_terPane; }
    CVM3NimboSatDlg* SatellitePane() const { return m_satPane; }
    VM3FlatType* FlatPanel() const { return m_flatPanel; }
    SatTypeNames* SatelliteNames() const { return m_satNames; }
    QComboBox* TerrestrialFiles() const { return m_terFiles; }
    QComboBox* SatelliteFiles() const { return m_satFiles; }
    // Off Air and Launch offsets of each side.
    QLineEdit* OffsetEdit(bool terrestrial, bool launch) const;
    QRadioButton* FlatSourceRadio(bool terrestrial) const;
    QRadioButton* ShownCsvRadio(bool terrestrial) const;
    QPushButton* CsvButton(bool terrestrial) const;
    QLabel* SerialLabel(bool terrestrial) const;
    QLabel* DateLabel(bool terrestrial) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The controls of one side (terrestrial or satellite) and what it holds.
    struct Side {
        QLineEdit* offAir = nullptr;
        QLineEdit* launch = nullptr;
        QRadioButton* flats = nullptr;
        QRadioButton* all = nullptr;
        QRadioButton* shown = nullptr;
        QPushButton* csv = nullptr;
        QLabel* serial = nullptr;
        QLabel* date = nullptr;
        bool hasFile = false;
        int lastIndex = 0;
    };
    std::string m_strFolder;
    std::string m_strTitle;
    std::shared_ptr<CVM3NimboReports> m_report;
    std::unique_ptr<Side> m_ter;
    std::unique_ptr<Side> m_sat;
    QComboBox* m_terFiles = nullptr;
    QComboBox* m_satFiles = nullptr;
    QFrame* m_flatFrame = nullptr;
    QFrame* m_terFrame = nullptr;
    QFrame* m_satNamesFrame = nullptr;
    QFrame* m_satFrame = nullptr;
    VM3FlatType* m_flatPanel = nullptr;
    CVM3NimboTerDlg* m_terPane = nullptr;
    SatTypeNames* m_satNames = nullptr;
    CVM3NimboSatDlg* m_satPane = nullptr;
    QPushButton* m_generate = nullptr;
    QWidget* m_bottomRow = nullptr;
    ReportJobBar* m_jobBar = nullptr;
    JobSlot m_readSlot{this};
    JobSlot m_writeSlot{this};

    void BuildControls();
    QWidget* BuildSideControls(Side& side, bool terrestrial);
    QWidget* BuildBottomRow();
    void FillFileLists(const NimboFiles& files);
    // Takes the first file of a side as read; true when it loaded.
    bool ShowFirstFile(bool terrestrial, const NimboFiles::First& first);
    // Reads the file chosen on one side in a job; `onRead` gets whether it loaded.
    void StartLoad(bool terrestrial, int index, std::function<void(bool loaded)> onRead);
    void OnTerrestrialLoaded(int index, bool loaded);
    void OnSatelliteLoaded(int index, bool loaded);
    // The bar lies over the bottom row while a job runs.
    ReportJobBar& PlacedJobBar();
    void ShowWriteResult(const ReportWriteJob& job, TextId written, TextId notWritten);
    void ShowFileHeader(bool terrestrial);
    void RebuildTerrestrialPane();
    void RebuildSatellitePane();
    void LinkMirrors();
    void OnOffsetEdited(QLineEdit* edit);
    std::optional<std::string> AskCertificatePath();
};
