// The desktop program as main() runs it (its own event loop, real message boxes), driven like a
// user against a simulated instrument: it opens one window, starts one kind of job, then leaves
// by the notification-area Exit (chosen from the menu, or clicked on the icon's window and then
// in the menu), by closing the main window, or by the desktop's log-out. The exit test runs it as
// a child process and waits for the process to end.
//
//   velmora3_exit_probe <scene> <tray|tray-icon|close|session> <work folder> [yes|no|cancel]
//
// The last argument answers the unsaved-plans question (No unless given; cancel: Escape and the
// close button, then Yes) or the text editor's question (its Cancel button); every other box is
// answered Yes. The routes tray-icon and session need a
// desktop: VELMORA3_DESKTOP_STAND_IN names the stand-in program (on the X display of DISPLAY).
//
// Standard output: "job running" once the scene stands, "exit requested <monotonic ms> bound
// <ms>" when the user leaves (with the stop bound of the exit), "desktop: <line>" for what the
// desktop reports, "still running: <plans>" when the program stays after the answer (and then
// the probe ends it), "event loop ended" when exec() has returned, then "image records <n>": the
// firmware records the instrument received, and "image lines after the exit <n>": the image lines
// that reached it after the user left. "jobs reported <monotonic ms>" says when every job had
// reported its stop. A scene that cannot be set up ends with status 3 and says which step did
// not come.
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/ReminderStore.h"
#include "core/Settings.h"
#include "plans/ChannelEdit.h"
#include "plans/PlanStore.h"
#include "support/DemoFirmware.h"
#include "support/DemoUpdateServer.h"
#include "support/FirmwareImages.h"
#include "support/InstrumentSimulator.h"
#include "support/MailTestSetup.h"
#include "support/ScriptedSmtpPeer.h"
#include "support/SimImageRecords.h"
#include "ui/advanced/ChannelPlanEditorPage.h"
#include "ui/advanced/Ctab.h"
#include "ui/editors/TextEditor.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/SendEmail.h"
#include "ui/main/Velmora30Dlg.h"
#include "ui/main/WindowDirectory.h"
#include "ui/measure/Monitor.h"
#include "ui/reports/DataLoggerDlg.h"
#include "ui/resources/Resource_Update.h"
#include "ui/update/AutomaticUpdate.h"
#include "ui/update/ProfileUpdate.h"
#include "ui/widgets/GuiPrompts.h"
#include "ui/widgets/JobRunner.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

long long MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The user's file choice of the PRO-file window; boxes are real.
class ProbePrompts : public CGuiPrompts {
public:
    using CGuiPrompts::CGuiPrompts;
    std::string chosenFile;

protected:
    std::vector<std::string> ChoosePaths(ChoiceKind, const FileChoice&) override {
        return {chosenFile};
    }
};

QMessageBox* OpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// Answers every message box the way a user who wants out does: Yes where it is offered, and No
// to the unsaved-plans question unless the run was told otherwise. A question the scene holds is
// never answered: the exit must end the process with it open.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::string plansAnswer) : m_plansAnswer(std::move(plansAnswer)) {}
    void Hold(QString question) { m_held = std::move(question); }
    void HoldEvery() { m_holdEvery = true; }
    int PlansQuestionsAnswered() const { return m_plansQuestions; }
    bool KeepsPlans() const { return m_plansAnswer != "no"; }
    void AnswerPlansQuestionWith(std::string answer) { m_plansAnswer = std::move(answer); }

    void Answer() {
        QMessageBox* box = OpenBox();
        if (!box || m_holdEvery || (!m_held.isEmpty() && box->text() == m_held))
            return;
        Say("box: " + box->text().toStdString());
        if (box->text().toStdString() == LanguageText(TextId::KeepUnsavedPlansQuestion)) {
            ++m_plansQuestions;
            AnswerPlansQuestion(*box);
            return;
        }
        if (box->text().toStdString() == LanguageText(TextId::SaveChangesQuestion)) {
            ++m_plansQuestions;
            AnswerEditorQuestion(*box);
            return;
        }
        QAbstractButton* button = box->button(QMessageBox::Yes);
        if (!button)
            button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            button->click();
    }

