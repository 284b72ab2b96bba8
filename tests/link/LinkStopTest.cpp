// Link work run as jobs: a stop ends every wait of the link at once, even the real 3 s XON and
// 15 s ACK waits, and nothing more is sent or shown; two jobs never share the link; a wait costs
// no CPU.
#include "DetectRecordingView.h"
#include "ProtocolTestFixture.h"

#include "core/AppFlags.h"
#include "core/JobStop.h"
#include "link/EquipmentCommands.h"
#include "link/EquipmentDetector.h"
#include "link/JobExecution.h"
#include "link/LinkSession.h"
#include "resources/ResourceLink.h"
#include "support/EventBound.h"
#include "support/InstrumentSimulator.h"
#include "support/ScriptedPrompts.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Unstopped, each wait stopped here runs on for seconds (the real table): a job that has ended
// within this bound of its stop was cut short by it, however busy the machine is.
constexpr milliseconds kStopBound{1000};

// A job that runs a piece of link work.
class LinkWork : public Job {
public:
    LinkWork(std::string name, std::function<void()> work, LinkUse use = LinkUse::WaitForLink)
        : m_name(std::move(name)), m_work(std::move(work)), m_use(use) {}

    std::string Description() const override { return m_name; }
    LinkUse UsesLink() const override { return m_use; }
    void Run(JobContext&) override {
        m_started = true;
        m_work();
    }
    bool Started() const { return m_started; }

private:
    std::string m_name;
    std::function<void()> m_work;
    LinkUse m_use;
    std::atomic<bool> m_started{false};
};

// ExecuteJob on a thread of its own, with a way to wait for its end.
class JobThread {
public:
    explicit JobThread(Job& job)
        : m_thread([this, &job](std::stop_token stop) {
              const JobOutcome outcome = ExecuteJob(job, stop, SilentProgress());
              std::lock_guard lock(m_mutex);
              m_outcome = outcome;
              m_done = true;
              m_ended.notify_all();
          }) {}

    void RequestStop() { m_thread.request_stop(); }
    bool Done() const {
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    bool WaitDone(milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, timeout, [this] { return m_done; });
    }
    JobOutcome Outcome() {
        m_thread.join();
        return m_outcome;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    JobOutcome m_outcome = JobOutcome::Stopped;
    std::jthread m_thread; // last: it starts once the rest is there
};

class LinkStopTest : public ProtocolTestFixture {
protected:
    void TearDown() override {
        g_SerialPort.Close();
        m_sims.clear();
    }

    InstrumentSimulator& AddSimulator() {
        m_sims.push_back(std::make_unique<InstrumentSimulator>(VardexIIProfile()));
        EXPECT_TRUE(m_sims.back()->IsRunning());
        m_sims.back()->SetXonIntervalMs(10);
        return *m_sims.back();
    }

    // The instrument of the record, as the detection would find it.
    InstrumentSimulator& StartInstrument() {
        InstrumentSimulator& sim = AddSimulator();
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = sim.SlavePath();
            identity.baudRate = 115200;
            identity.commandType = 1;
        });
        return sim;
    }

    std::vector<std::string> AllLines() const {
        std::vector<std::string> lines;
        for (const auto& sim : m_sims) {
            const std::vector<std::string> received = sim->ReceivedLines();
            lines.insert(lines.end(), received.begin(), received.end());
        }
        return lines;
    }

    std::vector<std::unique_ptr<InstrumentSimulator>> m_sims;
};

std::function<void()> AfterLine(InstrumentSimulator& sim, const std::string& line,
                                size_t occurrence, int delayMs) {
    return [&sim, line, occurrence, delayMs] {
        EXPECT_TRUE(sim.WaitForLine(line, occurrence, kEventBoundMs)) << "never sent: " << line;
        std::this_thread::sleep_for(milliseconds(delayMs));
    };
}

std::function<void()> AfterMs(int delayMs) {
    return [delayMs] { std::this_thread::sleep_for(milliseconds(delayMs)); };
}

// Each row starts the link work as a job against the simulator, asks it to stop at a moment when
// it waits on the link, and checks what the stop left behind.
struct StopCase {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> work;
    std::function<void()> moment; // when the stop comes
};

