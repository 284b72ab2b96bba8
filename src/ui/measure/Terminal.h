#pragma once
// The Terminal page of the Advanced-utilities window: a plain serial terminal on any free port,
// with a port of its own. While it is connected g_bTerminalConnected is set and the window's
// menu is greyed; the window then refuses page switches, detection and closing. The line
// settings, the byte handling and the output's back-pressure live in src/measure; the connection
// runs as a job that owns the port until it has ended.
#include "core/TextIds.h"
#include "ui/widgets/JobSlot.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSerial;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class TerminalBacklog;
class TerminalListener;
class TerminalPageView;
class ThemeButton;

class Terminal : public QWidget {
    Q_OBJECT
public:
    // Makes the page's port; tests hand in a port that records what the page asks of it.
    using PortFactory = std::function<std::shared_ptr<CSerial>()>;

    explicit Terminal(QWidget* window, PortFactory makePort = {});
    ~Terminal() override;

    // Empties and refills the five lists, every setting back at its default.
    void FillSettingCombos();
    // The ports 1..ComPort that are free now.
    void FillPortCombo();
    void OnBnClickedStart();
    void OnBnClickedStop();
    void OnBnClickedGo();
    void RefreshTexts();
    void CreateToolTips();

    bool IsListening() const { return m_listenJob.IsRunning(); }
    QComboBox* PortCombo() const { return m_portCombo; }
    QComboBox* BaudCombo() const { return m_baudCombo; }
    QComboBox* DataBitsCombo() const { return m_dataBitsCombo; }
    QComboBox* StopBitsCombo() const { return m_stopBitsCombo; }
    QComboBox* ParityCombo() const { return m_parityCombo; }
    QComboBox* CommandCombo() const { return m_commandCombo; }
    QPlainTextEdit* Output() const { return m_output; }
    ThemeButton* StartButton() const { return m_start; }
    ThemeButton* StopButton() const { return m_stop; }
    ThemeButton* GoButton() const { return m_go; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TerminalPageView;
    enum class State { Disconnected, Connected, Sending, Stopping };

    void BuildControls();
    void FillSettingLists();
    void Connect();
    void OnShowWindow(bool show);
    void ApplyState(State state);
    void RefuseStart(const char* logLine, TextId text);
    void FailStart(const char* logLine);
    void StartListener();
    void EndSession();
    void FinishStop();
    void OnListenerFailed(const Job& job);
    void ClosePagePort();
    void RunGoFromEnter();
    void AddToCommandList(const QString& command);
    // From the listener, on the GUI thread.
    void OnPiecesWaiting();
    void OnCommandWritten();
    void ShowNextStep();
    void OnGoWaitOver();

    PortFactory m_makePort;
    std::shared_ptr<CSerial> m_port;
    std::shared_ptr<TerminalPageView> m_view;
    std::shared_ptr<TerminalBacklog> m_backlog;
    std::shared_ptr<TerminalListener> m_listener;
    State m_state = State::Disconnected;
    bool m_piecesShown = false;
    bool m_commandPending = false;
    QTimer m_goWait;
    QTimer m_nextStep; // the output's next step
    std::vector<std::pair<QLabel*, TextId>> m_captions;
    QComboBox* m_portCombo = nullptr;
    QComboBox* m_baudCombo = nullptr;
    QComboBox* m_dataBitsCombo = nullptr;
    QComboBox* m_stopBitsCombo = nullptr;
    QComboBox* m_parityCombo = nullptr;
    QComboBox* m_commandCombo = nullptr;
    QPlainTextEdit* m_output = nullptr;
    ThemeButton* m_start = nullptr;
    ThemeButton* m_stop = nullptr;
    ThemeButton* m_go = nullptr;
    JobSlot m_listenJob{this};
};
