#pragma once
// How the update engine reaches the progress controls of the update window that the page mode
// (g_strActionWord) names. The windows install an implementation; tests install a recorder.
#include "core/AppFlags.h"

#include <atomic>
#include <optional>
#include <string>

enum class UpdatePage { Automatic, Manual, Profile, Bootmode };

// "AutomaticUpdate", "ManualUpdate", "ProfileUpdate", "BootmodeUpdate"; nothing for another mode.
std::optional<UpdatePage> PageForMode(const std::string& pageMode);
// The page of the current page mode.
std::optional<UpdatePage> CurrentUpdatePage();

class IUpdateProgress {
public:
    virtual ~IUpdateProgress() = default;
    virtual void SetProgressRange(UpdatePage page, int maximum) = 0;
    virtual void SetProgressBar(UpdatePage page, int position) = 0;
    virtual void SetProgressText(UpdatePage page, const std::string& text) = 0;
    virtual void SetStatusLine(UpdatePage page, const std::string& text) = 0;
    // The short attention tone a script asks for.
    virtual void Beep(int frequencyHz, int durationMs) = 0;
};

// The progress view in force; without an installed one every call does nothing.
IUpdateProgress& UpdateProgress();
// Installs a view (not owned); nullptr restores the silent default.
void SetUpdateProgress(IUpdateProgress* progress);

// Progress steps done in the current run.
extern std::atomic<int> g_nUpdateProgress;
// The current update result code; 9 is success.
extern std::atomic<int> g_nUpdateStatus;
// The line count of the image being sent, as decimal text.
extern SharedText g_strImageLineCount;

// Zeroes the step count and empties the page of the current mode (status line, progress text,
// progress bar).
void ResetUpdateProgress();
// Empties the status line of the page of the current mode.
void ClearUpdateStatusLine();
