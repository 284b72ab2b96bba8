/*
 * Paints a push button from a picture that holds one cell for each button state, and falls back to
 * the plain Qt button until a skin is set. SetSkin loads the picture, margins and font once. Each
 * paint then picks the cell from the enabled, pressed and hover state, stretches it over the
 * button in nine parts and draws the caption and focus frame on top. Enter and leave events keep
 * the hover state that this choice reads.
 */
#include "ui/widgets/ThemeButton.h"

#include "ui/widgets/ReturnPress.h"
#include "ui/widgets/UiResources.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace {

constexpr int kCellWidth = 34;
constexpr int kCellHeight = 23;
constexpr int kCaptionPixelHeight = 14;
// The skin's edges are drawn this far into the button.
constexpr int kEdgeWidth = 4;
// Room left around a caption.
constexpr int kCaptionAir = 6;

// An unknown style returns false and leaves the margins untouched.
bool MarginsForStyle(int style, SkinMargins& margins) {
    switch (style) {
    case 1:
        margins = {13, 12, 11, 11};
        return true;
    case 2:
        margins = {8, 8, 8, 8};
        return true;
    case 3:
    case 4:
        margins = {8, 8, 9, 9};
        return true;
    default:
        return false;
    }
}

// Corners keep their size, edges stretch along their length, the centre both ways.
void DrawNineSlice(QPainter& painter, const QRect& target, const QPixmap& source, const QRect& cell,
                   const SkinMargins& m) {
    // The four cuts bound three columns. With margins of 8, a cell 34 wide is cut at 0, 8, 26 and
    // 34, and a button 100 wide at 0, 8, 92 and 100, so the 18 middle pixels stretch to 84.
    const int xs[4] = {cell.left(), cell.left() + m.left, cell.right() + 1 - m.right,
                       cell.right() + 1};
    const int ys[4] = {cell.top(), cell.top() + m.top, cell.bottom() + 1 - m.bottom,
                       cell.bottom() + 1};
    const int xt[4] = {target.left(), target.left() + m.left, target.right() + 1 - m.right,
                       target.right() + 1};
    const int yt[4] = {target.top(), target.top() + m.top, target.bottom() + 1 - m.bottom,
                       target.bottom() + 1};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // QRect built from two points includes its second point, hence the 1 taken off each
            // far cut.
            const QRect from(QPoint(xs[col], ys[row]), QPoint(xs[col + 1] - 1, ys[row + 1] - 1));
            const QRect to(QPoint(xt[col], yt[row]), QPoint(xt[col + 1] - 1, yt[row + 1] - 1));
            // A button no larger than its two margins together leaves nothing for the middle part,
            // which is then skipped.
            if (to.width() > 0 && to.height() > 0)
                painter.drawPixmap(to, source, from);
        }
}

} // namespace

SkinCell SkinCellFor(bool pressed, bool disabled, bool hot) {
    // The order sets the priority: disabled wins over pressed, and pressed over hot.
    if (disabled)
        return SkinCell::Disabled;
    if (pressed)
        return SkinCell::Pressed;
    return hot ? SkinCell::Hot : SkinCell::Normal;
}

QRect SkinCellRect(SkinCell cell) {
    const int row = cell == SkinCell::Normal    ? 0
                    : cell == SkinCell::Hot     ? 1
                    : cell == SkinCell::Pressed ? 2
                                                : 3;
    // The cells lie in one column, so the pressed one starts at 2 * 23 = 46.
    return QRect(0, row * kCellHeight, kCellWidth, kCellHeight);
}

ThemeButton::ThemeButton(QWidget* parent) : QPushButton(parent) {
    // Makes Qt repaint the button when the pointer enters or leaves.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

bool ThemeButton::SetSkin(const QString& fontFace, int style) {
    SkinMargins margins;
    // A skin is set once: a further call fails, as does an unknown style.
    if (HasSkin() || !MarginsForStyle(style, margins))
        return false;
    EnsureUiResources();
    QPixmap skin(":/velmora3/skin.png");
    if (skin.isNull())
        return false;
    // Members and font change only after the picture has loaded, so a failed call leaves the
    // button as it was.
    m_skin = skin;
    m_margins = margins;
    QFont caption(fontFace);
    caption.setPixelSize(kCaptionPixelHeight);
    caption.setWeight(QFont::Normal);
    setFont(caption);
    update();
    return true;
}

SkinCell ThemeButton::CurrentCell() const {
    return SkinCellFor(isDown(), !isEnabled(), m_hot);
}

QSize ThemeButton::sizeHint() const {
    if (!HasSkin())
        return QPushButton::sizeHint();
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    // A caption 50 wide and 17 high gives 50 + 2 * 10 = 70 by 17 + 8 = 25; a lower caption still
    // gets the height of a skin cell.
    return QSize(caption.width() + 2 * (kEdgeWidth + kCaptionAir),
                 std::max(caption.height() + 2 * kEdgeWidth, kCellHeight));
}

QRect ThemeButton::TextArea() const {
    // Taking 2 pixels off the bottom alone lifts the centred caption by one.
    return rect().adjusted(kEdgeWidth, 0, -kEdgeWidth, -2);
}

void ThemeButton::paintEvent(QPaintEvent* event) {
    if (!HasSkin()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    DrawNineSlice(painter, rect(), m_skin, SkinCellRect(CurrentCell()), m_margins);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(TextArea(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void ThemeButton::enterEvent(QEnterEvent* event) {
    // CurrentCell reads this flag at the next paint, so it is set before the update is asked for.
    m_hot = true;
    update();
    QPushButton::enterEvent(event);
}

void ThemeButton::leaveEvent(QEvent* event) {
    m_hot = false;
    update();
    QPushButton::leaveEvent(event);
}

void ThemeButton::keyPressEvent(QKeyEvent* event) {
    // Other keys, such as Space, keep Qt's own handling.
    if (!PressOnReturn(this, event))
        QPushButton::keyPressEvent(event);
}
