/*
 * Builds and runs a fixed-size window that stays alive for the whole program: closing it only
 * hides it, and each show refreshes its texts, port list and places. A press on Detect locks the
 * client area and the menu bar, starts a job and hands it a view of the window; the lock is lifted
 * by OnDetectionEnded, called by that view or by the job's report. A close passes through
 * MayClose, where busy flags shared with the pages can refuse it, and then FinishClose, which
 * releases the link and shows another window. The build order matters: controls, tabs, menu, then
 * texts.
 */
#include "ui/main/BrantixGui.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentFamily.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/JobFailure.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "link/LinkSession.h"
#include "plans/UnsavedPlans.h"
#include "ui/advanced/BrantixDetectionView.h"
#include "ui/advanced/ChannelPlanEditorPage.h"
#include "ui/advanced/Ctab.h"
#include "ui/editors/CSVEditor.h"
#include "ui/editors/TextEditor.h"
#include "ui/main/AboutDlg.h"
#include "ui/main/Splash.h"
#include "ui/main/WindowDirectory.h"
#include "ui/measure/Monitor.h"
#include "ui/measure/Terminal.h"
#include "ui/reports/DataLoggerDlg.h"
#include "ui/reports/ReportWriteJob.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/FixedWindow.h"
#include "ui/widgets/LineHeight.h"
#include "ui/widgets/RunningWorkQuestion.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/WindowModal.h"
#include "update/ServerQueries.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <filesystem>

// Null until the constructor's last statement, so the pages built inside the constructor can't
// reach the window through it yet.
BrantixGui* g_pBrantixGui = nullptr;

namespace {

// The window is laid out once, like a dialog template: every control has its place and size,
// and texts are as high as a line of their font. Tall enough for the plan page's settings area
// under its lists; still within a 1024 x 768 screen.
constexpr QSize kClientSize(790, 690);
// The caption and the port list start from these places but are moved by PlacePortControls; the
// logo and the two buttons stay where they are put.
constexpr QRect kLogoArea(8, 6, 150, 35);
constexpr int kPortLabelLeft = 170;
constexpr int kPortLabelWidth = 110;
constexpr int kPortLabelPadding = 2;
constexpr QRect kPortComboArea(282, 12, 150, 24);
constexpr QRect kDetectArea(450, 9, 150, 30);
constexpr QRect kExitArea(620, 9, 150, 30);
// The blinking text ends at 8 + 262 = 270, left of the smallest status bar start in StatusPlaceFor
// (275), so the two never overlap in any language.
constexpr int kBlinkLeft = 8;
constexpr int kBlinkWidth = 262;
constexpr int kStatusTop = 78;
constexpr int kStatusPadding = 1;
constexpr int kTabGap = 8;
constexpr int kTabLeft = 8;
constexpr int kTabWidth = 774;
constexpr int kBottomMargin = 6;

const char* const kGreyLabel = "background: rgb(204,204,204);";

// The manual of the chosen language, else the English one: not every language has its own.
std::string ManualPath() {
    // The language name is trimmed before it becomes part of the file name, since a stray blank or
    // line end would make an existing manual look missing.
    const std::string folder = g_strProgramFolder + "/Help/";
    const std::string own =
        folder + QString::fromStdString(GetSelectedLanguage()).trimmed().toStdString() + ".html";
    const std::string english = folder + "English.html";
    // With neither file present the language's own path is returned, so the error names the manual
    // the user asked for and not the English one.
    return std::filesystem::exists(own) || !std::filesystem::exists(english) ? own : english;
}

// Where the status bar stands for the language of Selected.xml: (x, width).
std::pair<int, int> StatusPlaceFor(const std::string& language) {
    // Names are compared exactly, without trimming or case folding; a language not listed here
    // gets the place at the end.
    if (language == "Catala")
        return {283, 510};
    if (language == "Francias")
        return {300, 490};
    if (language == "Castellano")
        return {340, 450};
    if (language == "Deutsch")
        return {275, 515};
    return {280, 510};
}

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

QLabel* PlainLabel(QWidget* parent, const char* name, const QString& style) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text keeps Qt from guessing the format: a translation or status message holding angle
    // brackets is shown as written, not taken as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace

// The marks are kept by reference and read again at each close, so they must outlive this window.
BrantixGui::BrantixGui(QWidget* mainWindow, const ReturnMarks& marks)
    : QWidget(mainWindow, Qt::Window), m_marks(marks), m_mainWindow(mainWindow),
      m_firmwareQuery(&QueryFirmwareServlet) {
    setObjectName("Brantix");
    setWindowTitle("Brantix");
    setWindowIcon(QIcon(":/velmora3/icon.png"));
    m_background = QPixmap(":/velmora3/background.png");
    // BuildTabs needs the status height and client area made by BuildControls, BuildMenu needs its
    // layout, and UpdateTexts touches the controls, the tabs and the menu, so it comes last.
    BuildControls();
    BuildTabs();
    BuildMenu();
    UpdateTexts();
    LoadLogo();
    // The text changes every 500 ms, so one full blink takes a second.
    m_blinkTimer.setInterval(500);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkShown = !m_blinkShown;
        m_blinkText->setText(m_blinkShown ? UiText(TextId::PleaseWait) : QString());
    });
    // Laid out now, so that the first show is centred at the window's real size.
    setFixedSize(layout()->totalSizeHint());
    KeepWindowUnmaximised(this);
    g_pBrantixGui = this;
}

