#pragma once
// How the automatic update job reaches its window: the controls it disables while it works, the
// download blinker, the offer it clears and the way back to the main window. Boxes and questions
// go through Prompts(). The window posts each call to the GUI thread; tests record them.
#include <string>

class IAutomaticUpdateView {
public:
    virtual ~IAutomaticUpdateView() = default;

    // Busy: Update and the navigation buttons disabled, the exit button reads Cancel (text 40)
    // and aborts. Idle: all enabled again, the exit button reads Exit (text 29).
    virtual void SetBusy(bool busy) = 0;
    // The "Downloading..." blinker of the progress text.
    virtual void SetDownloadBlink(bool on) = 0;
    // Empties the features and the available version.
    virtual void ClearOffer() = 0;
    // Hides the window and shows the main window, which re-detects when g_bRedetectOnShow is set.
    virtual void HandBack() = 0;
    // Opens a web page (an http or https address) with the desktop's handler.
    virtual void OpenPage(const std::string& address) = 0;
};
