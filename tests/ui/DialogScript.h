#pragma once
// Acts on modal dialogs as they open, in order, from inside their own event loops: each step
// waits for a dialog of its type to be the active modal widget and runs once on it.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class DialogScript {
public:
    DialogScript() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start();
    }

    template <class Dialog> void Then(std::function<void(Dialog*)> action) {
        m_steps.push_back([action](QWidget* widget) {
            auto* dialog = qobject_cast<Dialog*>(widget);
            if (!dialog)
                return false;
            action(dialog);
            return true;
        });
    }
    bool Done() const { return m_steps.empty(); }

private:
    void Step() {
        QWidget* modal = QApplication::activeModalWidget();
        if (m_steps.empty() || !modal || modal == m_lastHandled)
            return;
        if (m_steps.front()(modal)) {
            m_lastHandled = modal;
            m_steps.pop_front();
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_lastHandled;
    std::deque<std::function<bool(QWidget*)>> m_steps;
};
