/*
 * Drives windows from test code that has no user in front of it. ModalAnswerer polls with a timer,
 * because a modal box blocks its caller in a nested event loop where timers still fire.
 * DrainEvents runs the loop by hand until a round finds nothing to do.
 */
#include "ui/WindowHarness.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>

#include <gtest/gtest.h>

bool DrainEvents(int boundMs) {
    QElapsedTimer clock;
    clock.start();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (;;) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            return true;
        // The bound is checked only after a round that found work, so one long round can overrun
        // it.
        if (clock.elapsed() > boundMs)
            return false;
    }
}

QWidget* OpenModalWidget() {
    return QApplication::activeModalWidget();
}

void ExpectNoModalWidgetLeft() {
    QWidget* modal = OpenModalWidget();
    if (!modal)
        return;
    ADD_FAILURE() << "a modal window is still open: " << modal->metaObject()->className() << " \""
                  << modal->windowTitle().toStdString() << "\"";
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

ModalAnswerer::ModalAnswerer(QMessageBox::StandardButton button) : m_button(button) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { AnswerOpenModal(); });
    m_timer.start();
}

void ModalAnswerer::AnswerOpenModal() {
    QWidget* modal = OpenModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // Stopped before answering, since the answer may open another box, which this object must
    // leave alone.
    m_timer.stop();
    m_answered = true;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        m_text = box->text();
        if (QAbstractButton* button = box->button(m_button)) {
            button->click();
            return;
        }
    }
    // A message box lacking the wanted button also lands here, being a QDialog.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        const bool yes = m_button == QMessageBox::Ok || m_button == QMessageBox::Yes;
        yes ? dialog->accept() : dialog->reject();
        return;
    }
    modal->close();
}
