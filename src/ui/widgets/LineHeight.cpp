#include "ui/widgets/LineHeight.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

int LineHeight(QWidget* control, int padding) {
    // The style sheet's font is the control's only once it is polished.
    control->ensurePolished();
    int frame = control->height() - control->contentsRect().height();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        frame += 2 * label->margin();
    return TextLineHeight(control->fontMetrics()) + frame + padding;
}

int TextLineHeight(const QFontMetrics& metrics) {
    // Qt lays a line out a pixel taller than the font's rounded height with some fonts (Noto
    // Sans, Carlito): the line's own height is what a text needs.
    return std::max(metrics.height(), metrics.size(Qt::TextSingleLine, "Ag").height());
}

void FitHeightToLine(QWidget* control, int padding) {
    control->setFixedHeight(LineHeight(control, padding));
}
