/*
 * Hands work to the GUI thread through Qt's queued calls, either returning at once or blocking the
 * caller until the work has run.
 */
#include "ui/widgets/GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool IsGuiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void PostToGui(QObject* context, std::function<void()> work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

void RunOnGuiAndWait(QObject* context, const std::function<void()>& work) {
    // A blocking queued call to the caller's own thread would deadlock.
    if (IsGuiThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
}