BrantixGui::~BrantixGui() {
    // The detection job shares ownership of the view and can outlive the window; detaching cuts
    // the view off from a window that is about to go.
    if (m_view)
        m_view->Detach();
}

void BrantixGui::BuildControls() {
    m_client = new QWidget(this);
    m_client->setFixedSize(kClientSize);
    m_logo = PlainLabel(m_client, "AdvLogo", {});
    m_logo->setGeometry(kLogoArea);
    m_logo->setAlignment(Qt::AlignCenter);
    m_portLabel = PlainLabel(m_client, "AdvPortLabel",
                             QString(kGreyLabel) + "color: black; font: bold 14pt 'Arial';");
    m_portCombo = new QComboBox(m_client);
    m_portCombo->setObjectName("AdvPortCombo");
    m_portCombo->setGeometry(kPortComboArea);
    // Makes the caption's shortcut letter, if its translation has one, move the focus to the port
    // list.
    m_portLabel->setBuddy(m_portCombo);
    m_detectButton = new ThemeButton(m_client);
    m_detectButton->setObjectName("AdvDetect");
    m_detectButton->setGeometry(kDetectArea);
    m_exitButton = new ThemeButton(m_client);
    m_exitButton->setObjectName("AdvExitButton");
    m_exitButton->setGeometry(kExitArea);
    m_detectButton->SetSkin("Tahoma", 1);
    m_exitButton->SetSkin("Tahoma", 1);
    m_blinkText = PlainLabel(m_client, "AdvBlinkText",
                             QString(kGreyLabel) + "color: rgb(0,0,255); font: bold 12pt 'Arial';");
    m_statusLabel = PlainLabel(m_client, "AdvStatusLabel", kGreyLabel);
    // A child of the grey bar, so its place is counted from the bar's corner and it is hidden
    // together with the bar by ShowTopControls.
    m_statusText =
        PlainLabel(m_statusLabel, "AdvStatusText", "color: rgb(192,0,0); font: bold 12pt 'Arial';");
    // Both texts stand in one row but have their own labels; the higher of the two sets the row,
    // and BuildTabs puts the tabs below it.
    m_statusHeight =
        std::max(LineHeight(m_blinkText, kStatusPadding), LineHeight(m_statusText, kStatusPadding));
    m_blinkText->setGeometry(kBlinkLeft, kStatusTop, kBlinkWidth, m_statusHeight);
    PlaceStatusLabelForLanguage();

    connect(m_detectButton, &QPushButton::clicked, this, &BrantixGui::OnBnClickedDetect);
    connect(m_exitButton, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_client);
    // The window follows the layout's size hint, which is the fixed client area plus the menu bar,
    // and can't be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void BrantixGui::BuildTabs() {
    m_tab = new Ctab(m_client);
    // Everything below the status row is derived from its height: with a row of 20 and tabs of 25,
    // the tabs start at 78 + 20 + 8 = 106, the pages at 131, and the pages are 690 - 131 - 6 = 553
    // high.
    const int tabTop = kStatusTop + m_statusHeight + kTabGap;
    const int tabHeight = m_tab->sizeHint().height();
    m_tab->setGeometry(kTabLeft, tabTop, kTabWidth, tabHeight);
    m_planEditor = new ChannelPlanEditorPage(m_client);
    auto* monitor = new Monitor(m_client);
    connect(this, &BrantixGui::MonitorInstrumentChanged, monitor, &Monitor::OnInstrumentChanged);
    const int pageTop = tabTop + tabHeight;
    const QRect area(kTabLeft, pageTop, kTabWidth, kClientSize.height() - pageTop - kBottomMargin);
    m_planEditor->FitHeight(area.height());
    // The order of this list gives the page indexes, so it has to agree with Ctab's constants such
    // as TerminalPage, which the PageSwitched handler below compares with.
    m_tab->SetPages({m_planEditor, new CDataLoggerDlg(m_client), monitor, new Terminal(m_client)},
                    area);
    m_tab->SetPlanRowCount([this] { return m_planEditor->PlanRowCount(); });
    // The Terminal page hides the detection controls and Exit; the File menu's exit entry stays
    // available there.
    connect(m_tab, &Ctab::PageSwitched, this,
            [this](int index) { ShowTopControls(index != Ctab::TerminalPage); });
    m_tab->ShowSelectedPage();
}

