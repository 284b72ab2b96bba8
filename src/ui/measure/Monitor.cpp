/*
 * Runs one monitoring session at a time, from the Start click through a background job to a live
 * panel and back to an idle page. Start locks the page, takes a new run number and gives the job a
 * view that carries it; through that view the job unlocks the page or opens the panel on the GUI
 * thread. Start and Stop both raise m_run, and a call with an older number leaves the page alone.
 * DisablePage and EnablePage switch the page, its window and g_bMonitorRunning together, so each
 * lock needs its unlock.
 */
#include "ui/measure/Monitor.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobFailure.h"
#include "core/UserPrompts.h"
#include "measure/MonitorRun.h"
#include "ui/advanced/UtilityWindow.h"
#include "ui/measure/MeasurementPanel.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/PageBackground.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <memory>

namespace {

// The page's template is 556 x 292 dialog units, laid over the tab's display area.
constexpr int kUnitsWide = 556;
constexpr int kUnitsHigh = 292;

const QString kGreyLabel = "background: rgb(204,204,204);";

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

// The page as its run sees it: every call goes to the GUI thread, and counts only while the run
// is the page's current one.
class MonitorRunView : public IMonitorView, public std::enable_shared_from_this<MonitorRunView> {
public:
    MonitorRunView(Monitor* page, unsigned run) : m_page(page), m_run(run) {}

    void EnablePage() override {
        // The call is posted to the application object, so m_page need not be read on the job's
        // thread. The captured pointer keeps this view alive until the call has run, even if the
        // job has dropped it by then.
        PostToGui(QCoreApplication::instance(), [view = shared_from_this()] {
            if (view->m_page)
                view->m_page->EnablePageForRun(view->m_run);
        });
    }
    bool OpenPanel(const PanelChoice& choice) override {
        bool opened = false;
        // The lambda may capture by reference because this thread waits for it. `opened` starts as
        // false, so a page that is gone counts as a refusal.
        RunOnGuiAndWait(QCoreApplication::instance(),
                        [&] { opened = m_page && m_page->OpenPanelForRun(choice, m_run); });
        return opened;
    }

private:
    QPointer<Monitor> m_page; // read on the GUI thread only
    const unsigned m_run;
};

} // namespace

Monitor::Monitor(QWidget* window) : QWidget(window) {
    setObjectName("MonitorPage");
    BuildControls();
    m_stop->setEnabled(false);
}

Monitor::~Monitor() {
    // The panel is a child widget and would be deleted anyway, but closing it here also writes its
    // closing line while m_state still exists.
    m_runHandle.RequestStop();
    ClosePanel();
}

void Monitor::BuildControls() {
    // The group makes the two radio buttons exclude each other, so checking Auto Identify is how
    // the code takes back a choice of Analog FM.
    auto* modes = new QButtonGroup(this);
    const auto radio = [&](const char* name, QRect units) {
        auto* button = new QRadioButton(this);
        button->setObjectName(name);
        button->setStyleSheet(kGreyLabel);
        modes->addButton(button);
        m_units[button] = units;
        return button;
    };
    m_autoIdentify = radio("MonitorAutoIdentify", {16, 10, 96, 12});
    m_analogFm = radio("MonitorIdentifyAnalogFm", {16, 26, 96, 12});
    m_autoIdentify->setChecked(true);
    m_frequencyLabel = new QLabel(this);
    m_frequencyLabel->setStyleSheet(kGreyLabel);
    m_units[m_frequencyLabel] = {16, 43, 94, 10};
    m_frequency = new QLineEdit(this);
    m_frequency->setObjectName("MonitorFrequency");
    m_frequency->setStyleSheet("background: white;");
    m_frequencyLabel->setBuddy(m_frequency);
    m_units[m_frequency] = {113, 40, 66, 14};
    m_name = new QLabel(this);
    m_name->setObjectName("MonitorInstrumentName");
    m_name->setTextFormat(Qt::PlainText);
    m_name->setStyleSheet(kGreyLabel + "color: rgb(255,0,0); font: bold 18px 'Arial';");
    m_units[m_name] = {180, 6, 204, 22};
    const auto button = [&](const char* name, QRect units) {
        auto* skinned = new ThemeButton(this);
        skinned->setObjectName(name);
        skinned->SetSkin("Tahoma", 1);
        m_units[skinned] = units;
        return skinned;
    };
    m_start = button("MonitorStart", {217, 40, 100, 14});
    m_stop = button("MonitorStop", {328, 40, 100, 14});
    m_frame = new QFrame(this);
    m_frame->setObjectName("MonitorFrame");
    m_frame->setFrameShape(QFrame::Box);
    m_units[m_frame] = {14, 64, 472, 198};
    connect(m_start, &QPushButton::clicked, this, &Monitor::OnBnClickedStartMonitor);
    connect(m_stop, &QPushButton::clicked, this, &Monitor::OnBnClickedStopMonitor);
    // However the choice is made: a click, the keyboard or an assistive tool.
    connect(m_analogFm, &QRadioButton::toggled, this, [this](bool chosen) {
        // The signal also fires when the button is switched off. OnBnClickedIdentifyAnalogFm may
        // check Auto Identify, which brings a second, nested call with `chosen` false; this test
        // ends it there.
        if (chosen)
            OnBnClickedIdentifyAnalogFm();
    });
}

