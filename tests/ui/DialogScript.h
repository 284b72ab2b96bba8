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
        // Taken off first: a step that runs the event loop must not run again on its own dialog,
        // and a dialog it opens is the next step's.
        std::function<bool(QWidget*)> step = std::move(m_steps.front());
        m_steps.pop_front();
        const QPointer<QWidget> previous = m_lastHandled;
        m_lastHandled = modal;
        if (!step(modal)) {
            m_steps.push_front(std::move(step));
            m_lastHandled = previous;
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_lastHandled;
    std::deque<std::function<bool(QWidget*)>> m_steps;
};
