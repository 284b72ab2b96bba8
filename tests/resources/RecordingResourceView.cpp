/*
 * Keeps what is pushed into the view in memory, so a test can read it back through getters that
 * return copies. Items and labels hold just their latest state per pane, while messages, statuses,
 * ranges, main status texts and refreshes grow as logs in call order. Attribute answers flow the
 * other way: the test queues them first and ChooseFileAttribute hands them out in the same order.
 * One mutex guards all of it, so a job may write on another thread while the test reads.
 */
#include "resources/RecordingResourceView.h"

#include <algorithm>

std::vector<PaneItem> RecordingResourceView::Items(ResourcePane pane) const {
    std::lock_guard lock(m_mutex);
    // find instead of operator[]: this method is const, and a pane never written must read as an
    // empty list without gaining an entry.
    const auto it = m_items.find(pane);
    return it == m_items.end() ? std::vector<PaneItem>{} : it->second;
}

// Takes no lock here because Items locks and returns a copy. The mutex is not recursive, so
// holding it across that call would be undefined behaviour.
std::vector<std::string> RecordingResourceView::Texts(ResourcePane pane) const {
    std::vector<std::string> texts;
    for (const PaneItem& item : Items(pane))
        texts.push_back(item.text);
    return texts;
}

std::string RecordingResourceView::PathLabel(ResourcePane pane) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_labels.find(pane);
    return it == m_labels.end() ? std::string() : it->second;
}

std::vector<std::string> RecordingResourceView::Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> RecordingResourceView::Statuses() const {
    std::lock_guard lock(m_mutex);
    return m_statuses;
}

std::vector<int> RecordingResourceView::ProgressRanges() const {
    std::lock_guard lock(m_mutex);
    return m_ranges;
}

std::vector<std::pair<int, int>> RecordingResourceView::RangesAndPeaks() const {
    std::lock_guard lock(m_mutex);
    return m_peaks;
}

std::vector<std::string> RecordingResourceView::MainStatusTexts() const {
    std::lock_guard lock(m_mutex);
    return m_mainStatus;
}

std::vector<std::string> RecordingResourceView::Refreshes() const {
    std::lock_guard lock(m_mutex);
    return m_refreshes;
}

bool RecordingResourceView::ControlsEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_controlsEnabled;
}

int RecordingResourceView::AttributeQuestions() const {
    std::lock_guard lock(m_mutex);
    return m_attributeQuestions;
}

void RecordingResourceView::QueueAttribute(FileAttribute attribute) {
    std::lock_guard lock(m_mutex);
    m_attributes.push_back(attribute);
}

void RecordingResourceView::ShowPaneItems(ResourcePane pane, const std::vector<PaneItem>& items) {
    std::lock_guard lock(m_mutex);
    m_items[pane] = items;
}

void RecordingResourceView::AddPaneItem(ResourcePane pane, const PaneItem& item) {
    std::lock_guard lock(m_mutex);
    m_items[pane].push_back(item);
}

// Erases the first item with this exact text; later duplicates stay, and an unknown text changes
// nothing.
void RecordingResourceView::RemovePaneItem(ResourcePane pane, const std::string& text) {
    std::lock_guard lock(m_mutex);
    auto& items = m_items[pane];
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const PaneItem& item) { return item.text == text; });
    if (it != items.end())
        items.erase(it);
}

void RecordingResourceView::ShowPaneRoot(ResourcePane pane) {
    // Built before the lock is taken, so PaneRootItem does not run while the mutex is held.
    const PaneItem root = PaneRootItem(pane);
    std::lock_guard lock(m_mutex);
    m_items[pane] = {root};
    m_labels[pane].clear();
}

void RecordingResourceView::SetPathLabel(ResourcePane pane, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_labels[pane] = text;
}

void RecordingResourceView::SetMessage(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(text);
}

void RecordingResourceView::SetStatus(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_statuses.push_back(text);
}

void RecordingResourceView::SetProgressRange(int maximum) {
    std::lock_guard lock(m_mutex);
    m_ranges.push_back(maximum);
    // Starts a new pair with peak 0 even when the same maximum is set twice, so each run keeps its
    // own peak.
    m_peaks.emplace_back(maximum, 0);
}

void RecordingResourceView::SetProgress(int position) {
    std::lock_guard lock(m_mutex);
    // A position before the first range is dropped. After range 100, positions 30, 80 and 50 leave
    // {100, 80}; falling back does not lower the peak.
    if (!m_peaks.empty())
        m_peaks.back().second = std::max(m_peaks.back().second, position);
}

void RecordingResourceView::SetTransferControlsEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_controlsEnabled = enabled;
}

FileAttribute RecordingResourceView::ChooseFileAttribute() {
    std::lock_guard lock(m_mutex);
    // Counted before the queue is looked at, so questions answered with the default None count
    // too.
    ++m_attributeQuestions;
    if (m_attributes.empty())
        return FileAttribute::None;
    const FileAttribute attribute = m_attributes.front();
    m_attributes.pop_front();
    return attribute;
}

void RecordingResourceView::RefreshPc(const std::string& folder, const std::string& displayPath,
                                      const std::string& extension, const std::string& model) {
    std::lock_guard lock(m_mutex);
    // An empty field leaves two bars side by side: "A", "B", "" and "M" give "A|B||M".
    m_refreshes.push_back(folder + "|" + displayPath + "|" + extension + "|" + model);
}

void RecordingResourceView::SetMainStatusText(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_mainStatus.push_back(text);
}
