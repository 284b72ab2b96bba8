/*
 * Draws a push button whose image and caption are placed by alignment flags. Loading the image or
 * resizing the button recomputes the image, text and focus rectangles, and painting only reads the
 * stored result. The flags are read both when laying out and when painting, so a change to them
 * moves the rectangles only at the next load or resize. The style draws just the bevel; image,
 * caption and focus frame are drawn over it by hand.
 */
#include "ui/widgets/ImageButton.h"

#include "ui/widgets/ReturnPress.h"
#include "ui/widgets/UiResources.h"

#include <QBitmap>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// Edges as the layout rules state them: right and bottom are exclusive.
struct Edges {
    // With exclusive edges a width is simply right minus left, and neighbouring parts are spaced
    // by plain sums.
    int left = 0, top = 0, right = 0, bottom = 0;
    QRect ToRect() const { return QRect(left, top, right - left, bottom - top); }
};

// Centres a length in the space when the space is larger, never nearer than 4 to its start.
void CentreWhenRoom(int space, int length, int& start, int& end) {
    // Without spare room the edges stay as the caller set them.
    if (space <= length)
        return;
    // A length of 16 in a space of 20 would start at 2; the minimum moves it to 4, so it ends at
    // 20.
    start = std::max((space - length) / 2, 4);
    end = start + length;
}

void PlaceImage(Edges& img, const QRect& c, QSize size, int flags) {
    const int w = size.width(), h = size.height();
    img = {6, 6, 6 + w, 6 + h};
    if (flags & kImageButtonImageRight) {
        // QRect::right() is the last pixel inside, hence the added 1 to get the exclusive edge.
        img.left = c.right() + 1 - w - 6;
        img.right = img.left + w;
    }
    if (flags & kImageButtonCentreVertically) {
        CentreWhenRoom(c.height(), h, img.top, img.bottom);
    } else if (flags & kImageButtonImageBottom) {
        // In a client 60 high from top 0, an image 16 high gets top 38 and bottom 54; a client too
        // low for it keeps the top at 6.
        img.top = std::max(c.bottom() + 1 - h - c.top() - 6, 6);
        img.bottom = img.top + h;
    }
    // Comes last, so with enough room centring overrides the right-hand placement.
    if (flags & kImageButtonCentreHorizontally)
        CentreWhenRoom(c.width(), w, img.left, img.right);
}

} // namespace

ImageButtonLayout LayoutImageAndText(const QRect& client, QSize size, int flags) {
    Edges img, text, focus;
    // The image goes first because the text and focus edges are measured from it.
    PlaceImage(img, client, size, flags);
    if (flags & kImageButtonShowText) {
        const int bottom = client.bottom() + 1, right = client.right() + 1;
        if (flags & kImageButtonCentreVertically) {
            text.top = 6, text.bottom = bottom - 6, focus.top = 4, focus.bottom = bottom - 4;
        } else if (flags & kImageButtonImageBottom) {
            text.top = 6, text.bottom = img.top - 6, focus.top = 4, focus.bottom = img.top - 4;
        } else {
            text.top = img.bottom + 6, text.bottom = bottom - 6;
            focus.top = img.bottom + 4, focus.bottom = bottom - 4;
        }
        if (!(flags & kImageButtonCentreVertically)) {
            text.left = 6, text.right = right - 6, focus.left = 4, focus.right = right - 4;
        } else if (flags & kImageButtonImageRight) {
            text.left = 6, text.right = img.left - 6, focus.left = 4, focus.right = img.left - 4;
        } else {
            // With a client of 100 by 30 and a 16 by 16 image at the left, the image spans 6 to
            // 22, the text 28 to 94 and the focus frame 26 to 96.
            text.left = img.right + 6, text.right = right - 6;
            focus.left = img.right + 4, focus.right = right - 4;
        }
    }
    return {img.ToRect(), text.ToRect(), focus.ToRect()};
}

CImageButton::CImageButton(QWidget* parent) : QPushButton(parent) {}

bool CImageButton::LoadBitmapImage() {
    EnsureUiResources();
    QPixmap image(":/velmora3/imagebutton.png");
    if (image.isNull())
        return false;
    // Magenta pixels of the picture become transparent.
    image.setMask(image.createMaskFromColor(QColor(255, 0, 255)));
    m_image = image;
    Relayout();
    return true;
}

void CImageButton::Relayout() {
    m_layout = LayoutImageAndText(rect(), m_image.size(), m_nAlignment);
    update();
}

void CImageButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    Relayout();
}

void CImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Caption and icon are emptied here because both are drawn below at their own places.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    // Image and caption move one pixel right and down together while the button is held; the focus
    // frame stays.
    const int shift = isDown() ? 1 : 0;
    if (HasImage()) {
        const QPoint at = m_layout.image.topLeft() + QPoint(shift, shift);
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        // Going through QIcon yields the greyed look for a disabled button.
        painter.drawPixmap(at, QIcon(m_image).pixmap(m_image.size(), mode));
    }
    // Without the flag the laid-out text rectangle is empty, so the caption is centred on the
    // whole button.
    const QRect textRect = (m_nAlignment & kImageButtonShowText) ? m_layout.text : rect();
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textRect.translated(shift, shift),
                     Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = (m_nAlignment & kImageButtonLaidOutFocus) ? m_layout.focus
                                                               : rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CImageButton::keyPressEvent(QKeyEvent* event) {
    if (!PressOnReturn(this, event))
        QPushButton::keyPressEvent(event);
}
