#pragma once
// The splash box shown at start-up and at the end: white with a thick black frame, the product
// picture, name and the customer logo when one is configured. Closes itself or at a click.
#include <QDialog>

class QLabel;
class QSize;

class Splash1 : public QDialog {
    Q_OBJECT
public:
    explicit Splash1(int showMs = 2000);

    QLabel* LogoLabel() const { return m_logo; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void LoadLogo();

    QLabel* m_logo;
};

// Loads the configured customer logo at its shown size; a null pixmap when none is configured
// or the file cannot be loaded.
QPixmap LoadCustomerLogo();

// Shows the configured customer logo on the label, scaled down to fit the area when it is larger;
// leaves the label as it is when there is no logo.
void ShowCustomerLogoWithin(QLabel* label, const QSize& area);