void BrantixGui::BuildMenu() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName("AdvMenu");
    // Keeps the bar inside the window on platforms with a global menu bar; the window size is
    // computed with it included.
    m_menuBar->setNativeMenuBar(false);
    QMenu* file = m_menuBar->addMenu(QString());
    file->setObjectName("AdvFileMenu");
    // The entries are created without text. RelabelMenu finds them by these object names, so a
    // name changed here must be changed there too.
    file->addAction(QString(), this, &QWidget::close)->setObjectName("AdvExit");
    QMenu* tools = m_menuBar->addMenu(QString());
    tools->setObjectName("AdvToolsMenu");
    tools->addAction(QString(), this, &BrantixGui::OnCsvViewer)->setObjectName("AdvCsvViewer");
    tools->addAction(QString(), this, &BrantixGui::OnTextEditor)->setObjectName("AdvTextEditor");
    QMenu* help = m_menuBar->addMenu(QString());
    help->setObjectName("AdvHelpMenu");
    help->addAction(QString(), this, &BrantixGui::OnHelpManual)->setObjectName("AdvManual");
    help->addAction(QString(), this, &BrantixGui::OnAbout)->setObjectName("AdvAbout");
    layout()->setMenuBar(m_menuBar);
}

void BrantixGui::RelabelMenu() {
    const QList<QAction*> entries = m_menuBar->actions();
    const TextId titles[] = {TextId::FileMenu, TextId::ToolsMenu, TextId::Help};
    // Titles are matched by position, so the menus must be added in the order File, Tools, Help.
    for (int i = 0; i < entries.size() && i < 3; ++i)
        entries[i]->setText(UiText(titles[i]));
    const std::pair<const char*, TextId> items[] = {{"AdvExit", TextId::Exit},
                                                    {"AdvCsvViewer", TextId::CsvViewer},
                                                    {"AdvTextEditor", TextId::TextEditor},
                                                    {"AdvManual", TextId::Manual},
                                                    {"AdvAbout", TextId::AboutUs}};
    for (const auto& [name, text] : items)
        findChild<QAction*>(name)->setText(UiText(text));
    m_menuBar->update();
}

