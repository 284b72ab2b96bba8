#pragma once
// The update server checks' view of the main window: every call is posted to the GUI thread and
// changes nothing once the window has detached it.
#include "core/ServerCheckView.h"

#include <functional>
#include <memory>

class CVelmora30Dlg;

class CMainServerCheckView : public IServerCheckView,
                             public std::enable_shared_from_this<CMainServerCheckView> {
public:
    explicit CMainServerCheckView(CVelmora30Dlg& window) : m_window(&window) {}

    // The window is going (GUI thread).
    void Detach() { m_window = nullptr; }

    void EnableCheckControls(bool enable) override;
    void StopStatusBlinker() override;
    void BlinkUpToDate(const std::string& text, int periodMs, int times) override;
    void RestoreStatusLine() override;
    void SetStatusTexts(const std::string& text) override;
    void ShowAutomaticUpdate() override;

private:
    void OnWindow(std::function<void(CVelmora30Dlg&)> work);

    CVelmora30Dlg* m_window; // read and written on the GUI thread only
};
