#pragma once
// Dialogs the program runs to their answer block only the window they belong to: the
// notification-area icon is a window of its own, and its menu (with Exit) must open while one
// waits, as it does while a message box waits.
class QDialog;

// Runs the dialog modal to its parent's window; gives what exec() gives.
int ExecModalToItsWindow(QDialog& dialog);
