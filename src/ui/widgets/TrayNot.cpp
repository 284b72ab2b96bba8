#include "ui/widgets/TrayNot.h"

#include <QSystemTrayIcon>

namespace {
constexpr int kMaxTipLength = 127;
}

QString CutTrayTip(const QString& tip) {
    return tip.left(kMaxTipLength);
}

CTrayNot::CTrayNot(QObject* owner, const QIcon& icon) : QObject(owner), m_tip("Velmora3") {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon = new QSystemTrayIcon(icon, this);
    m_icon->setToolTip(m_tip);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    emit DoubleClicked();
                else if (reason == QSystemTrayIcon::Context)
                    emit ContextMenuRequested();
            });
    m_icon->show();
}

CTrayNot::~CTrayNot() {
    if (m_icon)
        m_icon->hide();
}

void CTrayNot::SetTip(const QString& tip) {
    m_tip = CutTrayTip(tip);
    if (m_icon)
        m_icon->setToolTip(m_tip);
}
