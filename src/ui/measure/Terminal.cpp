/*
 * Provides a serial terminal: the user picks a port and line settings, sends commands and watches
 * what comes back. The page moves between Disconnected, Connected, Sending and Stopping, and
 * ApplyState sets the controls for each. Start opens m_port and shares it with a listener job,
 * whose pieces pass through m_backlog to ShowNextStep, which writes them out in timed steps. The
 * listener reaches the page through a TerminalPageView, which EndSession detaches. While the job
 * runs, a stop is completed by the job's end in FinishStop, which clears g_bTerminalConnected and
 * frees the menu bar.
 */
#include "ui/measure/Terminal.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobFailure.h"
#include "core/Numbers.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "link/SerialPortList.h"
#include "measure/TerminalBacklog.h"
#include "measure/TerminalListener.h"
#include "measure/TerminalSettings.h"
#include "ui/advanced/UtilityWindow.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/PageBackground.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

// The page as its listener sees it: every call is posted to the GUI thread, and once the page has
// let go of the view the calls change nothing.
class TerminalPageView : public ITerminalView,
                         public std::enable_shared_from_this<TerminalPageView> {
public:
    explicit TerminalPageView(Terminal& page) : m_page(&page) {}
    // GUI thread.
    void Detach() { m_page = nullptr; }

    void PiecesWaiting() override {
        OnPage([](Terminal& page) { page.OnPiecesWaiting(); });
    }
    void CommandWritten() override {
        OnPage([](Terminal& page) { page.OnCommandWritten(); });
    }

private:
    // The page pointer is tested when the call runs, not when it is posted, so a call already
    // queued at the time of Detach is dropped as well. The captured pointer keeps the view alive
    // until then.
    void OnPage(std::function<void(Terminal&)> work) {
        PostToGui(QCoreApplication::instance(),
                  [view = shared_from_this(), work = std::move(work)] {
                      if (view->m_page)
                          work(*view->m_page);
                  });
    }

    Terminal* m_page; // read and written on the GUI thread only
};

