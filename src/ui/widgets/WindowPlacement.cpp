#include "ui/widgets/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

int Clamped(int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

QSize FrameExtra(const QWidget* window) {
    return window->frameGeometry().size() - window->geometry().size();
}

// A window that has not been shown yet has no known frame: it will get one like the anchor's.
QSize OuterSize(const QWidget* window, const QWidget* anchor) {
    return window->size() + FrameExtra(window).expandedTo(FrameExtra(anchor));
}

} // namespace

void CentreOverOnScreen(QWidget* window, const QWidget* anchor) {
    // A window never shown nor sized yet would take its laid-out size only when shown: it is
    // centred at that size, not at the default one it has until then.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QSize size = OuterSize(window, anchor);
    const QRect over = anchor->frameGeometry();
    const QPoint centred(over.center().x() - size.width() / 2,
                         over.center().y() - size.height() / 2);
    const QScreen* screen = anchor->screen();
    if (!screen) {
        window->move(centred);
        return;
    }
    const QRect area = screen->availableGeometry();
    window->move(Clamped(centred.x(), size.width(), area.x(), area.width()),
                 Clamped(centred.y(), size.height(), area.y(), area.height()));
}
