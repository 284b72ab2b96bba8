#pragma once
// Return and Enter press the focused push button in any window, as users of desktop programs
// expect: Qt presses only the auto-default buttons of dialogs.
class QKeyEvent;
class QPushButton;

// True when the key was Return or Enter and the button was pressed.
bool PressOnReturn(QPushButton* button, const QKeyEvent* event);
