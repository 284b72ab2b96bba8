#pragma once
// The message window of the plan editor. Logic appends its texts here; the page installs a sink
// that posts them to the GUI thread. Without one, messages go nowhere. Any thread may append.
#include <string>

class IPlanEditorMessages {
public:
    virtual ~IPlanEditorMessages() = default;
    // The text is added at the end of the window as it stands (it carries its own "\n").
    virtual void Append(const std::string& text) = 0;
    // The page's transfer progress bar (g_PlanProgress): its range 0..maximum and position.
    virtual void ProgressRange(int /*maximum*/) {}
    virtual void ProgressPosition(int /*position*/) {}
};

void AppendPlanEditorMessage(const std::string& text);
void PlanProgressRange(int maximum);
void PlanProgressPosition(int position);
// Installs a sink (not owned); nullptr restores silence.
void SetPlanEditorMessages(IPlanEditorMessages* sink);
