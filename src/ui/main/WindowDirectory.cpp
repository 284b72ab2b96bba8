/*
 * Looks up top-level windows by object name and swaps one for another on screen, so the windows
 * need no pointers to each other.
 */
#include "ui/main/WindowDirectory.h"

#include "ui/widgets/WindowPlacement.h"

#include <QApplication>
#include <QWidget>

QWidget* FindWindowByName(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == name)
            return window;
    return nullptr;
}

bool HandOverTo(QWidget* from, const QString& name) {
    QWidget* to = FindWindowByName(name);
    if (!to)
        return false;
    // Centring comes before the hide, while `from` still stands where the user sees it.
    CentreOverOnScreen(to, from);
    from->hide();
    to->show();
    to->raise();
    to->activateWindow();
    return true;
}

void ResetFindingCaptions() {
    for (const char* name : {"Profile", "Resource", "Manual", "Automatic"})
        if (QWidget* window = FindWindowByName(name))
            window->setWindowTitle(name);
}
