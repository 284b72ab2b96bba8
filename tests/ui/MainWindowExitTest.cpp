// The main window's jobs and its exit: detection, scan and firmware runs end through their stop
// request, the window waits for them without blocking its event loop, and nothing (no box, no
// new job, no log line) comes after the exit line.
#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "core/ReminderPrompt.h"
#include "link/LinkSession.h"
#include "resources/ResourceView.h"
#include "ui/DesktopFixture.h"
#include "ui/FirmwarePackage.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/reports/ObservationDlg.h"
#include "ui/resources/ResourceDialogs.h"
#include "ui/resources/Resource_Update.h"
#include "ui/widgets/GuiPrompts.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/JobRunner.h"
#include "update/PackageRunJob.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kExitLine = "<--------->EXITING VELMORA<-------->";
const std::string kScanLine = "Worker thread created to check for available ports";
const std::string kBootModeCheckLine = "Checking whether the equipment is in BOOT mode";

// The boxes the logic shows, each with whether the exit line was already in the day log then.
class ExitOrderPrompts : public IUserPrompts {
public:
    ExitOrderPrompts(IUserPrompts& answers, std::function<bool()> exitLogged)
        : m_answers(answers), m_exitLogged(std::move(exitLogged)) {
        SetPrompts(this);
    }
    ~ExitOrderPrompts() override { SetPrompts(&m_answers); }

    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                          BoxButtons buttons) override {
        {
            std::lock_guard lock(m_mutex);
            m_afterExit.push_back(m_exitLogged() ? text : std::string());
        }
        return m_answers.ShowMessage(text, caption, kind, buttons);
    }
    // The texts of the boxes that came after the exit line.
    std::vector<std::string> AfterExit() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const std::string& text : m_afterExit)
            if (!text.empty())
                texts.push_back(text);
        return texts;
    }

private:
    IUserPrompts& m_answers;
    std::function<bool()> m_exitLogged;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_afterExit;
};

// Waits for its stop, then takes `afterStop` more: a job whose last step cannot be cut.
class SlowToStopJob : public Job {
public:
    explicit SlowToStopJob(std::chrono::milliseconds afterStop) : m_afterStop(afterStop) {}
    std::string Description() const override { return "Slow to stop"; }
    void Run(JobContext&) override {
        while (SleepUnlessStopped(1s)) {
        }
        std::this_thread::sleep_for(m_afterStop);
    }

private:
    std::chrono::milliseconds m_afterStop;
};

// Never returns, whatever its stop says.
class StuckJob : public Job {
public:
    std::string Description() const override { return "Stuck job"; }
    void Run(JobContext&) override {
        for (;;)
            std::this_thread::sleep_for(10ms);
    }
};

// A question a job asks the user, with its answer as text.
using Question = std::function<std::string()>;

// Asks its question once it is let go, whatever its stop says: a job whose last look at its stop
// came just before the exit began.
class LateQuestionJob : public Job {
public:
    LateQuestionJob(std::shared_future<void> go, Question question)
        : m_go(std::move(go)), m_question(std::move(question)) {}
    std::string Description() const override { return "Late question"; }
    void Run(JobContext&) override {
        m_go.wait();
        const ScopedJobStop lookedBeforeTheExit{std::stop_token{}};
        m_answer = m_question();
    }
    const std::string& Answer() const { return m_answer; }

private:
    std::shared_future<void> m_go;
    Question m_question;
    std::string m_answer;
};

std::string AttributeName(FileAttribute attribute) {
    switch (attribute) {
    case FileAttribute::ReadOnly:
        return "read only";
    case FileAttribute::ReadWrite:
        return "read/write";
    case FileAttribute::None:
        break;
    }
    return "none";
}

std::string BoxAnswerName(BoxAnswer answer) {
    switch (answer) {
    case BoxAnswer::Yes:
        return "yes";
    case BoxAnswer::No:
        return "no";
    case BoxAnswer::Cancel:
        return "cancel";
    case BoxAnswer::Ok:
        break;
    }
    return "ok";
}

// Closes the first modal dialog that opens, whichever buttons it has: one left open would make
// the exit wait out its bound and end the test program as if it had passed.
class DialogCloser {
public:
    DialogCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(OpenModalWidget())) {
                m_timer.stop();
                m_closed = true;
                dialog->done(QDialog::Rejected);
            }
        });
        m_timer.start(10);
    }
    bool Closed() const { return m_closed; }

