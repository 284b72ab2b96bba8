#pragma once
// The Advanced-utilities window as its detection job sees it: both port lists (its own and the
// main window's), both status texts and the editor's transfer buttons. Every call is posted to
// the GUI thread; once the window has detached the view, the calls change nothing.
#include "link/BrantixDetection.h"

#include <functional>
#include <memory>

class BrantixGui;

// The main window's own controls are its business: it shows the record when it is shown.
class BrantixDetectionView : public SilentDetectionViewOf<IBrantixDetectionView>,
                             public std::enable_shared_from_this<BrantixDetectionView> {
public:
    explicit BrantixDetectionView(BrantixGui& window) : m_window(&window) {}

    // The window is going (GUI thread).
    void Detach() { m_window = nullptr; }

    void SetPortList(const std::vector<std::string>& entries) override;
    void SelectPortListEntry(const std::string& entry) override;
    std::string SelectedPortListEntry() override;
    void SetStatusText(const std::string& text) override;
    void SetAdvancedStatusText(const std::string& text) override;
    void EnablePlanTransferButtons(bool enable) override;
    void DetectionEnded() override;

private:
    void OnWindow(std::function<void(BrantixGui&)> work);

    BrantixGui* m_window; // read and written on the GUI thread only
};
