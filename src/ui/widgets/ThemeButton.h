#pragma once
// The skinned push button of the program's dialogs: one cell of the built-in skin strip per
// state, scaled with fixed margins, and the button's own text centred over it.
#include <QPixmap>
#include <QPushButton>

enum class SkinCell { Normal, Hot, Pressed, Disabled };

struct SkinMargins {
    int left;
    int right;
    int top;
    int bottom;
};

// The cell a button shows: disabled wins over pressed, pressed over hot; a focused button looks
// normal.
SkinCell SkinCellFor(bool pressed, bool disabled, bool hot);
// The cell's rectangle in the skin strip (34 x 23 cells stacked from the top).
QRect SkinCellRect(SkinCell cell);

class ThemeButton : public QPushButton {
    Q_OBJECT
public:
    explicit ThemeButton(QWidget* parent = nullptr);

    // Styles 1 to 4 choose the sizing margins; any other style, or a second call, returns false
    // and changes nothing.
    bool SetSkin(const QString& fontFace, int style);
    bool HasSkin() const { return !m_skin.isNull(); }
    bool IsHot() const { return m_hot; }
    SkinCell CurrentCell() const;
    // Where the caption is painted: clear of the skin's rounded edges.
    QRect TextArea() const;
    // A skinned button needs its caption, a little air and the skin's edges.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap m_skin;
    SkinMargins m_margins{0, 0, 0, 0};
    bool m_hot = false;
};