private:
    QTimer m_timer;
    bool m_closed = false;
};

double GuiThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool MenuEnabled(QMainWindow& window) {
    for (QAction* entry : window.menuBar()->actions())
        if (entry->isEnabled())
            return true;
    return false;
}

} // namespace

class MainWindowExit : public DesktopFixture {
protected:
    void TearDown() override {
        ExpectNoModalWidgetLeft();
        // Jobs that a failing test left running stop before their instruments go.
        JobRunner& runner = JobRunner::Instance();
        runner.ShutDown(nullptr, 0ms, {});
        EXPECT_TRUE(WaitUntil([&] { return runner.RunningCount() == 0; }));
        runner.Reopen();
        m_exitOrder.reset();
        DesktopFixture::TearDown();
    }

    // A child process runs this test again up to the exit, which a job that does not stop ends
    // with the given status; the child's data folder is returned.
    fs::path EndThroughAStuckJobInAChild(int status, const std::string& suffix) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The data folder is agreed through the environment.
        ::setenv("VELMORA3_EXIT_TEST_DATA", (m_root.string() + "-" + suffix).c_str(), 0);
        const fs::path childData = std::getenv("VELMORA3_EXIT_TEST_DATA");
        EXPECT_EXIT(
            {
                ::setenv("VELMORA3_DATA", childData.c_str(), 1);
                // The child ends without tearing down: the parent removes its folders.
                fs::create_directories(childData);
                std::ofstream(childData / "child-root") << m_root.string();
                m_windowOptions.stuckJobsExitStatus = status;
                StartWindow();
                JobRunner::Instance().Start(m_window.get(), std::make_unique<StuckJob>(), {});
                m_window->close();
                WaitUntil([] { return false; }, 20000);
            },
            ::testing::ExitedWithCode(status), "");
        ::unsetenv("VELMORA3_EXIT_TEST_DATA");
        std::string childRoot;
        std::getline(std::ifstream(childData / "child-root"), childRoot);
        if (!childRoot.empty())
            fs::remove_all(childRoot);
        return childData;
    }

    // The instrument found by the start-up scan, selected in the port list, then made silent.
    InstrumentSimulator& StartWithSilentInstrument() {
        InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
        StartWindow();
        EXPECT_EQ(PortListEntries().size(), 2u);
        m_window->PortCombo()->setCurrentIndex(1);
        instrument.SetNoXon(true);
        instrument.SetNoXoff(true);
        return instrument;
    }

    // The detection has reached the instrument, which does not answer.
    bool WaitUntilDetectionWaitsOnTheInstrument() {
        return WaitUntil([this] { return CountInLog(kBootModeCheckLine) > 0; });
    }

    void RecordBoxOrder() {
        m_exitOrder = std::make_unique<ExitOrderPrompts>(
            *m_prompts, [this] { return CountInLog(kExitLine) > 0; });
    }

    // Runs the event loop until the window has gone and every job has reported.
    bool WaitForTheEnd() {
        return WaitUntil(
            [this] { return !m_window->isVisible() && JobRunner::Instance().RunningCount() == 0; });
    }

    // Everything written after the last exit line, that line's own time stamp left out.
    std::string LogAfterExitLine() const {
        const std::string log = DayLog();
        const size_t at = log.rfind(kExitLine);
        if (at == std::string::npos)
            return "(no exit line)";
        const size_t entryEnd = log.find('\n', at);
        return entryEnd == std::string::npos ? std::string() : log.substr(entryEnd + 1);
    }

    std::unique_ptr<ExitOrderPrompts> m_exitOrder;
};

