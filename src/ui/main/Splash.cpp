/*
 * Loads the customer's logo at the size its options ask for, and shows the frameless splash window
 * that carries it. Without a usable logo file the loader returns a null pixmap, and its callers
 * then leave the label's present picture alone. The splash closes itself through reject, after its
 * time or on a left click, which ends the exec it is run with.
 */
#include "ui/main/Splash.h"

#include "core/Folders.h"
#include "core/LogoSize.h"
#include "core/RegularFile.h"
#include "ui/widgets/UiResources.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kFrameWidth = 11;

QLabel* MakeLabel(QWidget* parent, const QString& text, const char* style) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

} // namespace

QPixmap LoadCustomerLogo() {
    const std::string path = LogoFilePath(ReadLogoOptions(), g_strProgramFolder);
    // RegularFileProblem returns a description of the problem, so an empty answer lets the load go
    // on.
    if (path.empty() || !RegularFileProblem(path).empty())
        return {};
    QPixmap natural(QString::fromStdString(path));
    if (natural.isNull())
        return {};
    const LogoOptions options = ReadLogoOptions();
    const LogoSize size =
        ScaledLogoSize({natural.width(), natural.height()}, options.proportional, options.stretch);
    // ScaledLogoSize has already settled the proportions, so its width and height are taken
    // exactly.
    return natural.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ShowCustomerLogoWithin(QLabel* label, const QSize& area) {
    const QPixmap logo = LoadCustomerLogo();
    if (logo.isNull())
        return;
    // A logo is only ever shrunk here: for an area of 200 x 100, one of 150 x 80 stays as it is
    // and one of 400 x 100 becomes 200 x 50.
    const bool fits = logo.width() <= area.width() && logo.height() <= area.height();
    label->setPixmap(fits ? logo
                          : logo.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

Splash1::Splash1(int showMs) : m_logo(new QLabel(this)) {
    // Must precede the pixmaps below, whose ":/" paths are looked up in the program's resources.
    EnsureUiResources();
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setObjectName("Splash");
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(":/velmora3/product.png"));
    m_logo->setObjectName("SplashLogo");
    m_logo->setPixmap(QPixmap(":/velmora3/makerlogo.png"));
    auto* layout = new QGridLayout(this);
    // 11 + 8 = 19 pixels on each side: the painted frame plus a white gap, so no label covers the
    // frame.
    layout->setContentsMargins(kFrameWidth + 8, kFrameWidth + 8, kFrameWidth + 8, kFrameWidth + 8);
    layout->addWidget(picture, 0, 0, 4, 1);
    layout->addWidget(MakeLabel(this, "Velmora 3",
                                "color: rgb(0,0,204); background: white; font: bold 28px Arial;"),
                      0, 1);
    layout->addWidget(MakeLabel(this, "ZORVIK", "background: white; font: bold 16px Arial;"), 1, 1);
    layout->addWidget(MakeLabel(this,
                                QString::fromUtf8("Copyright \u00A9 ZORVIK. All rights reserved."),
                                "color: rgb(0,0,204); background: white; font: bold 14px Arial;"),
                      2, 1);
    layout->addWidget(m_logo, 3, 1);
    LoadLogo();
    // The timer is tied to this object, so a splash clicked away and destroyed early is not called
    // later.
    QTimer::singleShot(showMs, this, &QDialog::reject);
}

void Splash1::LoadLogo() {
    const QPixmap logo = LoadCustomerLogo();
    if (!logo.isNull())
        m_logo->setPixmap(logo);
}

void Splash1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::black, kFrameWidth));
    // The pen is centred on the outline, so each side moves in by 11 / 2 = 5 pixels; otherwise
    // about half the frame's width would fall outside the window.
    painter.drawRect(
        rect().adjusted(kFrameWidth / 2, kFrameWidth / 2, -kFrameWidth / 2, -kFrameWidth / 2));
}

void Splash1::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        reject();
    QDialog::mouseReleaseEvent(event);
}
