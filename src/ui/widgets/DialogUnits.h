#pragma once
// Dialog units of a template font at 96 dots per inch, for the dialogs whose geometry is given
// in them; everything else is laid out by Qt layouts.
#include <QFont>
#include <QRect>
#include <QSize>

// The font height in logical units for a point size: -(P x dpi / 72 + 0.5), truncated.
int TemplateFontHeight(int points, double dotsPerInch);
// Horizontal and vertical base units of the font: average letter width and line height.
QSize DialogBaseUnits(const QFont& font);
// x and width in quarters of the horizontal unit, y and height in eighths of the vertical one.
QRect DialogUnitsToPixels(const QRect& units, QSize baseUnits);
// The template font ("Tahoma" 8 points unless given) sized for 96 dots per inch.
QFont TemplateFont(const QString& face = "Tahoma", int points = 8);