void Monitor::LayOut() {
    // On a page 1112 pixels wide the scale is 2, so the frequency field at unit 113 with width 66
    // lands at pixel 226 with width 132. The lower limit of 1 keeps the scale above zero before
    // the page has a size.
    const double xScale = static_cast<double>(std::max(width(), 1)) / kUnitsWide;
    const double yScale = static_cast<double>(std::max(height(), 1)) / kUnitsHigh;
    for (const auto& [widget, units] : m_units)
        widget->setGeometry(static_cast<int>(units.x() * xScale),
                            static_cast<int>(units.y() * yScale),
                            static_cast<int>(units.width() * xScale + 0.5),
                            static_cast<int>(units.height() * yScale + 0.5));
    // The panel is not in m_units; it copies the frame's geometry, so it must follow the loop that
    // moves the frame.
    if (m_panel)
        m_panel->setGeometry(m_frame->geometry());
}

void Monitor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void Monitor::paintEvent(QPaintEvent*) {
    PaintPageBackground(*this);
}

void Monitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Captions are fetched at each show and not at construction, so they stay blank until the page
    // is first shown.
    m_start->setText(UiText(TextId::MonitorStart));
    m_stop->setText(UiText(TextId::MonitorStop));
    m_autoIdentify->setText(UiText(TextId::AutoIdentify));
    m_analogFm->setText(UiText(TextId::IdentifyAnalogFm));
    m_frequencyLabel->setText(UiText(TextId::EnterTheFrequency));
    ShowInstrumentName();
}

void Monitor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ShowInstrumentName();
}

void Monitor::ShowInstrumentName() {
    m_name->setText(QString::fromStdString(g_pEquipmentInfo->Identity().name));
}

void Monitor::OnInstrumentChanged(const QString& name) {
    m_name->setText(name);
    // setChecked works on a disabled button too, so without this test the choice shown for a
    // running session would change under the lock.
    if (!g_bMonitorRunning)
        m_autoIdentify->setChecked(true);
}

void Monitor::OnBnClickedStartMonitor() {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    // Refused before anything is locked or counted, so this path has nothing to undo.
    if (!IsEquipmentReady(identity)) {
        const MonitorRefusal refusal = NotReadyRefusal(identity);
        ShowError(refusal.text);
        WriteLog(refusal.logLine);
        return;
    }
    DisablePage();
    m_state = PanelChoice{};
    // The number goes to both the view and the completion handler. If Start takes 1 and Stop then
    // raises m_run to 2, a late call from run 1 no longer matches, and the next Start takes 3.
    const unsigned run = ++m_run;
    const MonitorMode mode =
        m_analogFm->isChecked() ? MonitorMode::AnalogFm : MonitorMode::AutoIdentify;
    m_runHandle = JobRunner::Instance().Start<MonitorRunJob>(
        this,
        std::make_unique<MonitorRunJob>(std::make_shared<MonitorRunView>(this, run),
                                        m_frequency->text().trimmed().toStdString(), mode),
        [this, run](MonitorRunJob& job, JobOutcome outcome) {
            // Other outcomes leave the page as it is: while a panel is open the page has to stay
            // locked until Stop or a polling failure.
            if (outcome == JobOutcome::Failed)
                OnRunFailed(job, run);
        });
    if (!m_runHandle)
        EnablePage(); // the program is closing
}

