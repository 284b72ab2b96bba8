#include "ui/widgets/LineHeight.h"

#include <QLabel>

int LineHeight(QWidget* control, int padding) {
    // The style sheet's font is the control's only once it is polished.
    control->ensurePolished();
    int frame = control->height() - control->contentsRect().height();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        frame += 2 * label->margin();
    return control->fontMetrics().height() + frame + padding;
}

void FitHeightToLine(QWidget* control, int padding) {
    control->setFixedHeight(LineHeight(control, padding));
}
