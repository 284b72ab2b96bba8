#pragma once
// Heights of controls that show one line of text, taken from the font the control really uses
// (its style sheet's included): a machine may give a taller stand-in for the family asked for.
class QFontMetrics;
class QWidget;

// One line of the control's font, its frame and margins, and `padding` pixels more.
int LineHeight(QWidget* control, int padding = 0);
// Fixes the control's height to that.
void FitHeightToLine(QWidget* control, int padding = 0);
// One line of text in that font, as Qt lays it out.
int TextLineHeight(const QFontMetrics& metrics);
