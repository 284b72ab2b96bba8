/*
 * Measures the entries before the list opens, and paints the closed box in two steps so that its
 * label can carry the shortened text.
 */
#include "ui/widgets/ElidedComboBox.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// Room beside an entry of the list for its margins and a scroll bar.
constexpr int kListMargins = 32;

} // namespace

QString ElidedComboBox::ShownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style says how much room the arrow and frame leave for the text.
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width());
}

void ElidedComboBox::showPopup() {
    int widest = 0;
    // Measured anew at each opening, in the list's own font, so changed entries count. The width
    // has to be set before the base class shows the list.
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
    view()->setMinimumWidth(widest + kListMargins);
    QComboBox::showPopup();
}

void ElidedComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
