// A job whose Run throws ends as Failed with its reason kept and one line in the day log, also
// when it fails as a stage of another job.
#include "core/JobFailure.h"
#include "link/JobExecution.h"
#include "link/ProtocolTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// The text given to the exception is what must come back as the job's failure reason.
class ThrowingJob : public Job {
public:
    std::string Description() const override { return "Inner run"; }
    void Run(JobContext&) override { throw std::out_of_range("size field too long"); }
};

// Runs the throwing job as its stage; `after` tells whether anything after the stage ran.
class OuterJob : public Job {
public:
    std::string Description() const override { return "Outer update"; }
    void Run(JobContext& context) override {
        ThrowingJob inner;
        ExecuteInnerJob(inner, context);
        // Reached only if ExecuteInnerJob returns normally, so a false flag shows that the failed
        // stage cut this Run short.
        after = true;
    }
    bool after = false;
};

class QuietJob : public Job {
public:
    std::string Description() const override { return "Quiet"; }
    void Run(JobContext&) override { ran = true; }
    bool ran = false;
};

// Counts over the whole log, whichever job wrote the line, so a failure logged by both the stage
// and its outer job would give 2.
int ErrorLines() {
    const std::vector<std::string> entries = LogEntries();
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.find("ended with an error") != std::string::npos;
    }));
}

using JobFailure = ProtocolTestFixture;

TEST_F(JobFailure, AThrowingRunFailsWithItsReasonLoggedOnce) {
    ThrowingJob job;
    // The empty stop token can never request a stop, so the outcome comes from the exception
    // alone.
    EXPECT_EQ(ExecuteJob(job, {}, SilentProgress()), JobOutcome::Failed);
    EXPECT_EQ(job.FailureReason(), "size field too long");
    EXPECT_TRUE(Logged("Inner run ended with an error : size field too long"));
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_EQ(JobFailureText(job), "This could not be finished: Inner run.\nsize field too long");
}

TEST_F(JobFailure, AFailedStageFailsTheJobThatRanItWithOneLogLine) {
    OuterJob job;
    EXPECT_EQ(ExecuteJob(job, {}, SilentProgress()), JobOutcome::Failed);
    EXPECT_FALSE(job.after);
    // The outer job takes over the stage's reason unchanged, without its own name or the stage's
    // added.
    EXPECT_EQ(job.FailureReason(), "size field too long");
    EXPECT_EQ(ErrorLines(), 1);
}

TEST_F(JobFailure, TheRunHookFailsTheJobBeforeItsRun) {
    // The hook throws before Run is entered, which is why ran stays false, yet the failure is
    // logged like one from Run itself.
    SetJobRunHook([](const Job&) { throw std::runtime_error("made to fail"); });
    QuietJob job;
    const JobOutcome outcome = ExecuteJob(job, {}, SilentProgress());
    // The hook outlives the job it failed, so it has to be cleared here or the second job below
    // would fail as well.
    SetJobRunHook({});
    EXPECT_EQ(outcome, JobOutcome::Failed);
    EXPECT_FALSE(job.ran);
    EXPECT_TRUE(Logged("Quiet ended with an error : made to fail"));

    // A fresh job shows that the earlier failure leaves nothing behind: it runs, completes and has
    // an empty reason.
    QuietJob again;
    EXPECT_EQ(ExecuteJob(again, {}, SilentProgress()), JobOutcome::Completed);
    EXPECT_TRUE(again.ran);
    EXPECT_TRUE(again.FailureReason().empty());
}

} // namespace