void BrantixGui::UpdateTexts() {
    RelabelMenu();
    m_tab->RelabelTabs();
    m_portLabel->setText(UiText(TextId::SerialPortCaption));
    // Must follow the new caption text, because the caption's width is measured from it.
    PlacePortControls();
    m_detectButton->setText(UiText(TextId::Detect));
    m_exitButton->setText(UiText(TextId::Exit));
    m_planEditor->RefreshTexts();
}

void BrantixGui::CreateToolTips() {
    m_detectButton->setToolTip(UiText(TextId::DetectConnectedEquipment));
    m_portCombo->setToolTip(UiText(TextId::ChooseSerialPort));
    m_exitButton->setToolTip(UiText(TextId::Exit));
    m_planEditor->CreateToolTips();
}

void BrantixGui::PlaceStatusLabelForLanguage() {
    // The bar moves with the language, while the text inside fills it from its own corner.
    const auto [x, width] = StatusPlaceFor(GetSelectedLanguage());
    m_statusLabel->setGeometry(x, kStatusTop, width, m_statusHeight);
    m_statusText->setGeometry(0, 0, width, m_statusHeight);
}

// The caption takes the width its text needs, level with the buttons; the port list the rest of
// the way to Detect.
void BrantixGui::PlacePortControls() {
    const int height = LineHeight(m_portLabel, kPortLabelPadding);
    const QRect label(kPortLabelLeft, kDetectArea.center().y() + 1 - height / 2,
                      std::max(kPortLabelWidth, m_portLabel->sizeHint().width()), height);
    m_portLabel->setGeometry(label);
    // Keeps the designed gap of 282 - 170 - 110 = 2 after the caption. A caption of up to 110
    // leaves the list at 282 with its full width of 150; one of 140 ends at 310, so the list
    // starts at 312 and shrinks to 120. The right edge at 432 stays put.
    const int comboLeft =
        label.right() + 1 + (kPortComboArea.left() - kPortLabelLeft - kPortLabelWidth);
    m_portCombo->setGeometry(comboLeft, kPortComboArea.top(),
                             kPortComboArea.right() + 1 - comboLeft, kPortComboArea.height());
}

void BrantixGui::LoadLogo() {
    ShowCustomerLogoWithin(m_logo, kLogoArea.size());
}

QComboBox* BrantixGui::MainPortCombo() const {
    // Found by object name, so this is null without a main window or when it has no such child;
    // callers must check.
    return m_mainWindow ? m_mainWindow->findChild<QComboBox*>("PortCombo") : nullptr;
}

QLabel* BrantixGui::MainStatusText() const {
    return m_mainWindow ? m_mainWindow->findChild<QLabel*>("StatusText") : nullptr;
}

std::array<QComboBox*, 2> BrantixGui::BothPortCombos() const {
    QComboBox* main = MainPortCombo();
    // Without a main list this window's own stands in both places: the pointers are usable, but
    // not always distinct.
    return {main ? main : m_portCombo, m_portCombo};
}

void BrantixGui::FillPortCombo() {
    QComboBox* main = MainPortCombo();
    // The list is rebuilt from the main window's, so entries added only here are lost; without a
    // main list it stays empty.
    m_portCombo->clear();
    for (int i = 0; main && i < main->count(); ++i)
        m_portCombo->addItem(main->itemText(i));
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    // No instrument is known: the main window's choice is taken over, plan transfer is left open,
    // and both windows' status texts are emptied as they may name an earlier instrument.
    if (identity.name.empty()) {
        m_portCombo->setCurrentIndex(main ? main->currentIndex() : -1);
        m_planEditor->SetTransferButtonsEnabled(true);
        if (QLabel* mainStatus = MainStatusText())
            mainStatus->clear();
        m_statusText->clear();
        return;
    }
    // If the instrument's port isn't in the copied list, findText gives -1 and nothing is
    // selected.
    m_portCombo->setCurrentIndex(m_portCombo->findText(QString::fromStdString(identity.port)));
    // With a known instrument, plans can be transferred only for the firmware families.
    m_planEditor->SetTransferButtonsEnabled(IsFirmwareFamily(identity.familyId));
    m_blinkText->clear();
    emit MonitorInstrumentChanged(QString::fromStdString(identity.name));
}

