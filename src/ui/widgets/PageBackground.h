#pragma once
// The background of the Advanced-utilities pages and their panels: one picture drawn at its own
// size from the page's top-left corner, over the pages' light grey where the page is larger.
class QPixmap;
class QWidget;

const QPixmap& PageBackground();
// Call from the page's paintEvent.
void PaintPageBackground(QWidget& page);
