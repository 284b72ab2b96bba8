#pragma once
// Day-log lines that carry script or package text. Scripts send the instrument's password
// commands like any other, so these lines are masked before they are written.
//
// A script can loop for ever (a JUMP back to its own label), and every pass logs its lines: the
// lines of one run are counted, and once a run has logged kScriptRunLogLimit of them one line
// says so and the rest of that run is not logged.
#include "core/DayLog.h"

#include <string>

inline constexpr int kScriptRunLogLimit = 100000;
inline constexpr const char* kScriptRunLogSuppressed =
    "Further log lines of this script run are suppressed";

void WriteScriptLog(const std::string& line);

// One script run on this thread, for as long as it lives: every day-log line of the thread, the
// link's included, counts toward the run's limit. A run started inside another one is part of it.
class ScopedScriptRun : public ScopedLogBudget {
public:
    explicit ScopedScriptRun(int logLimit = kScriptRunLogLimit)
        : ScopedLogBudget(logLimit, kScriptRunLogSuppressed) {}
};
