#pragma once
// The Advanced-utilities window: created hidden at start-up under the finding name "Brantix".
// It holds the tab control with its four pages, its own port list, Detect and Exit, the status
// texts and a small menu; the busy flags of the pages decide whether a tab switch or a close
// may go on.
#include "link/BrantixDetection.h"
#include "ui/advanced/UtilityWindow.h"
#include "ui/main/ReturnMarks.h"
#include "ui/widgets/JobSlot.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

class BrantixDetectionView;
class ChannelPlanEditorPage;
class Ctab;
class QComboBox;
class QLabel;
class QMenuBar;
class ThemeButton;

class BrantixGui : public QWidget, public IUtilityWindow {
    Q_OBJECT
public:
    BrantixGui(QWidget* mainWindow, const ReturnMarks& marks);
    ~BrantixGui() override;

    QLabel* StatusText() const { return m_statusText; }
    QLabel* BlinkText() const { return m_blinkText; }
    ThemeButton* DetectButton() const { return m_detectButton; }
    QComboBox* PortCombo() const { return m_portCombo; }
    Ctab* Tabs() const { return m_tab; }
    ChannelPlanEditorPage* PlanEditor() const { return m_planEditor; }
    // The main window's port list and status text, which detection here fills as well.
    QComboBox* MainPortCombo() const;
    QLabel* MainStatusText() const;
    std::array<QComboBox*, 2> BothPortCombos() const;

    // The language texts of the window, its menu and its tabs.
    void UpdateTexts();
    void RelabelMenu();
    // Copies the main window's port list and selects the instrument's port.
    void FillPortCombo();
    // What the pages lock while their jobs run.
    void SetPortControlsEnabled(bool enable) override;
    void DisableMenuBar() override;
    void EnableMenuBar() override;

    // Opens Help/<language>.html of the program folder (English.html when that language has no
    // manual) with the desktop's handler; a missing manual is reported in an error box.
    static void OnHelpManual();
    // The About box, modal over this window.
    void OnAbout();
    // The CSV viewer and the text editor (a new text), modal over this window.
    void OnCsvViewer();
    void OnTextEditor();
    void OnBnClickedDetect();
    // The server check that follows a successful detection; without one nothing is asked.
    void SetFirmwareQuery(FirmwareQuery query) { m_firmwareQuery = std::move(query); }

    bool IsDetecting() const { return m_detectJob.IsRunning(); }
    bool IsBlinking() const { return m_blinkTimer.isActive(); }

    // Called by the detection view on the GUI thread.
    void EnablePlanTransferButtons(bool enable);
    void OnDetectionEnded();

signals:
    // The Monitor page shows this instrument name and goes back to auto identification.
    void MonitorInstrumentChanged(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void BuildTabs();
    void CreateToolTips();
    void PlaceStatusLabelForLanguage();
    void PlacePortControls();
    void LoadLogo();
    void StartDetectJob(const std::string& selectedPort);
    // The window takes input again, or the Detect pressed meanwhile starts; a failure is shown.
    void OnDetectJobReported(const Job& job, JobOutcome outcome);
    void StartBlinker();
    void StopBlinker();
    void ShowTopControls(bool show);
    bool MayClose();
    void StopReportRunsAndClose();
    void FinishClose();

    const ReturnMarks& m_marks;
    QWidget* m_mainWindow;
    QWidget* m_client = nullptr;
    QMenuBar* m_menuBar = nullptr;
    Ctab* m_tab = nullptr;
    ChannelPlanEditorPage* m_planEditor = nullptr;
    QLabel* m_portLabel = nullptr;
    QComboBox* m_portCombo = nullptr;
    ThemeButton* m_detectButton = nullptr;
    ThemeButton* m_exitButton = nullptr;
    QLabel* m_blinkText = nullptr;
    QLabel* m_statusLabel = nullptr; // the grey bar the status text sits on
    QLabel* m_statusText = nullptr;
    int m_statusHeight = 0; // of the blinking text and the status bar
    QLabel* m_logo = nullptr;
    QPixmap m_background;
    QTimer m_blinkTimer;
    bool m_blinkShown = false;
    std::shared_ptr<BrantixDetectionView> m_view; // the running detection's, if any
    FirmwareQuery m_firmwareQuery;
    // The port of a Detect pressed while the previous detection was still ending.
    std::optional<std::string> m_pendingDetect;
    JobSlot m_detectJob{this};
};

// The Advanced-utilities status text and Detect button, for the code that detects from other
// windows.
extern BrantixGui* g_pBrantixGui;
