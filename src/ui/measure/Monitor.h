#pragma once
// The Monitor page of the Advanced-utilities window: tunes the instrument, lets it identify the
// signal and shows that standard's live measurements in a panel over its frame until Stop. The
// run from tuning to the panel choice is a job; the page is locked, with the window's port list,
// Detect, Exit and menu, from Start until the run fails or Stop.
#include "measure/MonitorChecks.h"
#include "ui/widgets/JobRunner.h"

#include <QWidget>

#include <map>

class MeasurementPanel;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class ThemeButton;

class Monitor : public QWidget {
    Q_OBJECT
public:
    explicit Monitor(QWidget* window);
    ~Monitor() override;

    MeasurementPanel* Panel() const { return m_panel; }
    const PanelChoice& PanelState() const { return m_state; }

    // The run's calls, on the GUI thread; calls of a run that has been stopped change nothing.
    void EnablePageForRun(unsigned run);
    bool OpenPanelForRun(const PanelChoice& choice, unsigned run);

public slots:
    // The instrument record changed: its name, and Auto Identify again.
    void OnInstrumentChanged(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void LayOut();
    void OnBnClickedStartMonitor();
    void OnBnClickedStopMonitor();
    void OnBnClickedIdentifyAnalogFm();
    void OnRunFailed(const Job& job, unsigned run);
    void OnPollingFailed(const QString& failureText, unsigned run);
    void DisablePage();
    void EnablePage();
    void ClosePanel();
    void ShowInstrumentName();

    QLineEdit* m_frequency = nullptr;
    QRadioButton* m_autoIdentify = nullptr;
    QRadioButton* m_analogFm = nullptr;
    QLabel* m_frequencyLabel = nullptr;
    QLabel* m_name = nullptr;
    ThemeButton* m_start = nullptr;
    ThemeButton* m_stop = nullptr;
    QFrame* m_frame = nullptr;
    std::map<QWidget*, QRect> m_units; // each control's place in dialog units
    MeasurementPanel* m_panel = nullptr;
    PanelChoice m_state;
    unsigned m_run = 0; // counts Start and Stop: a run's late calls carry an older number
    JobHandle m_runHandle;
};
