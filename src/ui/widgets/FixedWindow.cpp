/*
 * Adjusts the window's flags once, then watches its state changes for as long as it lives.
 */
#include "ui/widgets/FixedWindow.h"

#include <QEvent>
#include <QWidget>

namespace {

constexpr Qt::WindowStates kStretchedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

class UnmaximiseFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && event->type() == QEvent::WindowStateChange &&
            (window->windowState() & kStretchedStates))
            window->setWindowState(window->windowState() & ~kStretchedStates);
        return false;
    }
};

} // namespace

void KeepWindowUnmaximised(QWidget* window) {
    // With CustomizeWindowHint the default title bar parts are off, so each one wanted is named.
    window->setWindowFlags((window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint) &
                           ~Qt::WindowMaximizeButtonHint);
    window->installEventFilter(new UnmaximiseFilter(window));
}
