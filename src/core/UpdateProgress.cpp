/*
 * Passes progress calls to whichever view is installed, or to one that does nothing, so callers
 * need no null check. The page is worked out anew from g_strActionWord on each request, and the
 * view pointer and counters are atomic.
 */
#include "core/UpdateProgress.h"

namespace {

class SilentProgress : public IUpdateProgress {
public:
    void SetProgressRange(UpdatePage, int) override {}
    void SetProgressBar(UpdatePage, int) override {}
    void SetProgressText(UpdatePage, const std::string&) override {}
    void SetStatusLine(UpdatePage, const std::string&) override {}
    void Beep(int, int) override {}
};

SilentProgress g_silentProgress;
std::atomic<IUpdateProgress*> g_progress{nullptr};

} // namespace

std::atomic<int> g_nUpdateProgress{0};
std::atomic<int> g_nUpdateStatus{9};
SharedText g_strImageLineCount;

std::optional<UpdatePage> PageForMode(const std::string& pageMode) {
    if (pageMode == "AutomaticUpdate")
        return UpdatePage::Automatic;
    if (pageMode == "ManualUpdate")
        return UpdatePage::Manual;
    if (pageMode == "ProfileUpdate")
        return UpdatePage::Profile;
    if (pageMode == "BootmodeUpdate")
        return UpdatePage::Bootmode;
    return std::nullopt;
}

std::optional<UpdatePage> CurrentUpdatePage() {
    return PageForMode(g_strActionWord.Get());
}

IUpdateProgress& UpdateProgress() {
    // Loaded once, so the test and the use see the same view even if another is installed in
    // between.
    IUpdateProgress* progress = g_progress.load();
    return progress ? *progress : g_silentProgress;
}

// The view is not owned, so it must be uninstalled before it is destroyed.
void SetUpdateProgress(IUpdateProgress* progress) {
    g_progress.store(progress);
}

void ResetUpdateProgress() {
    g_nUpdateProgress = 0;
    // Read once, so all three calls go to the same page; the step count is zeroed even without
    // one.
    auto page = CurrentUpdatePage();
    if (!page)
        return;
    UpdateProgress().SetStatusLine(*page, "");
    UpdateProgress().SetProgressText(*page, "");
    UpdateProgress().SetProgressBar(*page, 0);
}

void ClearUpdateStatusLine() {
    if (auto page = CurrentUpdatePage())
        UpdateProgress().SetStatusLine(*page, "");
}
