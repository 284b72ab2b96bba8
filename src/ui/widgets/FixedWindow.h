#pragma once
// Windows laid out like dialogs keep the size they were laid out for.
class QWidget;

// Takes the maximise button away and undoes a maximised or full-screen state asked for anyway
// (a title-bar double click, a window-manager key, showMaximized). The caller fixes the size.
// Call before the window is first shown: changing the flags of a shown window hides it.
void KeepWindowUnmaximised(QWidget* window);