// Closing, then tray Exit while the close waits for the stopping detection (and the other way
// round) is one exit: no stop waits inside another and nothing is joined twice.
TEST_F(MainWindowExit, CloseAndTrayExitDuringAStoppingDetectionEndOnce) {
    const struct {
        const char* name;
        bool closeFirst;
    } orders[] = {{"close, then tray Exit", true}, {"tray Exit, then close", false}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        StartWithSilentInstrument();
        m_window->OnDetect();
        ASSERT_TRUE(m_window->IsDetecting());
        ASSERT_TRUE(WaitUntilDetectionWaitsOnTheInstrument());
        bool secondDone = false;
        QTimer::singleShot(0, m_window.get(), [&] {
            order.closeFirst ? m_window->OnTrayExit() : static_cast<void>(m_window->close());
            secondDone = true;
        });
        order.closeFirst ? static_cast<void>(m_window->close()) : m_window->OnTrayExit();
        EXPECT_FALSE(secondDone) << "the first exit ran a queued handler inside itself";
        ASSERT_TRUE(WaitForTheEnd());
        EXPECT_TRUE(secondDone);
        EXPECT_FALSE(m_window->IsDetecting());
        EXPECT_FALSE(m_window->IsScanning());
        EXPECT_EQ(CountInLog(kExitLine), order.closeFirst ? 1 : 0);
        EXPECT_TRUE(DrainEvents());
        EXPECT_EQ(JobRunner::Instance().RunningCount(), 0);
        m_window.reset();
        m_instruments.clear();
        fs::remove_all(m_data);
    }
}

// The close of a window whose job takes a second to stop: the window stays, disabled, and its
// event loop runs free (no spinning, no handler run inside the close); it goes, and the exit line
// is written, only once the job has reported.
TEST_F(MainWindowExit, TheCloseWaitsForAStoppingJobWithoutBusyWaiting) {
    StartWindow();
    bool reportedBeforeExitLine = false;
    ASSERT_TRUE(JobRunner::Instance().Start(
        m_window.get(), std::make_unique<SlowToStopJob>(1000ms),
        [&](SlowToStopJob&, JobOutcome) { reportedBeforeExitLine = CountInLog(kExitLine) == 0; }));
    bool inside = true, ranInside = false, ran = false;
    PostToGui(m_window.get(), [&] {
        ranInside = inside;
        ran = true;
    });
    EXPECT_FALSE(m_window->close());
    inside = false;
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isEnabled());
    EXPECT_EQ(CountInLog(kExitLine), 0);

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!m_window->isVisible())
            loop.quit();
    });
    poll.start(50);
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = GuiThreadCpuSeconds();
    loop.exec();
    const double cpu = GuiThreadCpuSeconds() - cpuStart;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    EXPECT_GE(wall, 0.9);
    EXPECT_LT(cpu, 0.1 * wall) << cpu << " s of CPU in a wait of " << wall << " s";
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ranInside);
    EXPECT_TRUE(reportedBeforeExitLine);
    EXPECT_EQ(CountInLog(kExitLine), 1);
    EXPECT_EQ(LogAfterExitLine(), "");
}

// A detection stopped by the close shows no box and starts no scan after the exit line, which
// stays the last line of the day log.
TEST_F(MainWindowExit, ClosingDuringADetectionIsFinal) {
    StartWithSilentInstrument();
    RecordBoxOrder();
    m_window->OnDetect();
    ASSERT_TRUE(WaitUntilDetectionWaitsOnTheInstrument());
    m_window->close();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_TRUE(DrainEvents());
    EXPECT_EQ(m_exitOrder->AfterExit(), std::vector<std::string>{});
    EXPECT_FALSE(m_window->IsScanning());
    EXPECT_EQ(JobRunner::Instance().RunningCount(), 0);
    EXPECT_EQ(CountInLog(kExitLine), 1);
    EXPECT_EQ(LogAfterExitLine(), "");
    EXPECT_EQ(LogAfterExitLine().find(kScanLine), std::string::npos);
}

