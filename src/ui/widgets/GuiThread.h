#pragma once
// Runs work on the GUI thread from any thread: workers never touch a widget themselves.
#include <functional>

class QObject;

// Queued: returns at once. On the GUI thread the call is still queued, so it runs after the
// current handler.
void PostToGui(QObject* context, std::function<void()> work);
// Runs the work on the GUI thread and returns when it is done; on the GUI thread it runs at once.
void RunOnGuiAndWait(QObject* context, const std::function<void()>& work);
bool IsGuiThread();
