#pragma once
// The resource window as its jobs see it: every call is posted to the GUI thread; the file
// attribute question waits there for the dialog. Detached when the window goes, so a job that
// outlives it shows nothing.
#include "resources/ResourceView.h"

#include <functional>
#include <memory>

class Resource_Update;

class ResourceWindowView : public IResourceView,
                           public std::enable_shared_from_this<ResourceWindowView> {
public:
    explicit ResourceWindowView(Resource_Update& window) : m_window(&window) {}
    void Detach() { m_window = nullptr; }

    void ShowPaneItems(ResourcePane pane, const std::vector<PaneItem>& items) override;
    void AddPaneItem(ResourcePane pane, const PaneItem& item) override;
    void RemovePaneItem(ResourcePane pane, const std::string& text) override;
    void DeselectAll(ResourcePane pane) override;
    void ShowFirstItem(ResourcePane pane) override;
    void ShowPaneRoot(ResourcePane pane) override;
    void SetPathLabel(ResourcePane pane, const std::string& text) override;
    void SetMessage(const std::string& text) override;
    void SetMessageVisible(bool visible) override;
    void SetStatus(const std::string& text) override;
    void SetProgressRange(int maximum) override;
    void SetProgress(int position) override;
    void SetTransferControlsEnabled(bool enabled) override;
    void SetExitEnabled(bool enabled) override;
    void SetWindowEnabled(bool enabled) override;
    void SetBlinking(bool on) override;
    FileAttribute ChooseFileAttribute() override;
    void RefreshPc(const std::string& folder, const std::string& displayPath,
                   const std::string& extension, const std::string& model) override;
    void SetMainStatusText(const std::string& text) override;

private:
    void OnWindow(std::function<void(Resource_Update&)> work);

    Resource_Update* m_window; // GUI thread only
};
