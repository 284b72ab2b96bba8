#pragma once
// Runs the event loop until a condition holds or the time is up (by default the one generous
// bound of the tests' events).
#include "support/EventBound.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Condition> bool WaitUntil(Condition condition, int timeoutMs = kEventBoundMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