TEST_F(LinkStopTest, StopEndsTheLinkWorkAtOnceAndSendsNothingMore) {
    SetLinkTiming(LinkTiming{}); // the real waits: only the stop can make them short
    WriteText(g_strProgramFolder + "/Equipment.xml",
              "<?xml version=\"1.0\"?>\n<Equipment><Model><Name>TV-VARDEX-II</Name>"
              "<Baud>115200</Baud><Command>*?MN</Command><Version>*?VR</Version>"
              "<EID>*?ID</EID><CmdType>1</CmdType><BootFlag>False</BootFlag></Model>"
              "</Equipment>\n");
    std::unique_ptr<DetectRecordingView> view;
    std::unique_ptr<CEquipmentDetector> detector;
    std::string receiveResult = "not run";
    const auto port = [] { return g_pEquipmentInfo->Identity().port; };
    const auto silentInstrument = [this] {
        InstrumentSimulator& sim = StartInstrument();
        sim.SetNoXon(true);
        sim.SetNoXoff(true);
    };
    const StopCase cases[] = {
        {"mode check, instrument silent", silentInstrument,
         [&] { detector->DetectModelAtPort(port()); },
         [&] { AfterLine(*m_sims.at(0), "*", 1, 300)(); }},
        {"identity read, answers slow", [&] { StartInstrument().SetAnswerDelayMs(1000); },
         [&] { detector->DetectModelAtPort(port()); },
         // The mode check asks the name first, the identity read again.
         [&] { AfterLine(*m_sims.at(0), "*?MN", 2, 400)(); }},
        {"identity read, no XON for the password", [&] { StartInstrument().SetNoXon(true); },
         [&] { detector->GetEquipmentDetails(port(), 115200, "*?MN", "*?ID", "*?VR", "1"); },
         [&] { AfterLine(*m_sims.at(0), "*", 1, 300)(); }},
        {"product number read, answer slow", [&] { StartInstrument().SetAnswerDelayMs(700); },
         [&] { detector->DetectModelAtPort(port()); },
         [&] { AfterLine(*m_sims.at(0), "*?RD00000009", 1, 400)(); }},
        {"port scan of silent ports",
         [&] {
             std::string ports;
             for (int i = 0; i < 3; ++i) {
                 InstrumentSimulator& sim = AddSimulator();
                 sim.SetNoXon(true);
                 sim.SetNoXoff(true);
                 ports += (ports.empty() ? "" : ":") + sim.SlavePath();
             }
             ::setenv("VELMORA3_PORTS", ports.c_str(), 1);
             WriteClientXml({{"ComPort", "3"}});
         },
         [&] { detector->ScanComPorts(); }, [&] { AfterLine(*m_sims.at(0), "*", 1, 300)(); }},
        {"file receive, frame stalled",
         [&] {
             InstrumentSimulator& sim = StartInstrument();
             sim.AddInstrumentFile("05", "logo.bmp", std::string(200, 'x'));
             sim.SetStallFrameAfter(50);
             g_bTransferRunning = true;
         },
         [&] {
             LinkSession::Instance().OpenAtRecord();
             receiveResult = CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B");
         },
         [&] { AfterLine(*m_sims.at(0), "*?FL05logo.bmp", 1, 400)(); }},
        {"raw command, nothing comes back", silentInstrument,
         [] {
             LinkSession::Instance().OpenAtRecord();
             CEquipmentCommands().SendRawCommand("*RAW");
         },
         [&] { AfterLine(*m_sims.at(0), "*RAW", 1, 300)(); }},
        // No port to open: nothing but the pause itself can keep the job busy.
        {"flush wait of many seconds",
         [] {
             g_pEquipmentInfo->ModifyIdentity(
                 [](EquipmentIdentity& identity) { identity.port = "/dev/velmora3-no-such-port"; });
         },
         [] { CEquipmentCommands().WaitFlushing(3'000'000); }, AfterMs(300)},
        {"resource query, no XON", silentInstrument,
         [] {
             g_bResXonSeen = false;
             ResOpenPort();
             ResSendQuery("*?FI05");
         },
         AfterMs(300)},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_sims.clear();
        detector.reset();
        view.reset();
        view = std::make_unique<DetectRecordingView>();
        detector = std::make_unique<CEquipmentDetector>(*view);
        ScriptedPrompts prompts;
        c.arrange();
        LinkWork job(c.name, c.work);
        JobThread thread(job);
        c.moment();
        EXPECT_FALSE(thread.Done()) << "ended before the stop: the row proves nothing";
        const std::vector<std::string> linesAtStop = AllLines();
        const auto stoppedAt = Clock::now();
        thread.RequestStop();
        const bool ended = thread.WaitDone(milliseconds(kEventBoundMs));
        const auto latency = Clock::now() - stoppedAt;
        EXPECT_TRUE(ended) << "still running long after the stop";
        g_bTransferRunning = false; // releases a receive that ignored the stop
        EXPECT_EQ(thread.Outcome(), JobOutcome::Completed);
        EXPECT_LT(latency, kStopBound)
            << std::chrono::duration_cast<milliseconds>(latency).count() << " ms";
        // The job has ended: whatever it wrote is on its way to the simulators.
        for (const auto& sim : m_sims) {
            EXPECT_TRUE(sim->WaitUntilHostOutputTaken(kEventBoundMs));
        }
        EXPECT_EQ(AllLines(), linesAtStop) << "sent after the stop";
        EXPECT_TRUE(prompts.Boxes().empty());
        EXPECT_EQ(view->Rescans(), 0);
        g_SerialPort.Close();
    }
    EXPECT_EQ(receiveResult, "");
}

