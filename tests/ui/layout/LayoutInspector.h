#pragma once
// Walks a shown window as a user sees it: every text fits the control that shows it (measured
// with the control's own font), no two visible controls of one parent overlap, no control sticks
// out of its parent, no control of its own hides beyond the sides of a scroll area's visible part,
// and the window lies whole on the available area of its screen.
#include <QRect>
#include <QString>

#include <vector>

class QWidget;

struct LayoutFault {
    QString widget; // the control's class and object name, or its text when it has no name
    QString what;
};

// A title bar and the frame of a window manager come on top of what Qt reports without one:
// a window must leave room for them.
inline constexpr int kTitleBarAllowance = 32;
inline constexpr int kFrameAllowance = 4;

std::vector<LayoutFault> LayoutFaults(const QWidget* window);
// Only whether the window lies whole on the available area of its screen.
std::vector<LayoutFault> PlacementFaults(const QWidget* window);
