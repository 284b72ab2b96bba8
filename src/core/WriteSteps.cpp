/*
 * Counts a writer's steps per thread, passing each count to the innermost ScopedWriteSteps alive
 * there and throwing once its job is asked to stop.
 */
#include "core/WriteSteps.h"

#include "core/JobStop.h"

#include <mutex>

namespace {

thread_local ScopedWriteSteps* t_steps = nullptr;

std::mutex g_hookMutex;
std::function<void(size_t)> g_stepHook;

void CallStepHook(size_t step) {
    std::function<void(size_t)> hook;
    {
        // The hook is copied under the lock and called outside it, so it may block or call
        // SetWriteStepHook without deadlock.
        std::lock_guard lock(g_hookMutex);
        hook = g_stepHook;
    }
    if (hook)
        hook(step);
}

} // namespace

void SetWriteStepHook(std::function<void(size_t)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_stepHook = std::move(hook);
}

void CheckWriteStop() {
    if (t_steps && CurrentJobStopRequested())
        throw WriteStopped();
}

void CountWriteStep() {
    CheckWriteStop();
    if (!t_steps)
        return;
    ++t_steps->m_steps;
    if (t_steps->m_onStep)
        t_steps->m_onStep(t_steps->m_steps);
    CallStepHook(t_steps->m_steps);
}

ScopedWriteSteps::ScopedWriteSteps(std::function<void(size_t)> onStep)
    : m_onStep(std::move(onStep)), m_previous(t_steps) {
    t_steps = this;
}

// Scopes must end in reverse order on their own thread, or t_steps would point at a dead one.
ScopedWriteSteps::~ScopedWriteSteps() {
    t_steps = m_previous;
}
