#pragma once
// The steps of a long file writer (the pages of a PDF, the megabytes of a streamed XML document),
// counted deep in its loop without every report handing a counter down. A job that runs writers
// watches the steps on its thread; the job's stop request (CurrentJobStop) ends the writer at its
// next step with WriteStopped, and the file it was making is never put in place.
#include <cstddef>
#include <exception>
#include <functional>

struct WriteStopped : std::exception {
    const char* what() const noexcept override { return "file writing stopped"; }
};

// One more step of the writer on this thread. Where a job watches the steps, throws WriteStopped
// once the job is asked to stop; elsewhere it does nothing.
void CountWriteStep();
// The same without counting: for the last steps of a writer, before its file is put in place.
void CheckWriteStop();

// Called on the writer's thread at each step counted where a job watches the steps, once the step
// has been handed on and before the stop is looked at again. Tests use it to hold a writer at a
// known page; empty outside them.
void SetWriteStepHook(std::function<void(size_t step)> hook);

// Hands each step counted on this thread to `onStep` (with the steps so far) while it lives.
class ScopedWriteSteps {
public:
    explicit ScopedWriteSteps(std::function<void(size_t steps)> onStep);
    ~ScopedWriteSteps();
    ScopedWriteSteps(const ScopedWriteSteps&) = delete;
    ScopedWriteSteps& operator=(const ScopedWriteSteps&) = delete;

private:
    std::function<void(size_t)> m_onStep;
    size_t m_steps = 0;
    ScopedWriteSteps* m_previous;

    friend void CountWriteStep();
    // The same without counting: for the last steps of a writer, before its file is put in place.
    void CheckWriteStop();
};