namespace {

// How long the page stays in Sending once a command is written, before the listener is resumed and
// Go is enabled again; scaled by the link timing when used.
constexpr int kGoWaitMs = 800;
const char* const kGreyLabel = "background: rgb(204,204,204);";

QString Q(std::string_view text) {
    // A string_view need not end in a zero byte, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

// The output font. Where the first family is missing, FreeSans (Debian's fonts-freefont-ttf) holds
// every sign of the control bytes; the regular weight, since thin faces lack them.
QFont OutputFont() {
    QFont font;
    font.setFamilies({"Lucida Sans Unicode", "FreeSans", "DejaVu Sans"});
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferOutline);
    font.setPointSize(12);
    return font;
}

template <size_t N>
void FillList(QComboBox* combo, const std::array<std::string_view, N>& entries, int selected) {
    for (std::string_view entry : entries)
        combo->addItem(Q(entry));
    combo->setCurrentIndex(selected);
}

// Shows the pointer as busy while it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so a copy would restore once too often and take away a cursor
    // set elsewhere.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The text as the output shows it: the wire's CR LF is one line break there.
QString DisplayLines(QString text) {
    // The pair has to be replaced first. "A\r\nB\rC" becomes "A\nB\rC" and then "A\nB\nC"; in the
    // other order the pair would give two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Closes the instrument link's port, unless a job of another window holds it.
void CloseSharedPort() {
    // The lease lives to the end of the if statement, so Close still runs under it.
    if (const LinkLease lease = LinkSession::Instance().TryAcquire("Terminal"))
        LinkSession::Instance().Close();
}

} // namespace

Terminal::Terminal(QWidget* window, PortFactory makePort)
    : QWidget(window), m_makePort(std::move(makePort)),
      m_backlog(std::make_shared<TerminalBacklog>(
          std::chrono::milliseconds(CurrentLinkTiming().ScaleMs(TerminalBacklog::kStepPeriodMs)))) {
    setObjectName("TerminalPage");
    // An empty factory stands for real serial ports.
    if (!m_makePort)
        m_makePort = [] { return std::make_shared<CSerial>(); };
    // One port object serves the page for its whole life and is shared with each session's
    // listener, which is why ClosePagePort has to ask who is using it.
    m_port = m_makePort();
    m_goWait.setSingleShot(true);
    m_nextStep.setSingleShot(true);
    // The order matters: Connect and ApplyState both use the controls that BuildControls creates.
    BuildControls();
    Connect();
    ApplyState(State::Disconnected);
    // The port list waits for the first show: probing ports now would race the start-up scan.
    FillSettingLists();
}

// A connection still running ends by itself: its job has the port and closes it.
Terminal::~Terminal() {
    // Calls already posted keep the view alive beyond the page, so the page has to be taken out of
    // it here.
    if (m_view)
        m_view->Detach();
}

void Terminal::BuildControls() {
    // Only the pair of label and text id is kept; the caption stays blank until RefreshTexts fills
    // it at a show.
    const auto caption = [this](TextId text, int x, int y, int width) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(kGreyLabel);
        label->setGeometry(x, y, width, 22);
        m_captions.emplace_back(label, text);
        return label;
    };
    const auto list = [this](const char* name, int x, int y, int width) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(name);
        combo->setGeometry(x, y, width, 24);
        return combo;
    };
    const auto button = [this](const char* name, int x, int y) {
        auto* widget = new ThemeButton(this);
        widget->setObjectName(name);
        widget->setGeometry(x, y, 80, 26);
        widget->SetSkin("Tahoma", 1);
        return widget;
    };
    caption(TextId::Port, 8, 8, 110)->setBuddy(m_portCombo = list("TerminalPort", 120, 7, 200));
    caption(TextId::BaudRateCaption, 340, 8, 110)
        ->setBuddy(m_baudCombo = list("TerminalBaud", 452, 7, 100));
    caption(TextId::DataBitsCaption, 8, 40, 110)
        ->setBuddy(m_dataBitsCombo = list("TerminalDataBits", 120, 39, 60));
    caption(TextId::StopBitsCaption, 190, 40, 110)
        ->setBuddy(m_stopBitsCombo = list("TerminalStopBits", 302, 39, 60));
    caption(TextId::ParityCaption, 372, 40, 78)
        ->setBuddy(m_parityCombo = list("TerminalParity", 452, 39, 100));
    m_commandCombo = list("TerminalCommand", 120, 71, 432);
    caption(TextId::CommandCaption, 8, 72, 110)->setBuddy(m_commandCombo);
    m_commandCombo->setEditable(true);
    // Qt would otherwise add entries on Enter by itself; AddToCommandList does that instead, in
    // sorted order.
    m_commandCombo->setInsertPolicy(QComboBox::NoInsert);
    m_commandCombo->lineEdit()->setMaxLength(kMaxTerminalCommandChars);
    // The line edit sees Enter and focus changes before the page does, so they have to be caught
    // with a filter.
    m_commandCombo->lineEdit()->installEventFilter(this);
    m_start = button("TerminalStart", 600, 6);
    m_stop = button("TerminalStop", 686, 6);
    m_go = button("TerminalGo", 600, 70);
    m_output = new QPlainTextEdit(this);
    m_output->setObjectName("TerminalOutput");
    m_output->setReadOnly(true);
    m_output->setUndoRedoEnabled(false); // nothing to undo in a read-only output
    m_output->setFont(OutputFont());
    m_output->setGeometry(8, 104, 758, 280);
}

void Terminal::Connect() {
    connect(m_start, &QPushButton::clicked, this, &Terminal::OnBnClickedStart);
    connect(m_stop, &QPushButton::clicked, this, &Terminal::OnBnClickedStop);
    connect(m_go, &QPushButton::clicked, this, &Terminal::OnBnClickedGo);
    connect(&m_goWait, &QTimer::timeout, this, &Terminal::OnGoWaitOver);
    connect(&m_nextStep, &QTimer::timeout, this, &Terminal::ShowNextStep);
    // A pending command lets Enter send it from elsewhere on the page. Typing, picking a list
    // entry and entering the field all set the flag; RunGoFromEnter clears it.
    const auto pending = [this] { m_commandPending = true; };
    connect(m_commandCombo, &QComboBox::editTextChanged, this, pending);
    connect(m_commandCombo, &QComboBox::activated, this, pending);
}

void Terminal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The output keeps its top left corner, and its left margin is repeated at the right and
    // bottom. With the corner at 8, 104 a page of 1000 x 600 gives an output of 984 x 488. The
    // height never falls below 40.
    const QRect output = m_output->geometry();
    m_output->setGeometry(output.x(), output.y(), width() - 2 * output.x(),
                          std::max(40, height() - output.y() - output.x()));
}

void Terminal::paintEvent(QPaintEvent*) {
    PaintPageBackground(*this);
}