// Closing during a firmware run asks (656); on Yes the run is stopped through its job, ends with
// 10 at a line boundary, and only then does the window close.
TEST_F(MainWindowExit, ClosingDuringAFirmwareRunWaitsForTheEngineToStopAtALine) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    StartWindow();
    EquipmentIdentity identity;
    identity.name = "TV-VARDEX-II";
    identity.port = instrument.SlavePath();
    identity.baudRate = 115200;
    identity.commandType = instrument.Profile().commandType;
    identity.familyId = 20;
    identity.modelId = 0x1A;
    g_pEquipmentInfo->SetIdentity(identity);
    ASSERT_EQ(LinkSession::Instance().OpenAtRecord(), 0);
    const std::string image = IntelHexImage(20000);
    WriteImagePackage(m_program, m_root / "package", "TV-VARDEX-II", "1A", image);
    g_strActionWord.Set("ManualUpdate");

    int result = -1;
    bool reportedBeforeExitLine = false;
    ASSERT_TRUE(JobRunner::Instance().Start(
        m_window.get(), PackageRunJob::ForPackage((m_root / "package").string() + "/"),
        [&](PackageRunJob& run, JobOutcome outcome) {
            EXPECT_EQ(outcome, JobOutcome::Completed);
            result = run.Result();
            reportedBeforeExitLine = CountInLog(kExitLine) == 0;
        }));
    ASSERT_TRUE(WaitUntil([&] { return instrument.ImageRecords().size() >= 20; }));
    ASSERT_TRUE(g_bTransferRunning);

    m_prompts->QueueAnswer(BoxAnswer::Yes);
    m_window->close();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId{656})});
    ASSERT_TRUE(WaitForTheEnd());

    EXPECT_EQ(result, 10);
    EXPECT_TRUE(reportedBeforeExitLine);
    EXPECT_FALSE(g_bTransferRunning);
    const std::vector<std::string> accepted = instrument.ImageRecords();
    const std::vector<std::string> records = ImageRecordLines(image);
    ASSERT_LT(accepted.size(), records.size()) << "the run was not stopped";
    EXPECT_EQ(accepted,
              std::vector<std::string>(records.begin(), records.begin() + std::ssize(accepted)));
    size_t imageLines = 0;
    for (const std::string& line : instrument.ReceivedLines())
        imageLines += line.starts_with("*UF") ? 1 : 0;
    EXPECT_EQ(imageLines, accepted.size()) << "a line the instrument did not take as a record";
    EXPECT_EQ(CountInLog(kExitLine), 1);
    EXPECT_EQ(LogAfterExitLine(), "");
}

// A detection that ends in a rescan (no answer at the port) re-enables its controls before the
// scan starts, so the scan keeps Detect, the menu and the port list disabled, and no detection
// starts while it runs.
TEST_F(MainWindowExit, TheRescanAfterADetectionKeepsDetectDisabledUntilItEnds) {
    StartWithSilentInstrument();
    m_window->OnDetect();
    ASSERT_TRUE(WaitUntil([this] { return !m_window->IsDetecting(); }));
    ASSERT_TRUE(m_window->IsScanning());
    ASSERT_TRUE(WaitUntil([this] { return !Child("Detect")->isEnabled(); }));
    EXPECT_TRUE(DrainEvents());
    ASSERT_TRUE(m_window->IsScanning()) << "the scan of a silent port ended too soon to look";
    EXPECT_FALSE(Child("Detect")->isEnabled());
    EXPECT_FALSE(m_window->PortCombo()->isEnabled());
    EXPECT_FALSE(MenuEnabled(*m_window));

    const int detections = CountInLog(kBootModeCheckLine);
    m_window->OnDetect();
    EXPECT_FALSE(m_window->IsDetecting());
    WaitForScan();
    EXPECT_EQ(CountInLog(kBootModeCheckLine), detections);
    EXPECT_TRUE(Child("Detect")->isEnabled());
    EXPECT_TRUE(m_window->PortCombo()->isEnabled());
    EXPECT_TRUE(MenuEnabled(*m_window));
    EXPECT_EQ(CountInLog(kScanLine), 2);
}

// The automatic-update check is a job: the menu is greyed while it runs on its own thread, and
// the close stops it through the stop token it is given.
TEST_F(MainWindowExit, TheAutomaticUpdateCheckRunsAsAJobThatTheCloseStops) {
    AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->OnDetect();
    WaitForDetection();
    ASSERT_NE(m_window->PortCombo()->currentText(), "Auto");
    std::atomic<bool> started{false}, onGuiThread{true}, sawStop{false};
    m_window->SetAutoUpdateCheck([&](std::stop_token stop) {
        onGuiThread = IsGuiThread();
        started = true;
        while (!stop.stop_requested())
            std::this_thread::sleep_for(1ms);
        sawStop = true;
    });
    m_window->OnAutomaticUpdate();
    ASSERT_TRUE(WaitUntil([&] { return started && !MenuEnabled(*m_window); }));
    EXPECT_FALSE(onGuiThread);
    EXPECT_EQ(CountInLog("Automatic Update window invoked from main window"), 1);
    m_window->close();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(LogAfterExitLine(), "");
}

