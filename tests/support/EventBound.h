#pragma once
// How long a test waits for an event of a peer (a simulated instrument, a server, a window). It
// bounds only a failure: a passing test goes on as soon as the event comes, so the bound is
// generous enough for a machine busy with other work.
#include <chrono>
#include <thread>

inline constexpr int kEventBoundMs = 30000;

// Polls the condition until it holds: false when it did not within the bound. For conditions that
// have no notification of their own (outside the window tests, which run their event loop).
template <typename Condition>
bool AwaitCondition(Condition condition, int boundMs = kEventBoundMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
