#pragma once
// The message window of the plan editor. Logic appends its texts here; the page installs a sink
// that posts them to the GUI thread. Without one, messages go nowhere. Any thread may append.
#include <string>

class IPlanEditorMessages {
public:
    virtual ~IPlanEditorMessages() = default;
    // The text is added at the end of the window as it stands (it carries its own "\n").
    virtual void Append(const std::string& text) = 0;
};

void AppendPlanEditorMessage(const std::string& text);
// Installs a sink (not owned); nullptr restores silence.
void SetPlanEditorMessages(IPlanEditorMessages* sink);