void Terminal::RefreshTexts() {
    for (const auto& [label, text] : m_captions)
        label->setText(UiText(text));
    m_start->setText(UiText(TextId::StartButton));
    m_stop->setText(UiText(TextId::StopButton));
    m_go->setText(UiText(TextId::GoButton));
}

void Terminal::CreateToolTips() {
    m_start->setToolTip(UiText(TextId::OpenSerialPortTip));
    m_stop->setToolTip(UiText(TextId::CloseSerialPortTip));
    m_go->setToolTip(UiText(TextId::SendCommandTip));
}

// This runs at each real show and hide of the page, so port and line settings are back at their
// defaults whenever the user returns.
void Terminal::FillSettingCombos() {
    m_portCombo->clear();
    FillSettingLists();
    FillPortCombo();
}

void Terminal::FillSettingLists() {
    // Emptied first, because FillList only appends and a second fill would list every entry twice.
    for (QComboBox* combo : {m_parityCombo, m_dataBitsCombo, m_baudCombo, m_stopBitsCombo})
        combo->clear();
    FillList(m_baudCombo, kTerminalBaudRates, kTerminalDefaultBaud);
    FillList(m_stopBitsCombo, kTerminalStopBits, kTerminalDefaultStopBits);
    FillList(m_dataBitsCombo, kTerminalDataBits, kTerminalDefaultDataBits);
    for (TextId parity : kTerminalParities)
        m_parityCombo->addItem(UiText(parity));
    m_parityCombo->setCurrentIndex(kTerminalDefaultParity);
}

// Nothing is chosen at first: Start asks for a port until the user picks one.
void Terminal::FillPortCombo() {
    m_portCombo->clear();
    // The setting is the highest port number to try: 4 probes ports 1 to 4, and 0 leaves the list
    // empty.
    const int count = AtoiLeading(GetClientSetting("ComPort"));
    for (int number = 1; number <= count; ++number) {
        ClosePagePort();
        const std::string port = SerialPortByNumber(number);
        // Numbers without a port name and ports that are not available are left out, so a position
        // in the list is not a port number. OnBnClickedStart therefore takes the port from the
        // entry's text.
        if (!port.empty() && CSerial::ProbePort(port) == PortProbe::Available)
            m_portCombo->addItem(QString::fromStdString(port));
    }
    // This has to follow the loop, because a combo box selects the first item added to an empty
    // list by itself.
    m_portCombo->setCurrentIndex(-1);
}

// While the listener runs the port is its own; it closes it when it ends.
void Terminal::ClosePagePort() {
    if (!m_listenJob.IsRunning())
        m_port->Close();
}

// Minimising the window is no show or hide of the page: only the window system's own events are
// spontaneous.
void Terminal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        OnShowWindow(true);
}

void Terminal::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        OnShowWindow(false);
}

// The shared port is closed first, so that the instrument's own port is listed as free.
void Terminal::OnShowWindow(bool show) {
    // Leaving the page ends a session in whatever state it is, including Sending, when the Stop
    // button itself is disabled.
    if (!show && m_state != State::Disconnected)
        OnBnClickedStop();
    CloseSharedPort();
    {
        // The block limits the busy pointer to the probing of ports and the filling of the lists.
        WaitCursor busy;
        FillSettingCombos();
    }
    if (show) {
        RefreshTexts();
        CreateToolTips();
    }
}

// Go and Stop need Connected, so both are off during Sending. The setting lists stay enabled after
// a connection until the first output has been shown: ShowNextStep then sets m_piecesShown and
// calls this again with the same state to lock them.
void Terminal::ApplyState(State state) {
    m_state = state;
    const bool connected = state == State::Connected;
    const bool disconnected = state == State::Disconnected;
    m_start->setEnabled(disconnected);
    m_stop->setEnabled(connected);
    m_go->setEnabled(connected);
    const bool settings = disconnected || (!m_piecesShown && state != State::Stopping);
    for (QComboBox* combo :
         {m_portCombo, m_baudCombo, m_dataBitsCombo, m_stopBitsCombo, m_parityCombo})
        combo->setEnabled(settings);
}

