#include "core/WriteSteps.h"

#include "core/JobStop.h"

namespace {

thread_local ScopedWriteSteps* t_steps = nullptr;

} // namespace

void CheckWriteStop() {
    if (t_steps && CurrentJobStopRequested())
        throw WriteStopped();
}

void CountWriteStep() {
    CheckWriteStop();
    if (t_steps && t_steps->m_onStep)
        t_steps->m_onStep(++t_steps->m_steps);
}

ScopedWriteSteps::ScopedWriteSteps(std::function<void(size_t)> onStep)
    : m_onStep(std::move(onStep)), m_previous(t_steps) {
    t_steps = this;
}

ScopedWriteSteps::~ScopedWriteSteps() {
    t_steps = m_previous;
}