private:
    // Cancel: Escape and the window's close button, which must leave the question open; the
    // plans are then kept with Yes.
    void AnswerPlansQuestion(QMessageBox& box) const {
        if (m_plansAnswer == "cancel") {
            QTest::keyClick(&box, Qt::Key_Escape);
            box.close();
            Say(box.isVisible() ? "question still open" : "question closed without an answer");
        }
        if (QAbstractButton* button =
                box.button(m_plansAnswer == "no" ? QMessageBox::No : QMessageBox::Yes))
            button->click();
    }

    void AnswerEditorQuestion(QMessageBox& box) const {
        const QMessageBox::StandardButton answer = m_plansAnswer == "yes"  ? QMessageBox::Yes
                                                   : m_plansAnswer == "no" ? QMessageBox::No
                                                                           : QMessageBox::Cancel;
        if (QAbstractButton* button = box.button(answer))
            button->click();
    }

    QString m_held;
    bool m_holdEvery = false;
    std::string m_plansAnswer;
    int m_plansQuestions = 0;
};

// The desktop stand-in: a notification area and a session manager, in a process of its own.
class Desktop {
public:
    // Starts it; false when it is not there or does not come up.
    bool Start(const char* program) {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(input[1]);
            ::close(output[0]);
            ::execl(program, program, static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
        const std::string first = ReadLine();
        const std::string key = "SESSION_MANAGER=";
        if (first.rfind(key, 0) != 0) {
            Say("desktop: " + first);
            return false;
        }
        ::setenv("SESSION_MANAGER", first.substr(key.size()).c_str(), 1);
        return true;
    }

    // Reports what the desktop says, from the event loop.
    void Watch(QObject* owner) {
        m_notifier = new QSocketNotifier(m_output, QSocketNotifier::Read, owner);
        QObject::connect(m_notifier, &QSocketNotifier::activated, owner, [this] {
            const std::string line = ReadLine();
            Say("desktop: " + line);
            m_said.push_back(line);
            if (line.empty())
                m_notifier->setEnabled(false);
        });
    }

    void LogOut() const {
        const char line[] = "log out\n";
        if (::write(m_input, line, sizeof line - 1) < 0)
            Say("the desktop cannot be told to log out");
    }

    bool Said(const std::string& line) const {
        return std::find(m_said.begin(), m_said.end(), line) != m_said.end();
    }

private:
    std::string ReadLine() const {
        std::string line;
        char c = 0;
        while (::read(m_output, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<std::string> m_said;
};

// Steps that each wait for their condition, then act; one after the other on the event loop.
class Steps : public QObject {
public:
    struct Step {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void Add(std::string name, std::function<bool()> ready, std::function<void()> act = {}) {
        m_steps.push_back({std::move(name), std::move(ready), std::move(act)});
    }
    // A step that comes before all that are still to come (from a step's action).
    void AddNext(std::string name, std::function<bool()> ready, std::function<void()> act = {}) {
        m_steps.insert(m_steps.begin() + static_cast<std::ptrdiff_t>(m_next),
                       {std::move(name), std::move(ready), std::move(act)});
    }
    void Start() {
        connect(&m_timer, &QTimer::timeout, this, [this] { Advance(); });
        m_timer.start(10);
        m_stepStart = MonotonicMs();
    }

private:
    static constexpr long long kStepBoundMs = 30000;

    void Advance() {
        if (m_next >= m_steps.size()) {
            m_timer.stop();
            return;
        }
        Step& step = m_steps[m_next];
        if (!step.ready()) {
            if (MonotonicMs() - m_stepStart > kStepBoundMs) {
                Say("step never came: " + step.name);
                std::exit(3);
            }
            return;
        }
        ++m_next;
        m_stepStart = MonotonicMs();
        // The action may add steps, which moves the list.
        if (const std::function<void()> act = step.act)
            act();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    long long m_stepStart = 0;
};

class Probe {
public:
    Probe(CVelmora30Dlg& window, ProbePrompts& prompts, BoxAnswerer& answerer,
          InstrumentSimulator& instrument, Desktop* desktop, fs::path work)
        : m_window(window), m_prompts(prompts), m_answerer(answerer), m_sim(instrument),
          m_desktop(desktop), m_work(std::move(work)) {}

    size_t ImageLinesAfterExit() const {
        const std::vector<std::string> lines = m_sim.ReceivedLines();
        return static_cast<size_t>(std::count_if(
            lines.begin() + static_cast<std::ptrdiff_t>(std::min(m_linesAtExit, lines.size())),
            lines.end(), [](const std::string& line) {
                return CheckImageLine(line).kind != ImageLineKind::NotARecord;
            }));
    }

    bool Build(const std::string& scene, const std::string& route) {
        const std::map<std::string, std::function<void()>> scenes = {
            {"main", [] {}},
            {"advanced", [this] { OpenAdvanced(); }},
            {"monitor", [this] { RunMonitor(); }},
            {"terminal", [this] { ConnectTerminal(); }},
            {"plan-send", [this] { SendPlan(); }},
            {"resource", [this] { OpenWindow("Resource"); }},
            {"resource-receive", [this] { ReceiveResource(); }},
            {"automatic", [this] { OpenWindow("Automatic"); }},
            {"automatic-question", [this] { HoldAbortQuestion(); }},
            {"manual", [this] { OpenWindow("Manual"); }},
            {"boot", [this] { OpenWindow("Boot"); }},
            {"profile-run", [this] { RunProfile(); }},
            {"email", [this] { SendEmail(); }},
            {"datalogger-receive", [this] { ReceiveDatalogger(); }},
            {"unsaved-plans", [this] { EditPlans(); }},
            {"editor-text", [this] { TypeInTextEditor(); }},
            {"failure-box", [this] { ShowFailureBox(); }},
            {"detection", [this] { DetectOnSilentLine(); }},
        };
        const std::vector<std::string> routes = {"tray", "tray-icon", "close", "session"};
        const auto found = scenes.find(scene);
        if (found == scenes.end() || std::find(routes.begin(), routes.end(), route) == routes.end())
            return false;
        if ((route == "tray-icon" || route == "session") && !m_desktop)
            return false;
        m_steps.Add("start-up scan", [this] {
            return !m_window.IsScanning() && m_window.PortCombo()->count() >= 2;
        });
        m_steps.Add(
            "detection", [this] { return !m_window.IsDetecting(); }, [this] { Detect(); });
        m_steps.Add("instrument detected", [this] {
            return !m_window.IsDetecting() && !g_pEquipmentInfo->Identity().name.empty();
        });
        found->second();
        m_steps.Add(
            "scene stands", [] { return true; }, [this, route] { Leave(route); });
        if (scene == "unsaved-plans")
            StayOrLeave(route, [this] { return PlansState(); });
        if (scene == "editor-text")
            StayOrLeave(route, [this] { return EditorState(); });
        m_steps.Start();
        return true;
    }

private:
    void Detect() {
        m_window.PortCombo()->setCurrentIndex(1);
        m_window.OnDetect();
    }

    void Leave(const std::string& route) {
        m_linesAtExit = m_sim.ReceivedLines().size();
        Say("job running");
        Say("exit requested " + std::to_string(MonotonicMs()) + " bound " +
            std::to_string(StopWaitBound().count()));
        SayWhenJobsReported();
        if (route == "close") {
            m_window.close();
        } else if (route == "session") {
            m_desktop->LogOut();
        } else if (route == "tray-icon") {
            ClickTrayIcon();
        } else {
            TrayExit()->trigger();
        }
    }

    // "jobs reported <monotonic ms>" once every job asked to stop has reported: the stop itself,
    // without the splash and the end of the process.
    void SayWhenJobsReported() {
        auto* watch = new QTimer(&m_window);
        QObject::connect(watch, &QTimer::timeout, watch, [watch] {
            if (JobRunner::Instance().RunningCount() != 0)
                return;
            Say("jobs reported " + std::to_string(MonotonicMs()));
            watch->stop();
        });
        watch->start(1);
    }

    // The instrument falls silent and the user detects again: the detection waits on the line.
    void DetectOnSilentLine() {
        m_steps.Add(
            "detect on a silent line", [] { return true; },
            [this] {
                m_sim.SetStalled(true);
                m_linesAtHold = m_sim.ReceivedLines().size();
                m_window.OnDetect();
            });
        m_steps.Add("detection waits on the instrument", [this] {
            return m_window.IsDetecting() && m_sim.ReceivedLines().size() > m_linesAtHold;
        });
    }

    QAction* TrayExit() const {
        for (QMenu* menu : m_window.findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                if (action->text() == UiText(TextId::Exit))
                    return action;
        Say("no Exit in the notification-area menu");
        std::exit(4);
    }

    // As the user's mouse does: the icon's own window gets the right click and opens the menu,
    // whose Exit is then clicked.
    void ClickTrayIcon() {
        QWidget* icon = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "QSystemTrayIconSys")
                icon = top;
        if (!icon || !icon->windowHandle()) {
            Say("the notification-area icon has no window");
            std::exit(4);
        }
        QTest::mouseClick(icon->windowHandle(), Qt::RightButton, {}, QPoint(5, 5));
        m_steps.AddNext(
            "notification-area menu open", [this] { return OpenTrayMenu() != nullptr; },
            [this] {
                QMenu* menu = OpenTrayMenu();
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                                  menu->actionGeometry(TrayExit()).center());
            });
    }

    QMenu* OpenTrayMenu() const {
        for (QObject* owner : TrayExit()->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner); menu && menu->isVisible())
                return menu;
        return nullptr;
    }

    // Plans with a channel that were never saved.
    void EditPlans() {
        ShowTab(Ctab::PlanEditorPage);
        m_steps.Add(
            "new plan", [] { return true; }, [this] { Find<ThemeButton>("NewPlan")->click(); });
        m_steps.Add(
            "new channel", [this] { return Plans().PlanCount() == 1; },
            [this] { Find<ThemeButton>("NewChannel")->click(); });
        m_steps.Add("plans edited",
                    [this] { return Plans().Record(0).ChannelCount() == 1 && g_bPlanModified; });
    }

    const PlanStore& Plans() const { return Advanced().PlanEditor()->Store(); }

    // After an answer that keeps the user's work the program stays as it was, in the window the
    // user was in (a save asked for done); the same road out then asks again where something is
    // still unsaved, and No leaves.
    void StayOrLeave(const std::string& route, std::function<std::string()> state) {
        m_steps.Add(
            "question answered",
            [this, route] {
                return m_answerer.PlansQuestionsAnswered() == 1 && !OpenBox() && !IsSaving() &&
                       (route != "session" || m_desktop->Said("shutdown cancelled") ||
                        m_desktop->Said("die sent"));
            },
            [this, route, state] {
                if (!m_answerer.KeepsPlans())
                    return;
                Say("still running: " + state());
                m_answerer.AnswerPlansQuestionWith("no");
                Leave(route);
            });
    }

    std::string PlansState() const {
        const bool working = Advanced().isVisible() && Advanced().isEnabled();
        return std::string(working ? "window in use" : "window gone") + ", plans " +
               std::to_string(Plans().PlanCount()) + ", channels " +
               std::to_string(Plans().Record(0).ChannelCount()) + ", modified " +
               (g_bPlanModified ? "1" : "0");
    }

    // The text as the user typed it, lines joined by "|".
    std::string EditorState() const {
        CTextEditor* editor = Editor();
        if (!editor || !editor->isVisible())
            return "editor gone";
        return "editor shows " + editor->Editor()->toPlainText().replace('\n', '|').toStdString() +
               ", modified " + (editor->IsModified() ? "1" : "0");
    }

    static CTextEditor* Editor() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<CTextEditor*>(top))
                return editor;
        return nullptr;
    }

    static bool IsSaving() {
        CTextEditor* editor = Editor();
        return editor && editor->IsSaving();
    }

    // Text typed into the Text Editor of the Tools menu, never saved; a save goes to typed.txt.
    void TypeInTextEditor() {
        OpenAdvanced();
        m_prompts.chosenFile = (m_work / "typed.txt").string();
        m_steps.Add(
            "Text Editor", [] { return true; },
            [this] {
                // From a call of its own: the steps go on inside the editor's event loop.
                QTimer::singleShot(0, &m_window, [this] {
                    Advanced().findChild<QAction*>("AdvTextEditor")->trigger();
                });
            });
        m_steps.Add(
            "Text Editor shown", [] { return Editor() && Editor()->isVisible(); },
            [] {
                QTest::keyClicks(Editor()->Editor(), "Mast 3");
                QTest::keyClick(Editor()->Editor(), Qt::Key_Return);
                QTest::keyClicks(Editor()->Editor(), "South");
            });
        m_steps.Add("text typed", [] { return Editor()->IsModified(); });
    }

    // A job's failure box waits for its OK: the log e-mail finds no mail server.
    void ShowFailureBox() {
        m_steps.Add(
            "e-mail command", [] { return true; },
            [this] {
                SetClientSetting("127.0.0.1:" + std::to_string(ClosedLoopbackPort()), "MailServer");
                m_answerer.HoldEvery();
                QTimer::singleShot(0, &m_window, [this] { m_window.OnEmailLog(); });
            });
        AnswerMailDialogs();
        m_steps.Add("failure box open", [] { return OpenBox() != nullptr; });
    }

    void OpenWindow(const char* name) {
        m_steps.Add(
            std::string("open ") + name, [] { return true; },
            [this, name] { HandOverTo(&m_window, name); });
        m_steps.Add(std::string(name) + " shown", [name] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    return true;
            return false;
        });
    }

    BrantixGui& Advanced() const { return *m_window.Brantix(); }

    void OpenAdvanced() {
        m_steps.Add(
            "open Advanced utilities", [] { return true; },
            [this] { m_window.OnAdvancedUtilities(); });
        m_steps.Add("Advanced utilities shown", [this] { return Advanced().isVisible(); });
    }

    void ShowTab(Ctab::Page page) {
        OpenAdvanced();
        m_steps.Add(
            "tab", [] { return true; }, [this, page] { Advanced().Tabs()->setCurrentIndex(page); });
    }

    template <class T> T* Find(const char* name) const { return Advanced().findChild<T*>(name); }

    void RunMonitor() {
        ShowTab(Ctab::MonitorPage);
        m_steps.Add(
            "monitor start", [] { return true; },
            [this] {
                Find<QLineEdit>("MonitorFrequency")->setText("474.25");
                Find<ThemeButton>("MonitorStart")->click();
            });
        m_steps.Add("monitor panel", [this] {
            auto* page = static_cast<Monitor*>(Advanced().Tabs()->PageAt(Ctab::MonitorPage));
            return g_bMonitorRunning && page->Panel() != nullptr;
        });
    }

    void ConnectTerminal() {
        ShowTab(Ctab::TerminalPage);
        m_steps.Add("terminal port listed", [this] {
            return Find<QComboBox>("TerminalPort")
                       ->findText(QString::fromStdString(m_sim.SlavePath())) >= 0;
        });
        m_steps.Add(
            "terminal start", [] { return true; },
            [this] {
                auto* ports = Find<QComboBox>("TerminalPort");
                ports->setCurrentIndex(ports->findText(QString::fromStdString(m_sim.SlavePath())));
                Find<ThemeButton>("TerminalStart")->click();
            });
        m_steps.Add("terminal connected", [] { return g_bTerminalConnected.load(); });
    }

    // The instrument never acknowledges the plan's announcement: the send waits on the link.
    void SendPlan() {
        ShowTab(Ctab::PlanEditorPage);
        m_steps.Add(
            "plan send", [] { return true; },
            [this] {
                ChannelPlanEditorPage& page = *Advanced().PlanEditor();
                PlanStore& store = page.Store();
                const int row = store.NewPlan();
                store.Record(row).m_strBand = "TER";
                store.SetProtection(row, "MOD");
                PlanChannel channel;
                channel.video = "474000";
                channel.centre = MhzText(476750);
                channel.label = ChannelLabel("CH0", 474000);
                store.AddChannel(row, 0, channel);
                page.AddPlanToList(row, (m_work / "SLOW.CAN").string());
                page.UpdateTransferButtons();
                m_sim.SetNoXoff(true);
                page.findChild<QAbstractButton*>("SendOnePlan")->click();
            });
        m_steps.Add("plan announced", [this] { return Received("*FL"); });
    }

    // The instrument stops in the middle of the file's frame.
    void ReceiveResource() {
        m_sim.AddInstrumentFile("0A", "LOG1", std::string(5000, 'x'));
        m_sim.SetStallFrameAfter(200);
        OpenWindow("Resource");
        m_steps.Add(
            "equipment listing", [this] { return !ResourceWindow().IsBusy(); },
            [this] { OpenEquipmentFolder("Equipment"); });
        m_steps.Add(
            "datalogger listing", [this] { return !ResourceWindow().IsBusy(); },
            [this] { OpenEquipmentFolder("Datalogger"); });
        m_steps.Add(
            "file listed", [this] { return !ResourceWindow().IsBusy() && SelectLog(); },
            [this] { ResourceWindow().OnEquipmentToPc(); });
        m_steps.Add("file asked for", [this] { return Received("*?FL0ALOG1"); });
    }

    // The datalogger page asks for a file whose frame stops half-way.
    void ReceiveDatalogger() {
        m_sim.AddInstrumentFile("0A", "LOG1", std::string(5000, 'x'));
        m_sim.SetStallFrameAfter(200);
        ShowTab(Ctab::DataloggerPage);
        m_steps.Add(
            "datalogger listing", [] { return true; },
            [this] {
                DataloggerPage().OnNmDblclkInstrumentList(
                    DataloggerPage().InstrumentList()->item(0));
            });
        m_steps.Add(
            "datalogger file listed",
            [this] {
                return !DataloggerPage().IsTransferring() &&
                       SelectOnly(DataloggerPage().InstrumentList(), "LOG1");
            },
            [this] { DataloggerPage().OnBnClickedSendToPc(); });
        m_steps.Add("datalogger file asked for", [this] { return Received("*?FL0ALOG1"); });
    }

    CDataLoggerDlg& DataloggerPage() const {
        return *static_cast<CDataLoggerDlg*>(Advanced().Tabs()->PageAt(Ctab::DataloggerPage));
    }

    static bool SelectOnly(QListWidget* pane, const char* name) {
        const auto found = pane->findItems(name, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        pane->clearSelection();
        found.front()->setSelected(true);
        return true;
    }

    Resource_Update& ResourceWindow() const { return *m_window.ResourceWindow(); }

    void OpenEquipmentFolder(const char* name) {
        QListWidget* pane = ResourceWindow().PaneList(ResourcePane::Equipment);
        const auto found = pane->findItems(name, Qt::MatchExactly);
        if (!found.isEmpty())
            emit pane->itemDoubleClicked(found.front());
    }

    bool SelectLog() {
        return SelectOnly(ResourceWindow().PaneList(ResourcePane::Equipment), "LOG1");
    }

    // A long image; once its first record is on the wire the instrument stops answering.
    void RunProfile() {
        const fs::path folder = fs::path(g_strUserFolder) / "Firmware/VARDEX-II";
        fs::create_directories(folder);
        std::ofstream(folder / "run.pro", std::ios::binary) << "SENDHEX IMAGE.HEX *UF\r\n";
        std::ofstream(folder / "image.hex", std::ios::binary) << BuildIntelHexImage(2000);
        m_prompts.chosenFile = (folder / "run.pro").string();
        m_steps.Add(
            "open PRO file window", [] { return true; }, [this] { m_window.OnRunProFile(); });
        m_steps.Add(
            "PRO file window shown", [this] { return m_window.ProfileWindow()->isVisible(); },
            [this] { m_window.ProfileWindow()->BrowseButton()->click(); });
        m_steps.Add(
            "update", [] { return true; },
            [this] { m_window.ProfileWindow()->UpdateButton()->click(); });
        m_steps.Add(
            "image on the wire", [this] { return !m_sim.ImageRecords().empty(); },
            [this] {
                m_sim.SetNoXoff(true);
                m_linesAtHold = m_sim.ReceivedLines().size();
            });
        // The line sent into the silence has come: the sender waits for its XOFF now.
        m_steps.Add("image send held",
                    [this] { return m_sim.ReceivedLines().size() > m_linesAtHold; });
    }

    // Cancel while the firmware archive comes slowly from the update server, and the question
    // whether to abort the download left open: the download ends meanwhile, and the job waits
    // for the answer before it unpacks anything.
    void HoldAbortQuestion() {
        m_updateServer = std::make_unique<DemoUpdateServer>(
            m_work / "server", DemoServerOptions{.chunkBytes = 64, .pauseMs = 100});
        ::setenv("VELMORA3_SERVER", m_updateServer->BaseUrl().c_str(), 1);
        // Reminded already: the detection asks nothing.
        fs::create_directories(fs::path(g_strUserFolder) / "Reminder");
        std::ofstream(fs::path(g_strUserFolder) / "Reminder/2003417.txt")
            << FormatReminderText("2003417", "3.10", "TV-VARDEX-II", {1, 1, 2099});
        const QString question =
            QString::fromStdString(LanguageText(TextId::AbortDownloadQuestion));
        const fs::path archive =
            fs::path(g_strUserFolder) / "Firmware/VARDEX-II" / DemoArchiveName(VardexIIProfile());
        m_steps.Add(
            "firmware check", [] { return true; }, [this] { m_window.OnAutomaticUpdate(); });
        m_steps.Add(
            "Automatic shown", [this] { return Automatic().isVisible(); },
            [this] { Automatic().UpdateButton()->click(); });
        m_steps.Add(
            "download under way", [this] { return Automatic().IsDownloadBlinking(); },
            [this, question] {
                m_answerer.Hold(question);
                // From a call of its own: the steps go on inside the question's event loop.
                QTimer::singleShot(0, &m_window, [this] { Automatic().ExitButton()->click(); });
            });
        m_steps.Add("abort question open",
                    [question] { return OpenBox() && OpenBox()->text() == question; });
        m_steps.Add("download ended with the question open", [archive, question] {
            return fs::exists(archive) && OpenBox() && OpenBox()->text() == question;
        });
    }

    AutomaticUpdate& Automatic() const { return *m_window.AutomaticWindow(); }

    // The mail server's greeting comes a byte at a time, for far longer than the test runs.
    void SendEmail() {
        fs::create_directories(m_work / "mail");
        m_mailTrust = std::make_unique<ScopedTrustStore>((m_work / "mail").string());
        m_mailServer = std::make_unique<ScriptedSmtpPeer>(m_mailTrust->Certificates());
        PeerReply drip;
        drip.pieces.assign(100000, "2");
        drip.gap = std::chrono::milliseconds(200);
        m_mailServer->SetReply(SmtpStep::Greeting, drip);
        m_steps.Add(
            "e-mail command", [] { return true; },
            [this] {
                SetClientSetting(m_mailServer->Address(), "MailServer");
                // From a call of its own: the steps go on inside the dialogs' event loops.
                QTimer::singleShot(0, &m_window, [this] { m_window.OnEmailLog(); });
            });
        AnswerMailDialogs();
        m_steps.Add("sending", [this] { return m_window.IsSendingEmail(); });
    }

    void AnswerMailDialogs() {
        m_steps.Add(
            "description", [] { return ModalIs<Send_Email>(); },
            [] {
                auto* dialog = qobject_cast<Send_Email*>(QApplication::activeModalWidget());
                dialog->findChild<QLineEdit*>("EmailAddress")->setText("me@example.org");
                dialog->findChild<QPlainTextEdit*>("Description")->setPlainText("It froze.");
                dialog->OnOk();
            });
        m_steps.Add(
            "account", [] { return ModalIs<CMailAccountDlg>(); },
            [] {
                auto* dialog = qobject_cast<CMailAccountDlg*>(QApplication::activeModalWidget());
                dialog->findChild<QLineEdit*>("MailUser")->setText("technician");
                dialog->findChild<QLineEdit*>("MailPassword")->setText("pa55-word");
                dialog->OnOk();
            });
    }

    template <class Dialog> static bool ModalIs() {
        return qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr;
    }

    bool Received(const std::string& start) const {
        for (const std::string& line : m_sim.ReceivedLines())
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }

    CVelmora30Dlg& m_window;
    ProbePrompts& m_prompts;
    BoxAnswerer& m_answerer;
    InstrumentSimulator& m_sim;
    Desktop* m_desktop;
    fs::path m_work;
    size_t m_linesAtHold = 0; // the instrument's lines when it stopped answering the image
    size_t m_linesAtExit = 0; // its lines when the user left
    std::unique_ptr<DemoUpdateServer> m_updateServer;
    std::unique_ptr<ScopedTrustStore> m_mailTrust;
    std::unique_ptr<ScriptedSmtpPeer> m_mailServer;
    Steps m_steps;
};

// A data folder of its own, the program files of the source tree, the simulator as the one port.
void PrepareFolders(const fs::path& work, const InstrumentSimulator& instrument) {
    const fs::path program = work / "program";
    fs::create_directories(program);
    fs::copy(fs::path(VELMORA3_SOURCE_DIR) / "data/program", program,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ::setenv("VELMORA3_DATA", (work / "data").c_str(), 1);
    ::setenv("VELMORA3_TEMPLATE", VELMORA3_SOURCE_DIR "/data/template", 1);
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    ::setenv("VELMORA3_PORTS", instrument.SlavePath().c_str(), 1);
    // No update server unless the scene serves one: nothing leaves the machine.
    ::setenv("VELMORA3_SERVER",
             ("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort())).c_str(), 1);
    g_strProgramFolder = program.string();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("usage: velmora3_exit_probe <scene> <tray|tray-icon|close|session> "
                   "<work folder> [yes|no|cancel]\n",
                   stderr);
        return 2;
    }
    // Before the application: it joins the desktop's session as it starts.
    std::unique_ptr<Desktop> desktop;
    if (const char* standIn = std::getenv("VELMORA3_DESKTOP_STAND_IN")) {
        desktop = std::make_unique<Desktop>();
        if (!desktop->Start(standIn))
            return 6;
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    const fs::path work = argv[3];
    InstrumentSimulator instrument(VardexIIProfile());
    PrepareFolders(work, instrument);

    CVelmora30Dlg window(MainWindowOptions{.splashMs = 300, .endsEventLoop = true});
    ProbePrompts prompts(&window);
    BoxAnswerer answerer(argc == 5 ? argv[4] : "no");
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&answerer] { answerer.Answer(); });
    answering.start(20);
    if (!window.OnInitDialog())
        return 5;
    window.show();
    if (desktop)
        desktop->Watch(&window);
    Probe probe(window, prompts, answerer, instrument, desktop.get(), work);
    if (!probe.Build(argv[1], argv[2])) {
        std::fputs("unknown scene or route\n", stderr);
        return 2;
    }
    const int code = app.exec();
    Say("event loop ended");
    Say("image records " + std::to_string(instrument.ImageRecords().size()));
    Say("image lines after the exit " + std::to_string(probe.ImageLinesAfterExit()));
    return code;
}
