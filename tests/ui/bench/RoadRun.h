#pragma once
// A road of a window started from the event loop and run until it is done, while a 2 ms timer on
// the GUI thread records the stalls it causes.
#include "support/StallMeter.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

struct RoadRun {
    double totalMs = 0;
    StallMeter::Gap longest;
};

inline RoadRun RunRoad(const std::function<void()>& start, const std::function<bool()>& done) {
    StallMeter meter;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&meter] { meter.Tick(); });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    const auto begin = std::chrono::steady_clock::now();
    meter.StartFromNow();
    tick.start();
    QTimer::singleShot(0, [&] {
        start();
        poll.start();
    });
    loop.exec();
    meter.Tick();
    return {
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count(),
        meter.Longest()};
}

// Runs the event loop for a second, so that the layout and paint a road leaves behind are not
// counted in the next road.
inline void LetTheWindowSettle() {
    const auto begin = std::chrono::steady_clock::now();
    RunRoad([] {},
            [begin] { return std::chrono::steady_clock::now() - begin > std::chrono::seconds(1); });
}
