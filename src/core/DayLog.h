#pragma once
// The running English log of the program: Log/Day.log in the data folder, one file per day of use.
#include <atomic>
#include <cstddef>
#include <ctime>
#include <string>

// On at every start; switched from the notification-area menu, never stored.
extern std::atomic<bool> g_bLogEnabled;

// Appends the message, "<-->" and the local time in asctime form (Windows-1252, CR LF).
void WriteLog(const std::string& message);
// A job that loops can log without end (a script that jumps back to its own label logs every
// pass, its own lines and the link's). While a budget lives, the lines its thread writes are
// counted; once the limit is reached one line says so and the rest are not written. A budget
// opened inside another one on the same thread is part of it.
class ScopedLogBudget {
public:
    ScopedLogBudget(int limit, std::string suppressedLine);
    ~ScopedLogBudget();
    ScopedLogBudget(const ScopedLogBudget&) = delete;
    ScopedLogBudget& operator=(const ScopedLogBudget&) = delete;

    // False once the limit is reached; the first refusal writes the suppressed line.
    bool TakeLine();

private:
    int m_limit;
    std::string m_suppressedLine;
    int m_lines = 0;
    bool m_outermost;
};

// A line that says how a job ended: written whatever its thread's budget has left.
void WriteLogPastBudget(const std::string& message);

// Appends raw bytes as they are, with no separator and no time.
void WriteLogBytes(const char* bytes, size_t count);
// The local date and time in asctime form, with its final line feed.
std::string CurrentTimeText();
// At start-up: moves a Day.log of an earlier day to a file named after that day.
void RotateDayLog();

// The notification-area switches: both leave a line in the log.
void SwitchLoggingOn();
void SwitchLoggingOff();

// The clock of the log times and of the rotation; nullptr restores the system clock.
using LogClock = std::time_t (*)();
void SetLogClock(LogClock clock);
// The local time of that clock.
std::tm LocalTimeNow();
// The folder Log of the data folder.
std::string LogFolder();
