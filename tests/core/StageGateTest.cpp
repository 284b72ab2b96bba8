// A question that guards a job's next stage holds the job at the boundary until it is answered.
#include "core/StageGate.h"
#include "support/EventBound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Drives a gate from two sides: the test thread opens and answers questions while a second thread
// asks to enter the next stage. Hold opens a question and reports the current stage, Answer
// settles it, and Enter returns whether the job may go on.
enum class Stage { First, Second };

// The job side on its own thread: it asks to enter the second stage.
std::future<bool> EnterSecond(StageGate<Stage>& gate, std::stop_token stop = {}) {
    // The launch policy forces a real thread, as a deferred call would not start until get. The
    // gate is held by reference, so each test declares it before the future, whose destructor
    // waits for the thread.
    return std::async(std::launch::async,
                      [&gate, stop] { return gate.Enter(Stage::Second, stop); });
}

} // namespace

TEST(StageGate, AnOpenQuestionHoldsTheJobUntilTheAnswerAndNoGoesOn) {
    StageGate<Stage> gate(Stage::First);
    EXPECT_EQ(gate.Hold(), Stage::First);
    std::future<bool> entered = EnterSecond(gate);
    // Without this wait, the timeout checked next could merely mean that the thread had not
    // started.
    ASSERT_TRUE(AwaitCondition([&] { return gate.JobWaits(); })) << "passed an open question";
    EXPECT_EQ(entered.wait_for(0ms), std::future_status::timeout);
    gate.Answer(false);
    ASSERT_EQ(entered.wait_for(std::chrono::milliseconds(kEventBoundMs)),
              std::future_status::ready);
    EXPECT_TRUE(entered.get());
    EXPECT_EQ(gate.Hold(), Stage::Second);
    EXPECT_FALSE(gate.Aborted());
}

TEST(StageGate, YesEndsTheStageUnderWayAndTheJobAtItsBoundary) {
    StageGate<Stage> gate(Stage::First);
    const std::stop_token stageAbort = gate.AbortToken();
    gate.Hold();
    std::future<bool> entered = EnterSecond(gate);
    // The answer may arrive before or after the job reaches the boundary; both orders must refuse
    // entry.
    gate.Answer(true);
    EXPECT_TRUE(stageAbort.stop_requested());
    ASSERT_EQ(entered.wait_for(std::chrono::milliseconds(kEventBoundMs)),
              std::future_status::ready);
    EXPECT_FALSE(entered.get());
    EXPECT_TRUE(gate.Aborted());
    EXPECT_EQ(gate.Hold(), Stage::First) << "the aborted stage was entered";
    // A later no does not undo the earlier yes.
    gate.Answer(false);
    EXPECT_FALSE(gate.Enter(Stage::Second, {})) << "an abort stays";
}

TEST(StageGate, TheJobsStopEndsTheWaitWithoutAnAnswer) {
    StageGate<Stage> gate(Stage::First);
    std::stop_source stop;
    gate.Hold();
    std::future<bool> entered = EnterSecond(gate, stop.get_token());
    ASSERT_TRUE(AwaitCondition([&] { return gate.JobWaits(); }));
    stop.request_stop();
    ASSERT_EQ(entered.wait_for(std::chrono::milliseconds(kEventBoundMs)),
              std::future_status::ready);
    EXPECT_FALSE(entered.get());
    // A stop from the job's side refuses entry too, but is not recorded as an abort.
    EXPECT_FALSE(gate.Aborted());
}

TEST(StageGate, WithoutAQuestionTheJobPassesAtOnce) {
    StageGate<Stage> gate(Stage::First);
    // Called on the test thread itself, since nothing should block.
    EXPECT_TRUE(gate.Enter(Stage::Second, {}));
    EXPECT_FALSE(gate.AbortToken().stop_requested());
}
