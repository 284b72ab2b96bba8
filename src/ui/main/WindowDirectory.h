#pragma once
// Top-level windows find each other by their finding name, the object name each one carries:
// "Velmora 3" (main), "Automatic", "Manual", "Profile", "Boot", "Resource", "Brantix".
#include <QString>

class QWidget;

// The window whose object name is the finding name, or nullptr.
QWidget* FindWindowByName(const QString& name);
// Hides `from` and shows the window found by name, centred over `from` and whole on its screen;
// false (nothing hidden) when no such window exists.
bool HandOverTo(QWidget* from, const QString& name);
// Puts the finding names back as captions of the member windows that hide.
void ResetFindingCaptions();
