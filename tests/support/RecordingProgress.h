#pragma once
// Records what the update engine shows on the progress controls of the update windows.
#include "core/UpdateProgress.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

struct ProgressPageState {
    int range = 0;
    int bar = 0;
    std::string text;
    std::string status;
    std::vector<std::string> statusHistory; // every status line written, empty ones included
    std::vector<int> barHistory;
};

class RecordingProgress : public IUpdateProgress {
public:
    // Installs itself for its lifetime.
    RecordingProgress();
    ~RecordingProgress() override;

    ProgressPageState Page(UpdatePage page) const;
    int BeepCount() const;

    void SetProgressRange(UpdatePage page, int maximum) override;
    void SetProgressBar(UpdatePage page, int position) override;
    void SetProgressText(UpdatePage page, const std::string& text) override;
    void SetStatusLine(UpdatePage page, const std::string& text) override;
    void Beep(int frequencyHz, int durationMs) override;

private:
    mutable std::mutex m_mutex;
    std::map<UpdatePage, ProgressPageState> m_pages;
    int m_beeps = 0;
};
