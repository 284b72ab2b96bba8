#pragma once
// A report writer held at one of its steps (a page of a PDF): the first writer that counts that
// step waits there until the test lets it go, so that a stop requested meanwhile lands at a known
// point. Never longer than the tests' bound for an event.
#include "core/WriteSteps.h"
#include "support/EventBound.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

class HeldWriter {
public:
    explicit HeldWriter(size_t step) : m_state(std::make_shared<State>()) {
        SetWriteStepHook([state = m_state, step](size_t at) {
            std::unique_lock lock(state->mutex);
            if (at != step || state->held)
                return;
            state->held = true;
            state->changed.wait_for(lock, std::chrono::milliseconds(kEventBoundMs),
                                    [&state] { return state->released; });
        });
    }
    ~HeldWriter() {
        Release();
        SetWriteStepHook({});
    }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    bool IsHeld() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->held && !m_state->released;
    }
    void Release() {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
};
