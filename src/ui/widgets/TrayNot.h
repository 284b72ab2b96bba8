#pragma once
// The notification-area icon of the main window.
#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QIcon;

class CTrayNot : public QObject {
    Q_OBJECT
public:
    // Shows the icon with the tip "Velmora3" where the desktop has a notification area; elsewhere
    // the icon stays hidden and the object inactive.
    CTrayNot(QObject* owner, const QIcon& icon);
    ~CTrayNot() override;

    bool IsActive() const { return m_active; }
    // Tips are cut to 127 characters.
    void SetTip(const QString& tip);
    QString Tip() const { return m_tip; }
    QSystemTrayIcon* Icon() const { return m_icon; }

signals:
    // The icon was clicked or double-clicked: the way back to the window. Trays that speak
    // D-Bus send a single activation only, so both count.
    void Activated();

private:
    QSystemTrayIcon* m_icon;
    bool m_active;
    QString m_tip;
};

// The tip as the notification area takes it.
QString CutTrayTip(const QString& tip);
