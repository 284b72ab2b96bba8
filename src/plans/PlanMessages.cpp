#include "plans/PlanMessages.h"

#include <atomic>

namespace {
std::atomic<IPlanEditorMessages*> g_planEditorMessages{nullptr};
} // namespace

void AppendPlanEditorMessage(const std::string& text) {
    if (IPlanEditorMessages* sink = g_planEditorMessages.load()) {
        sink->Append(text);
    }
}

void SetPlanEditorMessages(IPlanEditorMessages* sink) {
    g_planEditorMessages.store(sink);
}
