/*
 * Converts point sizes and dialog units to pixels, rounding to the nearest whole number.
 */
#include "ui/widgets/DialogUnits.h"

#include <QFontMetrics>

namespace {
// Adding 0.5 before truncating rounds positive values: 7 units with base 6 and divisor 4 give
// 10.5, so 11.
int Scale(int value, int unit, int divisor) {
    return static_cast<int>(static_cast<double>(value) * unit / divisor + 0.5);
}
} // namespace

int TemplateFontHeight(int points, double dotsPerInch) {
    return -static_cast<int>(points * dotsPerInch / 72.0 + 0.5);
}

QFont TemplateFont(const QString& face, int points) {
    QFont font(face);
    // 8 points give 8 * 96 / 72 = 10.67, so a height of -11; Qt wants the positive 11.
    font.setPixelSize(-TemplateFontHeight(points, 96.0));
    return font;
}

QSize DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

QRect DialogUnitsToPixels(const QRect& units, QSize base) {
    return QRect(Scale(units.x(), base.width(), 4), Scale(units.y(), base.height(), 8),
                 Scale(units.width(), base.width(), 4), Scale(units.height(), base.height(), 8));
}
