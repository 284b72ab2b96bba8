/*
 * Gives the reports their date and its printed form, from a replaceable clock that a mutex guards.
 */
#include "reports/ReportClock.h"

#include <ctime>
#include <mutex>

namespace {

std::mutex g_clockMutex;
ReportClock g_clock;

ReportDate LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts months from 0 and years from 1900.
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min};
}

} // namespace

ReportDate ReportNow() {
    ReportClock clock;
    {
        // Only the copy is made under the lock; a clock that itself calls SetReportClock would
        // otherwise deadlock.
        std::lock_guard lock(g_clockMutex);
        clock = g_clock;
    }
    return clock ? clock() : LocalNow();
}

ReportClock SetReportClock(ReportClock clock) {
    std::lock_guard lock(g_clockMutex);
    // After the swap `clock` holds the previous clock.
    std::swap(g_clock, clock);
    return clock;
}

std::string ReportDateText(const ReportDate& date) {
    return std::to_string(date.day) + " / " + std::to_string(date.month) + " / " +
           std::to_string(date.year) + " ( " + TwoDigits(date.hour) + " : " +
           TwoDigits(date.minute) + " )";
}

std::string TwoDigits(int value) {
    const std::string digits = std::to_string(value);
    return value >= 0 && value < 10 ? "0" + digits : digits;
}
