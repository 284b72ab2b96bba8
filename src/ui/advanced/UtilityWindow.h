#pragma once
// The Advanced-utilities window as its pages reach it. A page that runs a job keeps the user away
// from the window's own ways to the port and out (its port list, Detect and Exit) and greys the
// window's menu bar until the job ends.
class QWidget;

class IUtilityWindow {
public:
    virtual ~IUtilityWindow() = default;
    virtual void SetPortControlsEnabled(bool enable) = 0;
    // The top-level entries of the menu bar.
    virtual void DisableMenuBar() = 0;
    virtual void EnableMenuBar() = 0;
};

// The window that holds the page; a page shown on its own gets one that changes nothing.
IUtilityWindow& UtilityWindowOf(const QWidget& page);
