#include "ui/widgets/JobRunner.h"

#include "core/JobStop.h"
#include "support/TestFolders.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/JobSlot.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Counts to `steps`, reporting each step, and keeps the count as its result.
class CountingJob : public Job {
public:
    explicit CountingJob(int steps) : m_steps(steps) {}
    std::string Description() const override { return "Counting"; }
    void Run(JobContext& context) override {
        for (int step = 1; step <= m_steps; ++step) {
            context.Progress().Report({step, m_steps, "step", ""});
            m_count = step;
        }
        m_ranOnGuiThread = IsGuiThread();
        m_ranToItsEnd = true;
    }
    int Count() const { return m_count; }
    bool RanToItsEnd() const { return m_ranToItsEnd; }
    bool RanOnGuiThread() const { return m_ranOnGuiThread; }

private:
    int m_steps;
    int m_count = 0;
    bool m_ranOnGuiThread = true;
    std::atomic<bool> m_ranToItsEnd{false};
};

// Waits for its stop, then takes `afterStop` more before it returns: a job whose last step
// cannot be cut, such as the line a firmware run is writing.
class SlowToStopJob : public Job {
public:
    explicit SlowToStopJob(std::chrono::milliseconds afterStop, std::string name = "Slow to stop")
        : m_afterStop(afterStop), m_name(std::move(name)) {}
    std::string Description() const override { return m_name; }
    void Run(JobContext& context) override {
        while (SleepUnlessStopped(1s)) {
        }
        m_sawStop = context.StopRequested();
        std::this_thread::sleep_for(m_afterStop);
    }
    bool SawStop() const { return m_sawStop; }

private:
    std::chrono::milliseconds m_afterStop;
    std::string m_name;
    bool m_sawStop = false;
};

// Returns only when the test lets it, whatever its stop says.
class StuckJob : public Job {
public:
    explicit StuckJob(std::atomic<bool>& release) : m_release(release) {}
    std::string Description() const override { return "Stuck"; }
    void Run(JobContext&) override {
        while (!m_release)
            std::this_thread::sleep_for(1ms);
    }

private:
    std::atomic<bool>& m_release;
};

double GuiThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class JobRunnerTest : public ::testing::Test {
protected:
    void TearDown() override {
        JobRunner::Instance().Reopen();
        EXPECT_TRUE(WaitUntil([] { return JobRunner::Instance().RunningCount() == 0; }));
    }

    JobRunner& Runner() { return JobRunner::Instance(); }

    // Jobs that fail write their reason to a day log of their own.
    TestFolders m_folders{"jobrunner"};
    QObject m_window;
};

} // namespace

TEST_F(JobRunnerTest, ASlotStartsOnlyWhileEmptyAndHandsTheJobBackAfterItsProgress) {
    JobSlot slot(&m_window);
    std::vector<int> progress;
    int result = -1;
    bool slotEmptyWhenFinished = false;
    bool finishedOnGuiThread = false;
    bool ranOnGuiThread = true;
    auto counting = std::make_unique<CountingJob>(3);
    const CountingJob& counted = *counting;
    ASSERT_TRUE(slot.Start(
        std::move(counting),
        [&](CountingJob& job, JobOutcome outcome) {
            EXPECT_EQ(outcome, JobOutcome::Completed);
            result = job.Count();
            ranOnGuiThread = job.RanOnGuiThread();
            slotEmptyWhenFinished = !slot.IsRunning();
            finishedOnGuiThread = IsGuiThread();
        },
        [&](const JobProgress& step) {
            EXPECT_TRUE(IsGuiThread());
            EXPECT_EQ(result, -1) << "progress after the end";
            progress.push_back(step.done);
        }));
    EXPECT_TRUE(slot.IsRunning());
    EXPECT_FALSE(slot.Start(std::make_unique<CountingJob>(1)));
    // Nothing reaches the window before its event loop runs: no call is made from the job.
    ASSERT_TRUE(AwaitCondition([&counted] { return counted.RanToItsEnd(); }));
    EXPECT_EQ(result, -1);
    ASSERT_TRUE(WaitUntil([&] { return !slot.IsRunning(); }));
    EXPECT_EQ(result, 3);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(ranOnGuiThread);
    EXPECT_TRUE(finishedOnGuiThread);
    EXPECT_TRUE(slotEmptyWhenFinished);
    EXPECT_EQ(Runner().RunningCount(), 0);
    EXPECT_TRUE(slot.Start(std::make_unique<CountingJob>(1)));
    EXPECT_TRUE(WaitUntil([&] { return !slot.IsRunning(); }));
}

