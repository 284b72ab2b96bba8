#pragma once
// Return on a focused button presses that button, in every window: the key must stop at the
// button. A key that travels on to the window presses the window's default button instead (a
// file chooser closes, a dialog is accepted), which is what a keyboard user meets.
#include "LayoutInspector.h"

#include <vector>

class QWidget;

// The enabled, visible push buttons of the window that leave Return to the window. The buttons
// are pressed with their signals held, so the walk sets nothing in motion.
std::vector<LayoutFault> ReturnKeyFaults(QWidget* window);
