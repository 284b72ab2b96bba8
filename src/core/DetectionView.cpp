#include "core/DetectionView.h"

#include <atomic>

namespace {

class SilentDetectionView : public IDetectionView {
public:
    void SetPortList(const std::vector<std::string>&) override {}
    void SelectPortListEntry(const std::string&) override {}
    std::string SelectedPortListEntry() override { return "Auto"; }
    void EnableControl(DetectionControl, bool) override {}
    void ShowIdentityFields(const IdentityFields&) override {}
    void ClearIdentityFields() override {}
    void SetStatusText(const std::string&) override {}
    void SetAdvancedStatusText(const std::string&) override {}
    void StopStatusBlinker() override {}
    void ClearStatusLine() override {}
    void SetScanning(bool) override {}
    void ShowBootModeWindow() override {}
    void RestartPortScan() override {}
};

SilentDetectionView g_silentView;
std::atomic<IDetectionView*> g_view{nullptr};

} // namespace

IDetectionView& DetectionView() {
    IDetectionView* view = g_view.load();
    return view ? *view : g_silentView;
}

void SetDetectionView(IDetectionView* view) {
    g_view.store(view);
}
