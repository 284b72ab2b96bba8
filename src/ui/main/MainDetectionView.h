#pragma once
// Detection's view of the main window: every call is posted to the GUI thread; the selected
// port is read there and waited for. Jobs share the view, so it may outlive the window: once
// the window has detached it, the calls change nothing.
#include "core/DetectionView.h"

#include <functional>
#include <memory>

class CVelmora30Dlg;

class CMainDetectionView : public IDetectionView,
                           public std::enable_shared_from_this<CMainDetectionView> {
public:
    explicit CMainDetectionView(CVelmora30Dlg& window) : m_window(&window) {}

    // The window is going (GUI thread).
    void Detach() { m_window = nullptr; }

    void SetPortList(const std::vector<std::string>& entries) override;
    void SelectPortListEntry(const std::string& entry) override;
    std::string SelectedPortListEntry() override;
    void EnableControl(DetectionControl control, bool enable) override;
    void ShowIdentityFields(const IdentityFields& fields) override;
    void ClearIdentityFields() override;
    void SetStatusText(const std::string& text) override;
    void SetAdvancedStatusText(const std::string& text) override;
    void StopStatusBlinker() override;
    void ClearStatusLine() override;
    void SetScanning(bool scanning) override;
    void ShowBootModeWindow() override;
    void RestartPortScan() override;

private:
    // Posts the work to the GUI thread, where it runs while the window is attached.
    void OnWindow(std::function<void(CVelmora30Dlg&)> work);

    CVelmora30Dlg* m_window; // read and written on the GUI thread only
};
