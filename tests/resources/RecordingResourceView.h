/*
 * Implements the view interface without a window: the overrides take calls from the code under
 * test, and the getters and QueueAttribute serve the test, both sides meeting in the private
 * members under one mutex. The overrides with empty bodies leave no record, so a test cannot check
 * them through this class.
 */
#pragma once
// The resource window's view as the tests see it: the panes' items and labels as a window would
// show them, every message and status line written, and scripted file-attribute answers.
#include "resources/ResourceView.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The mutex member makes the class non-copyable, so a test and a job have to share one instance,
// for example through a shared_ptr.
class RecordingResourceView : public IResourceView {
public:
    std::vector<PaneItem> Items(ResourcePane pane) const;
    std::vector<std::string> Texts(ResourcePane pane) const;
    std::string PathLabel(ResourcePane pane) const;
    std::vector<std::string> Messages() const;
    std::vector<std::string> Statuses() const;
    std::vector<int> ProgressRanges() const;
    // Each range set, with the highest position shown under it.
    std::vector<std::pair<int, int>> RangesAndPeaks() const;
    std::vector<std::string> MainStatusTexts() const;
    std::vector<std::string> Refreshes() const; // "folder|display|extension|model"
    bool ControlsEnabled() const;
    int AttributeQuestions() const;
    // Must be called before the question is asked; each answer serves one question, and an empty
    // queue answers None.
    void QueueAttribute(FileAttribute attribute);

    void ShowPaneItems(ResourcePane pane, const std::vector<PaneItem>& items) override;
    void AddPaneItem(ResourcePane pane, const PaneItem& item) override;
    void RemovePaneItem(ResourcePane pane, const std::string& text) override;
    void DeselectAll(ResourcePane) override {}
    void ShowFirstItem(ResourcePane) override {}
    void ShowPaneRoot(ResourcePane pane) override;
    void SetPathLabel(ResourcePane pane, const std::string& text) override;
    void SetMessage(const std::string& text) override;
    void SetMessageVisible(bool) override {}
    void SetStatus(const std::string& text) override;
    void SetProgressRange(int maximum) override;
    void SetProgress(int position) override;
    void SetTransferControlsEnabled(bool enabled) override;
    void SetExitEnabled(bool) override {}
    void SetWindowEnabled(bool) override {}
    void SetBlinking(bool) override {}
    FileAttribute ChooseFileAttribute() override;
    void RefreshPc(const std::string& folder, const std::string& displayPath,
                   const std::string& extension, const std::string& model) override;
    void SetMainStatusText(const std::string& text) override;

private:
    // Mutable so that the const getters can lock it. A method holding it must not call another one
    // that locks.
    mutable std::mutex m_mutex;
    std::map<ResourcePane, std::vector<PaneItem>> m_items;
    std::map<ResourcePane, std::string> m_labels;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_statuses;
    // Grows in step with m_peaks: entry i of both comes from the same SetProgressRange call.
    std::vector<int> m_ranges;
    std::vector<std::pair<int, int>> m_peaks;
    std::vector<std::string> m_mainStatus;
    std::vector<std::string> m_refreshes;
    // True from the start, so ControlsEnabled reads true until a call turns it off.
    bool m_controlsEnabled = true;
    int m_attributeQuestions = 0;
    std::deque<FileAttribute> m_attributes;
};
