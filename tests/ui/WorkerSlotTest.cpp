/*
 * Checks that a slot runs one piece of work at a time and that stopping it waits for the worker
 * without blocking calls to the GUI thread.
 */
#include "ui/widgets/WorkerSlot.h"
#include "ui/UiWait.h"
#include "ui/widgets/GuiThread.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(WorkerSlot, StartsOnlyWhileEmptyAndEmptiesWhenTheWorkReturns) {
    WorkerSlot slot;
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    ASSERT_TRUE(slot.Start([&](std::stop_token) {
        ++runs;
        while (!release)
            std::this_thread::sleep_for(1ms);
    }));
    EXPECT_TRUE(slot.IsRunning());
    EXPECT_FALSE(slot.Start([&](std::stop_token) { ++runs; }));
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !slot.IsRunning(); }, 2000));
    EXPECT_TRUE(slot.Start([&](std::stop_token) { ++runs; }));
    // Stop has to wait for the last work, or runs could still be 1; the refused start adds
    // nothing.
    slot.Stop();
    EXPECT_EQ(runs, 2);
}

TEST(WorkerSlot, StopOnTheGuiThreadLetsAWorkerThatWaitsForTheGuiFinish) {
    QObject context;
    WorkerSlot slot;
    std::atomic<bool> sawStop{false};
    std::atomic<int> guiCalls{0};
    slot.Start([&](std::stop_token stop) {
        while (!stop.stop_requested())
            std::this_thread::sleep_for(1ms);
        sawStop = true;
        RunOnGuiAndWait(&context, [&] { ++guiCalls; }); // would deadlock against a plain join
    });
    // The worker makes its GUI call only after the stop request, so Stop itself must deliver that
    // call while waiting.
    slot.Stop();
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(guiCalls, 1);
    EXPECT_FALSE(slot.IsRunning());
}
