#pragma once
// Detection's view of the main window: every call is posted to the GUI thread; the selected
// port is read there and waited for.
#include "core/DetectionView.h"

class CVelmora30Dlg;

class CMainDetectionView : public IDetectionView {
public:
    explicit CMainDetectionView(CVelmora30Dlg& window) : m_window(window) {}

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
    CVelmora30Dlg& m_window;
};