// The reminder dialog asked for by a job after the exit began does not open (nobody would answer
// it, and the exit would wait for it): the job goes on at once and the exit ends.
TEST_F(MainWindowExit, AReminderAskedAfterTheExitBeganOpensNoDialog) {
    StartWindow();
    std::promise<void> go;
    // The detection's reminder check, whose server answered just before the exit began.
    const Question reminder = [] {
        ReminderPrompt()->ShowForEquipment("TV-VARDEX-II", "2003417", "3.10");
        return std::string();
    };
    ASSERT_TRUE(JobRunner::Instance().Start(
        m_window.get(), std::make_unique<LateQuestionJob>(go.get_future().share(), reminder), {}));
    EXPECT_FALSE(m_window->close());
    go.set_value();
    const ModalAnswerer watcher(QMessageBox::Cancel);
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_FALSE(watcher.Answered()) << "a dialog opened after the exit began";
    EXPECT_EQ(CountInLog(kExitLine), 1);
    EXPECT_EQ(LogAfterExitLine(), "");
}

// The other questions a job may ask just after the exit began open no dialog either: each is
// answered with what loses nothing (no attribute, so no plan is sent; no observation; No to
// overwriting; no file), the job goes on at once and the exit ends without waiting out its bound.
TEST_F(MainWindowExit, AQuestionAskedAfterTheExitBeganOpensNoDialog) {
    const struct {
        const char* road;
        // Made on the GUI thread; the question it gives runs on the job's.
        std::function<Question(CVelmora30Dlg&)> make;
        std::string declined;
    } questions[] = {
        {"file attribute of a plan sent to the instrument",
         [](CVelmora30Dlg& window) -> Question {
             IResourceView& view = window.ResourceWindow()->JobView();
             return [&view] { return AttributeName(view.ChooseFileAttribute()); };
         },
         "none"},
        {"observation of a regulatory report",
         [](CVelmora30Dlg& window) -> Question {
             auto source = std::make_shared<ObservationDialogSource>(&window);
             return [source] { return source->AskObservation("4.2 Levels").value_or("none"); };
         },
         "none"},
        {"overwrite question of a file received from the instrument",
         [](CVelmora30Dlg&) -> Question {
             return [] {
                 return BoxAnswerName(Prompts().ShowMessage("P1.can exists. Overwrite it?",
                                                            "Information", BoxKind::Question,
                                                            BoxButtons::YesNo));
             };
         },
         "no"},
        {"choice of the file a report is saved to",
         [](CVelmora30Dlg&) -> Question {
             return [] {
                 return Prompts().ChooseSaveFile({"Save report", "", "", "pdf"}).value_or("none");
             };
         },
         "none"},
    };
    for (const auto& question : questions) {
        SCOPED_TRACE(question.road);
        StartWindow();
        const CGuiPrompts boxes(m_window.get());
        std::promise<void> go;
        std::string answer = "(not answered)";
        ASSERT_TRUE(JobRunner::Instance().Start(
            m_window.get(),
            std::make_unique<LateQuestionJob>(go.get_future().share(), question.make(*m_window)),
            [&](LateQuestionJob& job, JobOutcome) { answer = job.Answer(); }));
        EXPECT_FALSE(m_window->close());
        go.set_value();
        const DialogCloser watcher;
        ASSERT_TRUE(WaitForTheEnd());
        EXPECT_FALSE(watcher.Closed()) << "a dialog opened after the exit began";
        EXPECT_EQ(answer, question.declined);
        EXPECT_EQ(CountInLog("did not stop"), 0);
        EXPECT_EQ(CountInLog(kExitLine), 1);
        EXPECT_EQ(LogAfterExitLine(), "");
        m_window.reset();
        fs::remove_all(m_data);
    }
}

// A file attribute dialog that is open when the exit begins is closed by it, as every dialog a
// job waits on: the send gets no attribute (nothing is sent) and the exit ends at once.
TEST_F(MainWindowExit, TheExitClosesAnOpenFileAttributeDialog) {
    StartWindow();
    IResourceView& view = m_window->ResourceWindow()->JobView();
    bool leftOpen = false;
    QTimer exit;
    QObject::connect(&exit, &QTimer::timeout, [&] {
        auto* dialog = FindWindow<ReadWrite>();
        if (!dialog)
            return;
        exit.stop();
        m_window->close();
        leftOpen = dialog->isVisible();
        // Closed here, or the exit would wait out its bound and end the test program.
        if (leftOpen)
            dialog->accept();
    });
    exit.start(10);
    std::promise<void> go;
    go.set_value();
    std::string answer = "(not answered)";
    ASSERT_TRUE(JobRunner::Instance().Start(
        m_window.get(),
        std::make_unique<LateQuestionJob>(
            go.get_future().share(), [&view] { return AttributeName(view.ChooseFileAttribute()); }),
        [&](LateQuestionJob& job, JobOutcome) { answer = job.Answer(); }));
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_FALSE(leftOpen) << "the exit left the file attribute dialog open";
    EXPECT_EQ(answer, "none");
    EXPECT_EQ(CountInLog("did not stop"), 0);
    EXPECT_EQ(CountInLog(kExitLine), 1);
    EXPECT_EQ(LogAfterExitLine(), "");
}

