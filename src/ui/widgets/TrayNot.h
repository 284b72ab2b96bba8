#pragma once
// The notification-area icon of the main window.
#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QIcon;

class CTrayNot : public QObject {
    Q_OBJECT
public:
    // Shows the icon with the tip "Velmora3". Where the desktop has no notification area the
    // object stays inactive.
    CTrayNot(QObject* owner, const QIcon& icon);
    ~CTrayNot() override;

    bool IsActive() const { return m_icon != nullptr; }
    // Tips are cut to 127 characters.
    void SetTip(const QString& tip);
    QString Tip() const { return m_tip; }
    QSystemTrayIcon* Icon() const { return m_icon; }

signals:
    void DoubleClicked();
    void ContextMenuRequested();

private:
    QSystemTrayIcon* m_icon = nullptr;
    QString m_tip;
};

// The tip as the notification area takes it.
QString CutTrayTip(const QString& tip);
