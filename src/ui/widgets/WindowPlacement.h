#pragma once
// Where a window opens when it takes over from, or is asked for by, another one.
class QWidget;

// Centres `window` over `anchor`, then moves it as little as needed to keep it whole on the
// available area of the anchor's screen (a window larger than that area keeps its top-left
// corner on it).
void CentreOverOnScreen(QWidget* window, const QWidget* anchor);