// A window destroyed without its exit (as the tests do) leaves its detection stopping on its own:
// the job keeps what it works on, its calls to the gone window change nothing, and it is joined
// once it has reported.
TEST_F(MainWindowExit, ADetectionOutlivingItsWindowStopsHarmlessly) {
    StartWithSilentInstrument();
    m_window->OnDetect();
    ASSERT_TRUE(WaitUntilDetectionWaitsOnTheInstrument());
    m_window.reset();
    EXPECT_EQ(JobRunner::Instance().RunningCount(), 1);
    EXPECT_TRUE(WaitUntil([] { return JobRunner::Instance().RunningCount() == 0; }));
    EXPECT_TRUE(DrainEvents());
    EXPECT_EQ(LinkSession::Instance().Holder(), "");
}

// With the program's own boxes: the detection waits on error box 59 when Exit is chosen from the
// tray; the exit closes the box (answered as declined), the detection ends and so does the program.
TEST_F(MainWindowExit, TrayExitWhileADetectionWaitsOnAMessageBoxClosesItAndEnds) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->PortCombo()->setCurrentIndex(1);
    instrument.SetNoXoff(true);
    CGuiPrompts boxes(m_window.get());
    QString boxText;
    QTimer tray;
    QObject::connect(&tray, &QTimer::timeout, [&] {
        if (auto* box = FindWindow<QMessageBox>()) {
            tray.stop();
            boxText = box->text();
            m_window->OnTrayExit();
        }
    });
    tray.start(10);
    m_window->OnDetect();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_EQ(boxText.toStdString(), LanguageText(TextId{59}));
    EXPECT_EQ(FindWindow<QMessageBox>(), nullptr);
    EXPECT_FALSE(m_window->IsDetecting());
    EXPECT_FALSE(m_window->IsScanning());
}

// The question of a close during a transfer is a real box: No keeps the window, Yes ends.
TEST_F(MainWindowExit, TheCloseQuestionIsAskedWithTheProgramsOwnBox) {
    StartWindow();
    CGuiPrompts boxes(m_window.get());
    g_bTransferRunning = true;
    const struct {
        QMessageBox::StandardButton answer;
        bool closes;
    } answers[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
    for (const auto& answer : answers) {
        ModalAnswerer answerer(answer.answer);
        EXPECT_EQ(m_window->close(), answer.closes);
        EXPECT_TRUE(answerer.Answered());
        EXPECT_EQ(answerer.Text().toStdString(), LanguageText(TextId{656}));
        EXPECT_EQ(m_window->isVisible(), !answer.closes);
    }
    EXPECT_FALSE(g_bTransferRunning);
    EXPECT_EQ(CountInLog(kExitLine), 1);
}

// A job that does not stop within the bound is named in the day log and the program ends anyway
// (exit code 0) without joining it.
TEST_F(MainWindowExit, AJobThatDoesNotStopIsLoggedAndTheProgramEndsWithoutIt) {
    const fs::path childData = EndThroughAStuckJobInAChild(0, "stuck");
    m_data = childData;
    const std::string bound = std::to_string(StopWaitBound().count());
    EXPECT_EQ(CountInLog("Stuck job did not stop within " + bound + " ms"), 1);
    EXPECT_EQ(CountInLog(kExitLine), 1);
    EXPECT_EQ(LogAfterExitLine(), "");
    fs::remove_all(childData);
}

// A window test whose job does not stop ends its test program through the exit: that must count
// as a failure of the test, not as a pass.
TEST_F(MainWindowExit, AJobThatDoesNotStopFailsTheTestProgramItRunsIn) {
    fs::remove_all(EndThroughAStuckJobInAChild(kStuckJobsExitStatusInTests, "stuck-test"));
}
