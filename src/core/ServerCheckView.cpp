/*
 * Hands callers the installed view, or a do-nothing one while the atomic pointer is null, so a
 * call needs no null check.
 */
#include "core/ServerCheckView.h"

#include <atomic>

namespace {

class SilentServerCheckView : public IServerCheckView {
public:
    void EnableCheckControls(bool) override {}
    void StopStatusBlinker() override {}
    void BlinkUpToDate(const std::string&, int, int) override {}
    void RestoreStatusLine() override {}
    void SetStatusTexts(const std::string&) override {}
    void ShowAutomaticUpdate() override {}
};

SilentServerCheckView g_silentView;
std::atomic<IServerCheckView*> g_view{nullptr};

} // namespace

IServerCheckView& ServerCheckView() {
    // Loaded once, so the test and the dereference see the same pointer even if another thread
    // replaces it.
    IServerCheckView* view = g_view.load();
    return view ? *view : g_silentView;
}

void SetServerCheckView(IServerCheckView* view) {
    g_view = view;
}
