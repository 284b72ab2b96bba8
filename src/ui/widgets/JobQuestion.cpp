#include "ui/widgets/JobQuestion.h"

#include "ui/widgets/GuiThread.h"
#include "ui/widgets/JobRunner.h"

void AskOnGuiAndWait(QObject* context, const std::function<void()>& ask) {
    // Looked at on the GUI thread, right before opening: the exit begins there too.
    RunOnGuiAndWait(context, [&] {
        if (!JobRunner::Instance().IsShuttingDown())
            ask();
    });
}