class LinkJobsTest : public LinkStopTest {
protected:
    void SetUp() override {
        LinkStopTest::SetUp();
        StartInstrument();
    }

    // Sends the three commands of the prefix, doing `between` after the first.
    static std::function<void()> Commands(
        const std::string& prefix, std::function<void()> between = [] {}) {
        return [prefix, between] {
            CEquipmentCommands commands;
            commands.SendCommand(prefix + "1");
            between();
            commands.SendCommand(prefix + "2");
            commands.SendCommand(prefix + "3");
        };
    }

    // The first job: "*A1", then it keeps the link until the test releases it (or stops it),
    // then "*A2" and "*A3". Started, and seen to hold the link.
    void StartFirstJob() {
        ASSERT_EQ(LinkSession::Instance().Waiting(), 0);
        m_first = std::make_unique<LinkWork>("first", Commands("*A", [this] {
                                                 while (!m_release && !CurrentJobStopRequested()) {
                                                     std::this_thread::sleep_for(milliseconds(5));
                                                 }
                                             }));
        m_firstThread = std::make_unique<JobThread>(*m_first);
        ASSERT_TRUE(m_sims.at(0)->WaitForLine("*A1", 1, kEventBoundMs));
        EXPECT_EQ(LinkSession::Instance().Holder(), "first");
    }

    JobOutcome ReleaseFirstJob() {
        m_release = true;
        return m_firstThread->Outcome();
    }

    std::atomic<bool> m_release{false};
    std::unique_ptr<LinkWork> m_first;
    std::unique_ptr<JobThread> m_firstThread; // last: it ends before the job goes
};

TEST_F(LinkJobsTest, SecondJobWaitsUntilTheFirstHasDone) {
    ASSERT_NO_FATAL_FAILURE(StartFirstJob());
    LinkWork second("second", Commands("*B"));
    JobThread secondThread(second);
    ASSERT_TRUE(AwaitCondition([] { return LinkSession::Instance().Waiting() == 1; }));
    EXPECT_FALSE(second.Started());
    EXPECT_EQ(ReleaseFirstJob(), JobOutcome::Completed);
    EXPECT_EQ(secondThread.Outcome(), JobOutcome::Completed);
    EXPECT_EQ(m_sims.at(0)->ReceivedLines(),
              (std::vector<std::string>{"*A1", "*A2", "*A3", "*B1", "*B2", "*B3"}));
    EXPECT_EQ(LinkSession::Instance().Holder(), "");
}

TEST_F(LinkJobsTest, BusyLinkRefusesOrStopsTheSecondJob) {
    ASSERT_NO_FATAL_FAILURE(StartFirstJob());
    LinkWork refused("refused", Commands("*R"), LinkUse::RefuseWhenBusy);
    JobThread refusedThread(refused);
    EXPECT_EQ(refusedThread.Outcome(), JobOutcome::LinkBusy);

    LinkWork waiting("waiting", Commands("*W"));
    JobThread waitingThread(waiting);
    ASSERT_TRUE(AwaitCondition([] { return LinkSession::Instance().Waiting() == 1; }));
    waitingThread.RequestStop();
    EXPECT_EQ(waitingThread.Outcome(), JobOutcome::Stopped);

    EXPECT_EQ(ReleaseFirstJob(), JobOutcome::Completed);
    EXPECT_FALSE(refused.Started());
    EXPECT_FALSE(waiting.Started());
    EXPECT_EQ(m_sims.at(0)->ReceivedLines(), (std::vector<std::string>{"*A1", "*A2", "*A3"}));
}

double ThreadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

TEST_F(LinkStopTest, WaitingOnTheLinkCostsNoCpu) {
    LinkTiming timing;
    timing.xonTimeoutMs = 1000;
    SetLinkTiming(timing);
    StartInstrument().SetNoXon(true);
    double wallMs = 0;
    double cpuMs = 0;
    std::string result;
    LinkWork job("XON wait", [&] {
        LinkSession::Instance().OpenAtRecord();
        const double cpuBefore = ThreadCpuMs();
        const auto start = Clock::now();
        result = WaitForXon(0);
        wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        cpuMs = ThreadCpuMs() - cpuBefore;
    });
    JobThread thread(job);
    EXPECT_EQ(thread.Outcome(), JobOutcome::Completed);
    EXPECT_EQ(result, "ERR");
    EXPECT_GE(wallMs, 950);
    EXPECT_LT(cpuMs, 0.05 * wallMs) << cpuMs << " ms of CPU in " << wallMs << " ms";
}

} // namespace
