#pragma once
// The date and time the reports print. Tests set a fixed clock so their files compare byte for
// byte.
#include <functional>
#include <string>

struct ReportDate {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
};

using ReportClock = std::function<ReportDate()>;

// The local time now, by the clock in force.
ReportDate ReportNow();
// Installs a clock (an empty one restores the local time); returns the previous one.
ReportClock SetReportClock(ReportClock clock);

// "day / month / year ( hour : minute )"; hour and minute have two digits ("( 09 : 05 )").
std::string ReportDateText(const ReportDate& date);
// A number of at least two digits: "05", "11".
std::string TwoDigits(int value);