// A job that throws reaches its window as a failure with its reason, not as a finished run.
TEST_F(JobRunnerTest, AJobThatThrowsReportsAFailureWithItsReason) {
    class ThrowingJob : public Job {
    public:
        std::string Description() const override { return "Throwing"; }
        void Run(JobContext&) override { throw std::out_of_range("basic_string::substr"); }
    };
    JobSlot slot(&m_window);
    std::optional<JobOutcome> outcome;
    std::string reason;
    ASSERT_TRUE(slot.Start(std::make_unique<ThrowingJob>(), [&](ThrowingJob& job, JobOutcome end) {
        outcome = end;
        reason = job.FailureReason();
    }));
    ASSERT_TRUE(WaitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, JobOutcome::Failed);
    EXPECT_EQ(reason, "basic_string::substr");
}

// The wait for a job that takes a second to stop costs the GUI thread (almost) nothing, and
// neither asking for the stop nor the exit runs queued handlers inside itself.
TEST_F(JobRunnerTest, WaitingForAStoppingJobNeitherSpinsNorRunsHandlersInside) {
    JobSlot slot(&m_window);
    bool sawStop = false;
    ASSERT_TRUE(slot.Start(std::make_unique<SlowToStopJob>(1000ms),
                           [&](SlowToStopJob& job, JobOutcome) { sawStop = job.SawStop(); }));
    bool inside = true;
    bool ranInside = false, ran = false;
    PostToGui(&m_window, [&] {
        ranInside = inside;
        ran = true;
    });
    slot.RequestStop();
    bool allReported = false;
    QEventLoop loop;
    Runner().ShutDown(&m_window, 10s, [&](const std::vector<std::string>& stillRunning) {
        allReported = stillRunning.empty();
        loop.quit();
    });
    inside = false;
    EXPECT_TRUE(slot.IsRunning());
    EXPECT_FALSE(slot.Start(std::make_unique<CountingJob>(1))) << "a job started at exit";

    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = GuiThreadCpuSeconds();
    loop.exec();
    const double cpu = GuiThreadCpuSeconds() - cpuStart;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    EXPECT_TRUE(allReported);
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(slot.IsRunning());
    EXPECT_GE(wall, 0.9);
    EXPECT_LT(cpu, 0.1 * wall) << cpu << " s of CPU in a wait of " << wall << " s";
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ranInside);
}

TEST_F(JobRunnerTest, AnIdleRunnerShutsDownAtOnceAndThenRefusesJobs) {
    bool done = false;
    Runner().ShutDown(&m_window, 1s, [&](const std::vector<std::string>& stillRunning) {
        done = stillRunning.empty();
    });
    EXPECT_TRUE(done);
    EXPECT_TRUE(Runner().IsShuttingDown());
    bool finished = false;
    EXPECT_FALSE(Runner().Start(&m_window, std::make_unique<CountingJob>(1),
                                [&](CountingJob&, JobOutcome) { finished = true; }));
    EXPECT_TRUE(DrainEvents());
    EXPECT_FALSE(finished);
    Runner().Reopen();
    EXPECT_TRUE(Runner().Start(&m_window, std::make_unique<CountingJob>(1), {}));
}

// A job that ignores its stop is named when the bound passes; it is joined only once it has
// reported, and the exit's call is made once.
TEST_F(JobRunnerTest, TheExitNamesTheJobsThatOverrunItsBound) {
    std::atomic<bool> release{false};
    bool stuckFinished = false;
    JobHandle stuck = Runner().Start(&m_window, std::make_unique<StuckJob>(release),
                                     [&](StuckJob&, JobOutcome) { stuckFinished = true; });
    JobHandle quick = Runner().Start(&m_window, std::make_unique<SlowToStopJob>(0ms), {});
    std::vector<std::string> stillRunning;
    int calls = 0;
    // The quick job reports well within the bound, the stuck one never.
    Runner().ShutDown(&m_window, 3s, [&](const std::vector<std::string>& running) {
        stillRunning = running;
        ++calls;
    });
    EXPECT_TRUE(WaitUntil([&] { return calls > 0; }));
    EXPECT_EQ(stillRunning, std::vector<std::string>{"Stuck"});
    EXPECT_FALSE(quick.IsRunning());
    EXPECT_TRUE(stuck.IsRunning());
    release = true;
    EXPECT_TRUE(WaitUntil([&] { return !stuck.IsRunning(); }));
    EXPECT_TRUE(stuckFinished);
    EXPECT_EQ(calls, 1);
}

TEST_F(JobRunnerTest, AJobWhoseWindowHasGoneIsStillJoinedButCallsNobody) {
    auto window = std::make_unique<QObject>();
    bool finished = false, progressed = false;
    JobHandle handle = Runner().Start(
        window.get(), std::make_unique<CountingJob>(2),
        [&](CountingJob&, JobOutcome) { finished = true; },
        [&](const JobProgress&) { progressed = true; });
    window.reset();
    EXPECT_TRUE(WaitUntil([&] { return !handle.IsRunning(); }));
    EXPECT_EQ(Runner().RunningCount(), 0);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(progressed);
}
