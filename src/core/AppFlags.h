#pragma once
// Flags and values shared by every window and worker of the process.
#include <atomic>
#include <mutex>
#include <string>

// A text that several threads read and write.
class SharedText {
public:
    std::string Get() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    void Set(std::string text) {
        std::lock_guard lock(m_mutex);
        m_text = std::move(text);
    }
    bool operator==(const std::string& other) const { return Get() == other; }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

// The word handed from one activity to the next: the page mode of the update engine
// ("AutomaticUpdate", "ManualUpdate", "ProfileUpdate", "BootmodeUpdate"), the word that picks
// the status blinker's text, a server reply for the automatic window, the e-mail description.
extern SharedText g_strActionWord;

// Set while a firmware run or a resource receive runs; clearing it aborts the run.
extern std::atomic<bool> g_bTransferRunning;
// Set by a window that hands back, so the main window re-detects when it is shown.
extern std::atomic<bool> g_bRedetectOnShow;
// Set while a new version of the program is being downloaded.
extern std::atomic<bool> g_bSoftwareDownloadActive;
// The shutdown's abort-all: every download observes it, none clears it (each download has
// its own abort for Cancel).
extern std::atomic<bool> g_bDownloadAbort;
// Set while a listed channel plan has edits that were not saved.
extern std::atomic<bool> g_bPlanModified;
// Busy flags of the Advanced-utilities pages: each is set by the page whose job runs and read by
// the window, the other pages and the exit.
extern std::atomic<bool> g_bTerminalConnected;
extern std::atomic<bool> g_bMonitorRunning;
extern std::atomic<bool> g_bPlanTransferBusy;
extern std::atomic<bool> g_bDataloggerBusy;
extern std::atomic<bool> g_bStartHidden;
extern std::atomic<bool> g_bInTray;

// Link time-outs in milliseconds, set once at start-up from Client.xml.
extern std::atomic<int> g_nXonTimeoutMs;
extern std::atomic<int> g_nAckTimeoutMs;