void Terminal::OnBnClickedStart() {
    if (m_state != State::Disconnected)
        return;
    m_commandPending = false;
    // The chosen port may be the one the instrument link has open, so both possible holders within
    // the program let go before Open is tried.
    CloseSharedPort();
    ClosePagePort();
    const std::string port =
        m_portCombo->currentIndex() >= 0 ? m_portCombo->currentText().toStdString() : "";
    if (port.empty())
        return RefuseStart("Serial port not selected", TextId::PleaseSelectSerialPort);
    const TerminalLineChoice choice{
        m_baudCombo->currentText().toStdString(), m_dataBitsCombo->currentText().toStdString(),
        m_stopBitsCombo->currentText().toStdString(), m_parityCombo->currentIndex()};
    // Checked before the port is opened and before the menu bar is locked, so a refusal leaves
    // nothing to undo.
    if (IsUnsupportedStopBits(choice.stopBits))
        return RefuseStart("Stop bits 1.5 are not supported on this system",
                           TextId::StopBitsOneAndAHalfUnsupported);
    UtilityWindowOf(*this).DisableMenuBar();
    // From here on the flag and the menu bar are taken; each failing path below has to end in
    // FailStart, which gives both back.
    g_bTerminalConnected = true;
    const TerminalLineSettings line = TerminalLineSettingsFor(choice);
    if (m_port->Open(port, 0, 0, true) != SerialResult::Success) {
        FailStart("Cannot open the specified port");
    } else if (m_port->Configure(line.baudRate, line.byteSize, line.parity, line.stopBits) !=
               SerialResult::Success) {
        // Open has succeeded by now, so the port has to be closed again; FailStart does not do
        // that.
        m_port->Close();
        FailStart("The specified port does not take the chosen line settings");
    } else {
        // Purge comes before StartListener, while the port still belongs to the page alone.
        m_port->Purge();
        StartListener();
    }
    m_commandCombo->setFocus();
}

// For refusals made before Start has taken the flag and the menu bar; a later failure needs
// FailStart.
void Terminal::RefuseStart(const char* logLine, TextId text) {
    WriteLog(logLine);
    ShowError(text);
}

void Terminal::FailStart(const char* logLine) {
    WriteLog(logLine);
    ShowError(TextId::SerialPortCannotBeOpened);
    g_bTerminalConnected = false;
    UtilityWindowOf(*this).EnableMenuBar();
}

void Terminal::StartListener() {
    // Each session gets a new view. The one before was detached, so a late call from the old
    // listener cannot reach the page during this session.
    m_view = std::make_shared<TerminalPageView>(*this);
    m_listener =
        std::make_shared<TerminalListener>(m_port, m_view, m_backlog, m_backlog->BeginSession());
    // Cleared before ApplyState below reads it, so the setting lists begin this session enabled.
    m_piecesShown = false;
    const bool started = m_listenJob.Start(std::make_unique<TerminalListenJob>(m_listener),
                                           [this](TerminalListenJob& job, JobOutcome outcome) {
                                               // Runs however the job ended, so a listener that
                                               // stops by itself frees the page just as the Stop
                                               // button does. It comes before the error box, so the
                                               // page is already unlocked when the box appears.
                                               FinishStop();
                                               if (outcome == JobOutcome::Failed)
                                                   OnListenerFailed(job);
                                           });
    if (!started) {
        // The state is still Disconnected here, so only the session, the port and what Start has
        // taken need to be given back.
        EndSession();
        m_port->Close();
        FailStart("Cannot start listening the serial port");
        return;
    }
    ApplyState(State::Connected);
}

// The output ends with what it has shown at once; the flag stays set until the listener has ended,
// so the window cannot go while the port is still in use.
void Terminal::OnBnClickedStop() {
    m_goWait.stop();
    // The view is detached before the job is asked to stop, so pieces that still arrive meanwhile
    // are not shown.
    EndSession();
    // With no job running nobody would call FinishStop later, so the stop is completed at once.
    // Otherwise the job's completion handler does it.
    if (!m_listenJob.IsRunning()) {
        ClosePagePort();
        FinishStop();
        return;
    }
    WriteLog("Stopped listening the serial port ");
    m_listenJob.RequestStop();
    ApplyState(State::Stopping);
}

// May run twice for one session, from OnBnClickedStop and again from FinishStop. The test covers a
// page that has no view.
void Terminal::EndSession() {
    if (m_view)
        m_view->Detach();
    m_backlog->EndSession();
    m_nextStep.stop();
}

void Terminal::FinishStop() {
    EndSession();
    m_view.reset();
    m_listener.reset();
    ApplyState(State::Disconnected);
    g_bTerminalConnected = false;
    UtilityWindowOf(*this).EnableMenuBar();
}

// A listener that broke off has left the port as it was: the page closes it.
void Terminal::OnListenerFailed(const Job& job) {
    m_port->Close();
    // While the program is closing the failure is not shown, so no box can hold that up.
    if (!JobRunner::Instance().IsShuttingDown())
        ShowJobFailure(job);
}