void Monitor::OnBnClickedStopMonitor() {
    m_frequency->clear();
    m_runHandle.RequestStop();
    // Raised before the page is unlocked and the panel closed, so that an OpenPanelForRun or a
    // polling failure still in the queue is turned away when it arrives.
    ++m_run;
    EnablePage();
    ClosePanel();
}

void Monitor::OnBnClickedIdentifyAnalogFm() {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    if (!IsEquipmentReady(identity)) {
        // An instrument that is not ready only moves the choice back; the message for that case
        // comes from Start.
        m_autoIdentify->setChecked(true);
        return;
    }
    if (IsKalder(identity.name)) {
        ShowError(TextId::AnalogFmNotAvailable);
        m_autoIdentify->setChecked(true);
    }
}

// As a failure the run reports itself: the page unlocked, and the error in a box.
void Monitor::OnRunFailed(const Job& job, unsigned run) {
    // Only the current run may unlock the page, since a newer run could hold the lock by now. The
    // box below does not depend on the number.
    if (run == m_run) {
        EnablePage();
        ClosePanel();
    }
    if (!JobRunner::Instance().IsShuttingDown())
        ShowJobFailure(job);
}

// As a failed run: the page unlocked, the panel closed, and the error in a box.
void Monitor::OnPollingFailed(const QString& failureText, unsigned run) {
    if (run != m_run)
        return;
    EnablePage();
    ClosePanel();
    if (!JobRunner::Instance().IsShuttingDown())
        ShowJobFailureText(failureText.toStdString());
}

void Monitor::EnablePageForRun(unsigned run) {
    if (run == m_run)
        EnablePage();
}

bool Monitor::OpenPanelForRun(const PanelChoice& choice, unsigned run) {
    const std::optional<PanelName> name = PanelOf(choice);
    // Three cases refuse: a run that is no longer current, a choice that maps to no panel, and a
    // panel that is already open. The answer goes back to the waiting job through MonitorRunView.
    if (run != m_run || !name || m_panel)
        return false;
    m_state = choice;
    m_panel = new MeasurementPanel(*name, IsKalder(g_pEquipmentInfo->Identity().name),
                                   choice.dvbSNotDss, this);
    // Queued: the panel goes in the handler, after its signal has returned.
    connect(
        m_panel, &MeasurementPanel::PollingEnded, this,
        [this, run](const QString& failureText) { OnPollingFailed(failureText, run); },
        Qt::QueuedConnection);
    m_panel->setGeometry(m_frame->geometry());
    m_panel->show();
    return true;
}

// Without a panel nothing happens, so a Stop before the signal was identified logs no closing
// line. m_state is set just before each panel is created, so the line describes the panel being
// closed.
void Monitor::ClosePanel() {
    if (!m_panel)
        return;
    m_panel->StopPolling();
    delete m_panel;
    m_panel = nullptr;
    WriteLog(PanelClosedLine(m_state));
}

// Stop is left out of the loop because it is the way out of the lock. OnInstrumentChanged reads
// g_bMonitorRunning to leave the mode alone meanwhile.
void Monitor::DisablePage() {
    for (QWidget* control :
         {static_cast<QWidget*>(m_frequency), static_cast<QWidget*>(m_autoIdentify),
          static_cast<QWidget*>(m_analogFm), static_cast<QWidget*>(m_start)})
        control->setEnabled(false);
    UtilityWindowOf(*this).SetPortControlsEnabled(false);
    g_bMonitorRunning = true;
    UtilityWindowOf(*this).DisableMenuBar();
    m_stop->setEnabled(true);
}

void Monitor::EnablePage() {
    for (QWidget* control :
         {static_cast<QWidget*>(m_frequency), static_cast<QWidget*>(m_autoIdentify),
          static_cast<QWidget*>(m_analogFm), static_cast<QWidget*>(m_start)})
        control->setEnabled(true);
    UtilityWindowOf(*this).SetPortControlsEnabled(true);
    g_bMonitorRunning = false;
    UtilityWindowOf(*this).EnableMenuBar();
    m_stop->setEnabled(false);
    // The mode falls back to Auto Identify whenever the page is unlocked, so Analog FM has to be
    // chosen again, and checked against the instrument again, for each run.
    m_autoIdentify->setChecked(true);
}
