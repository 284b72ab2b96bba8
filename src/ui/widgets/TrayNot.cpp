/*
 * Wraps one QSystemTrayIcon, which it owns as a child object, and turns its clicks into
 * Activated().
 */
#include "ui/widgets/TrayNot.h"

#include <QSystemTrayIcon>

namespace {
constexpr int kMaxTipLength = 127;
}

QString CutTrayTip(const QString& tip) {
    return tip.left(kMaxTipLength);
}

CTrayNot::CTrayNot(QObject* owner, const QIcon& icon)
    : QObject(owner), m_icon(new QSystemTrayIcon(icon, this)),
      m_active(QSystemTrayIcon::isSystemTrayAvailable()), m_tip("Velmora3") {
    m_icon->setToolTip(m_tip);
    // Other reasons, such as a request for the context menu, emit nothing.
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit Activated();
            });
    if (m_active)
        m_icon->show();
}

CTrayNot::~CTrayNot() {
    m_icon->hide();
}

void CTrayNot::SetTip(const QString& tip) {
    // The cut text is what is kept, so Tip() matches what the icon shows.
    m_tip = CutTrayTip(tip);
    m_icon->setToolTip(m_tip);
}