void Terminal::OnBnClickedGo() {
    // Enter arrives here as well, past the disabled button. The test makes a second Go during
    // Sending do nothing, and it ensures that m_listener exists.
    if (m_state != State::Connected)
        return;
    g_bTerminalConnected = true;
    // Sending is set before the bytes are handed over, because OnCommandWritten starts its wait in
    // that state alone.
    ApplyState(State::Sending);
    const QString typed = m_commandCombo->currentText();
    AddToCommandList(typed);
    m_listener->Send(TerminalCommandBytes(typed.toStdString()));
}

// The list is sorted and keeps every command sent, duplicates included; the field keeps its text.
void Terminal::AddToCommandList(const QString& command) {
    // Skips entries that sort before the command or equal it when case is ignored, so a repeat
    // goes behind its equals. Adding "ABC" to "abc", "B" passes "abc", stops at "B" and gives
    // "abc", "ABC", "B".
    int at = 0;
    while (at < m_commandCombo->count() &&
           QString::compare(m_commandCombo->itemText(at), command, Qt::CaseInsensitive) <= 0)
        ++at;
    m_commandCombo->insertItem(at, command);
    // Inserting into the list can change what the field shows, so the command is written back.
    m_commandCombo->setEditText(command);
}

void Terminal::OnCommandWritten() {
    // The wait counts from the moment the command was written, not from the click, so a slow write
    // does not shorten it.
    if (m_state == State::Sending)
        m_goWait.start(CurrentLinkTiming().ScaleMs(kGoWaitMs));
}

void Terminal::OnGoWaitOver() {
    // A listener that ends during the wait leads to FinishStop, which resets m_listener but leaves
    // this timer running. The test keeps that late timeout from using the empty pointer.
    if (m_state != State::Sending)
        return;
    m_listener->Resume();
    ApplyState(State::Connected);
    m_commandCombo->setFocus();
}

void Terminal::OnPiecesWaiting() {
    // An active timer means that a step is already due; it will pick up the new pieces, and
    // showing them now would break the pace.
    if (!m_nextStep.isActive())
        ShowNextStep();
}

void Terminal::ShowNextStep() {
    const TerminalBacklog::Step step = m_backlog->TakeStep(std::chrono::steady_clock::now());
    // Rounded up, because a timer set too short would fire before the step is due: 2.3 ms becomes
    // 3 ms.
    if (step.nextIn)
        m_nextStep.start(std::chrono::ceil<std::chrono::milliseconds>(*step.nextIn));
    // Done before the test for empty texts, since a step may ask for clearing and bring nothing
    // new.
    if (step.emptyFirst)
        m_output->clear();
    if (step.texts.empty())
        return;
    // The texts are joined before DisplayLines sees them, so a CR LF split between two texts of
    // one step, "A\r" and "\nB", still becomes a single break.
    QString added;
    for (const std::string& text : step.texts)
        added += Q(text);
    // A cursor of its own appends at the end of the document wherever the user has clicked or
    // selected.
    QTextCursor end(m_output->document());
    end.movePosition(QTextCursor::End);
    // One edit: the layout follows once for the whole step, not per line.
    end.beginEditBlock();
    end.insertText(DisplayLines(added));
    end.endEditBlock();
    m_output->verticalScrollBar()->setValue(m_output->verticalScrollBar()->maximum());
    // The first output locks the setting lists through ApplyState. Output shown during Sending
    // does not count; the next step shown after the return to Connected does it.
    if (m_state == State::Connected && !m_piecesShown) {
        m_piecesShown = true;
        ApplyState(m_state);
    }
}

bool Terminal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_commandCombo->lineEdit()) {
        // Entering the field is enough to mark its command as pending, so a command can be sent
        // again without editing it.
        if (event->type() == QEvent::FocusIn)
            m_commandPending = true;
        const auto* key =
            event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        if (key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            RunGoFromEnter();
            // Taking the key here keeps the line edit and the page's keyPressEvent from handling
            // the same Enter again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Enter elsewhere on the page reaches here when the control does not take it.
void Terminal::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Without a pending command Enter goes on to the base class, so repeated presses elsewhere on
    // the page do not send the same command again.
    if (enter && m_commandPending) {
        RunGoFromEnter();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Terminal::RunGoFromEnter() {
    OnBnClickedGo();
    // Cleared last, so that an editTextChanged raised while OnBnClickedGo updates the field cannot
    // leave it set. It is cleared even when the state kept the command from being sent.
    m_commandPending = false;
}
