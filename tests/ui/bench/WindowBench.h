#pragma once
// What the benches of the windows do first: output line by line as it comes, windows offscreen.
// The figures name the run they come from, since the machine may be busy with other work.
#include <QByteArray>

#include <cstdio>

inline void StartWindowBench() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline void SayTheFiguresAreOfThisRun() {
    std::printf("The machine may be shared with other builds and tests: the figures are of this "
                "run only.\n");
}