void BrantixGui::SetPortControlsEnabled(bool enable) {
    // Disables the controls one by one, not the client area: when a detection ends and enables the
    // client area again, a lock set here by a page still holds.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_portCombo, m_detectButton, m_exitButton})
        control->setEnabled(enable);
}

void BrantixGui::DisableMenuBar() {
    // Takes at most the first four entries; mid stops at the end of a shorter list. The lock lies
    // on the entries, while a detection locks the bar itself, so lifting one leaves the other.
    for (QAction* entry : m_menuBar->actions().mid(0, 4))
        entry->setEnabled(false);
}

void BrantixGui::EnableMenuBar() {
    for (QAction* entry : m_menuBar->actions().mid(0, 4))
        entry->setEnabled(true);
}

void BrantixGui::OnHelpManual() {
    OpenFileWithDesktop(ManualPath());
}

void BrantixGui::OnAbout() {
    CAbout about(this);
    ExecModalToItsWindow(about);
}

void BrantixGui::OnCsvViewer() {
    CCSVEditor viewer(this);
    ExecModalToItsWindow(viewer);
}

void BrantixGui::OnTextEditor() {
    CTextEditor editor(this);
    ExecModalToItsWindow(editor);
}

void BrantixGui::ShowTopControls(bool show) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_detectButton, m_portCombo, m_statusLabel, m_blinkText, m_portLabel, m_exitButton})
        control->setVisible(show);
}

void BrantixGui::StartBlinker() {
    // A second start leaves the running rhythm alone instead of restarting the half second.
    if (m_blinkTimer.isActive())
        return;
    m_blinkShown = false;
    m_blinkTimer.start();
}

void BrantixGui::StopBlinker() {
    m_blinkTimer.stop();
    m_blinkText->clear();
}

// The window takes no input while it detects; the job reads the port chosen now. A detection
// still asking the server is ended first: the new one starts once the old one has reported.
void BrantixGui::OnBnClickedDetect() {
    if (g_bTerminalConnected) {
        ShowError(TextId::TerminalConnectedStopFirst);
        return;
    }
    WriteLog("Detection of models started");
    const std::string selected = m_portCombo->currentText().toStdString();
    // OnDetectionEnded empties this word again.
    if (selected == "Auto")
        g_strActionWord.Set("Auto");
    StartBlinker();
    // From here until OnDetectionEnded the disabled client area is also the sign that a detection
    // runs; MayClose and OnDetectionEnded test it.
    m_client->setEnabled(false);
    m_menuBar->setEnabled(false);
    // This can happen although Detect is locked while detecting: the view may call
    // OnDetectionEnded, which unlocks the window, before the job itself has finished.
    if (m_detectJob.IsRunning()) {
        m_view->Detach();
        // Noted before the stop is requested, so that the old job's report finds it and starts the
        // new detection instead of unlocking the window.
        m_pendingDetect = selected;
        m_detectJob.RequestStop();
    } else {
        StartDetectJob(selected);
    }
    // The row is blank for the first half second, until the timer's first tick shows the text.
    m_blinkText->clear();
}

void BrantixGui::StartDetectJob(const std::string& selectedPort) {
    if (m_view)
        m_view->Detach();
    // Each detection gets its own view; an earlier one is detached first, so a late call from an
    // old job can't be mistaken for the new one's.
    m_view = std::make_shared<BrantixDetectionView>(*this);
    const bool started = m_detectJob.Start(
        std::make_unique<BrantixDetectJob>(m_view, selectedPort, m_firmwareQuery),
        [this](BrantixDetectJob& job, JobOutcome outcome) { OnDetectJobReported(job, outcome); });
    // Without this the window would stay locked when the job did not start.
    if (!started)
        OnDetectionEnded();
}

