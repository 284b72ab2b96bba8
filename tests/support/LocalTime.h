#pragma once
// A moment given by its local calendar date and clock time, as the process's time zone reads it
// (summer time as the zone has it on that day).
#include <ctime>

inline std::time_t LocalTime(int year, int month, int day, int hour = 12, int minute = 0,
                             int second = 0) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}
