/*
 * Passes editor messages and progress from any thread to the one installed sink, and drops them
 * while there is none.
 */
#include "plans/PlanMessages.h"

#include <atomic>

namespace {
std::atomic<IPlanEditorMessages*> g_planEditorMessages{nullptr};
} // namespace

void AppendPlanEditorMessage(const std::string& text) {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // changes the sink in between.
    if (IPlanEditorMessages* sink = g_planEditorMessages.load()) {
        sink->Append(text);
    }
}

void PlanProgressRange(int maximum) {
    if (IPlanEditorMessages* sink = g_planEditorMessages.load()) {
        sink->ProgressRange(maximum);
    }
}

void PlanProgressPosition(int position) {
    if (IPlanEditorMessages* sink = g_planEditorMessages.load()) {
        sink->ProgressPosition(position);
    }
}

void SetPlanEditorMessages(IPlanEditorMessages* sink) {
    g_planEditorMessages.store(sink);
}
