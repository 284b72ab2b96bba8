#pragma once
// A classic three-dimensional push button with a small built-in image beside its caption.
#include <QPixmap>
#include <QPushButton>

// Alignment flags of the image and the caption.
enum ImageButtonFlag {
    kImageButtonShowText = 0x01,
    kImageButtonImageRight = 0x02,
    kImageButtonCentreVertically = 0x04, // the caption stands beside the image
    kImageButtonImageBottom = 0x08,      // only without kImageButtonCentreVertically
    kImageButtonCentreHorizontally = 0x10,
    kImageButtonLaidOutFocus = 0x20,
};

struct ImageButtonLayout {
    QRect image;
    QRect text; // empty without kImageButtonShowText
    QRect focus;
};

// Rectangles are {left, top, right, bottom} as QRect(QPoint, QPoint) exclusive of the far edge.
ImageButtonLayout LayoutImageAndText(const QRect& client, QSize image, int flags);

class CImageButton : public QPushButton {
    Q_OBJECT
public:
    explicit CImageButton(QWidget* parent = nullptr);

    // The owner sets the flags before loading the image.
    int m_nAlignment = 0x25;

    bool LoadBitmapImage();
    bool HasImage() const { return !m_image.isNull(); }
    const ImageButtonLayout& Layout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Relayout();

    QPixmap m_image;
    ImageButtonLayout m_layout;
};
