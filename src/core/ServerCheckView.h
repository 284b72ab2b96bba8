#pragma once
// How the update server's checks reach the main window: the controls greyed while the
// automatic-update check asks, the red "up to date" blink of the status line, the status texts of
// the reminder checks, and the hand-over to the automatic update window. Boxes go through
// Prompts(), the single-instrument reminder through ReminderPrompt(). The desktop program installs
// an implementation that posts to the GUI thread; tests install a recorder. Without one every
// call does nothing.
#include <string>

class IServerCheckView {
public:
    virtual ~IServerCheckView() = default;

    // The six main-window buttons (Automatic, Manual, Resource, Advanced utilities, Detect, Run
    // PRO file) and the port list.
    virtual void EnableCheckControls(bool enable) = 0;
    // Stops the main window's status blinker (the "checking" blink of the button handler).
    virtual void StopStatusBlinker() = 0;
    // Starts blinking the text in red (Arial 18 bold on light grey) on the status line on a GUI
    // timer: shown for periodMs, blank for periodMs, `times` times. Returns at once; the check
    // waits the blink's length itself and then calls RestoreStatusLine.
    virtual void BlinkUpToDate(const std::string& text, int periodMs, int times) = 0;
    // After every automatic-update check (then the controls are enabled and the status blinker
    // stopped): the red blink stopped, the status line blue (Arial 16 bold on light grey) and
    // empty.
    virtual void RestoreStatusLine() = 0;
    // The main window's status text (3511) and the Advanced-utilities one, both.
    virtual void SetStatusTexts(const std::string& text) = 0;
    // Newer firmware: reset the finding captions, hide the main window and show the window
    // "Automatic" (it reads the reply from g_strActionWord when shown).
    virtual void ShowAutomaticUpdate() = 0;
};

IServerCheckView& ServerCheckView();
// Installs an implementation (not owned); nullptr restores the silent default.
void SetServerCheckView(IServerCheckView* view);