void BrantixGui::OnDetectJobReported(const Job& job, JobOutcome outcome) {
    // The exchange empties the pending port before the start, so the next report ends the
    // detection instead of starting it over again.
    if (m_pendingDetect)
        StartDetectJob(*std::exchange(m_pendingDetect, std::nullopt));
    else
        OnDetectionEnded();
    // Shown last, so the window is already unlocked or the new detection under way while the user
    // reads the box; at shutdown nothing is shown.
    if (outcome == JobOutcome::Failed && !JobRunner::Instance().IsShuttingDown())
        ShowJobFailure(job);
}

void BrantixGui::OnDetectionEnded() {
    // Both the view and the job's report may end the same detection; the second call finds the
    // client area enabled and does nothing.
    if (m_client->isEnabled())
        return;
    m_client->setEnabled(true);
    m_menuBar->setEnabled(true);
    StopBlinker();
    g_strActionWord.Set("");
    emit MonitorInstrumentChanged(QString::fromStdString(g_pEquipmentInfo->Identity().name));
}

void BrantixGui::EnablePlanTransferButtons(bool enable) {
    m_planEditor->SetTransferButtonsEnabled(enable);
}

void BrantixGui::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setWindowTitle(UiText(TextId::AdvancedUtilities));
    // Texts are taken afresh on each show, because the language may have been changed in the main
    // window while this one was hidden.
    UpdateTexts();
    FillPortCombo();
    CreateToolTips();
    m_tab->ShowSelectedPage();
    PlaceStatusLabelForLanguage();
}

void BrantixGui::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
    QWidget::paintEvent(event);
}

// The first refusal keeps the window open; each rule tells the user its own way, or not at all.
bool BrantixGui::MayClose() {
    // A press on Exit with an open terminal also stops a detection job that is still running
    // behind the unlocked window.
    if (g_bTerminalConnected) {
        ShowError(TextId::TerminalConnectedStopFirst);
        m_detectJob.RequestStop();
        return false;
    }
    if (!m_client->isEnabled())
        return false; // detecting: the window takes no input
    if (g_bMonitorRunning) {
        ShowError(TextId::MonitorRunningStopFirst);
        return false;
    }
    if (g_bDataloggerBusy)
        return false;
    if (g_bPlanTransferBusy) {
        m_planEditor->AppendMessage(UiText(TextId::OptionsRefusedWhileRunning) + "\n");
        return false;
    }
    // Refused for now: once the reports have stopped, the close is made again and runs through all
    // the rules from the top.
    if (ReportRuns::Instance().AnyRunning()) {
        StopReportRunsAndClose();
        return false;
    }
    // Asked last, so the user decides about unsaved plans only when nothing else prevents the
    // close.
    if (g_bPlanModified && UserKeepsUnsavedPlans())
        return false;
    return true;
}

// A report that writes its files is asked about as any running work; on Yes it stops, says what
// it left written, and the close goes on from there.
void BrantixGui::StopReportRunsAndClose() {
    ReportRuns& runs = ReportRuns::Instance();
    // While the runs are already stopping, a further close neither asks again nor registers a
    // second callback.
    if (!runs.Stopping() && UserExitsDespiteRunningWork())
        runs.StopAll([window = QPointer<BrantixGui>(this)] {
            // The window may be gone by the time the last report stops; the guarded pointer is
            // null then.
            if (window)
                window->close();
        });
}

void BrantixGui::FinishClose() {
    m_portCombo->clear();
    // A job of another window that holds the link keeps its port.
    if (const LinkLease lease = LinkSession::Instance().TryAcquire("Advanced utilities exit"))
        LinkSession::Instance().Close();
    // The hidden window goes back to the name under which the main window hands over to it;
    // showEvent puts the translated title in its place.
    setWindowTitle("Brantix");
    hide();
    WriteLog("Advanced utilities exited");
    m_tab->NotifyDataLoggerPage();
    // Goes to the window the marks name, or to the main window when that hand-over fails.
    if (!HandOverTo(this, m_marks.Target()))
        HandOverTo(this, "Velmora 3");
}

void BrantixGui::closeEvent(QCloseEvent* event) {
    // Ignored in every case: even an allowed close only hides the window, so that it can be shown
    // again.
    event->ignore();
    if (MayClose())
        FinishClose();
}
