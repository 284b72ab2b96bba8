/*
 * Stores the latest value of each progress control by page, with the history of bar positions and
 * status lines, for a test to read back. Setters and readers share one mutex, and Page returns a
 * copy, so the engine may report from another thread.
 */
#include "support/RecordingProgress.h"

RecordingProgress::RecordingProgress() {
    SetUpdateProgress(this);
}

RecordingProgress::~RecordingProgress() {
    // Clears the installed object rather than restoring an earlier one, so recorders do not nest.
    SetUpdateProgress(nullptr);
}

ProgressPageState RecordingProgress::Page(UpdatePage page) const {
    std::lock_guard lock(m_mutex);
    auto found = m_pages.find(page);
    // A page that was never written reads as zeros and empty texts.
    return found == m_pages.end() ? ProgressPageState{} : found->second;
}

int RecordingProgress::BeepCount() const {
    std::lock_guard lock(m_mutex);
    return m_beeps;
}

void RecordingProgress::SetProgressRange(UpdatePage page, int maximum) {
    std::lock_guard lock(m_mutex);
    m_pages[page].range = maximum;
}

void RecordingProgress::SetProgressBar(UpdatePage page, int position) {
    std::lock_guard lock(m_mutex);
    m_pages[page].bar = position;
    m_pages[page].barHistory.push_back(position);
}

void RecordingProgress::SetProgressText(UpdatePage page, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_pages[page].text = text;
}

void RecordingProgress::SetStatusLine(UpdatePage page, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_pages[page].status = text;
    m_pages[page].statusHistory.push_back(text);
}

void RecordingProgress::Beep(int, int) {
    std::lock_guard lock(m_mutex);
    ++m_beeps;
}
