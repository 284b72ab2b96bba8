#include "core/DayLog.h"

#include "core/Folders.h"
#include "core/Settings.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string DateText(const std::tm& date) {
    return std::to_string(date.tm_mday) + "-" + std::to_string(date.tm_mon + 1) + "-" +
           std::to_string(date.tm_year + 1900);
}

std::string TodayText() {
    return DateText(LocalTimeNow());
}

// Digits only: from_chars of an unsigned refuses a sign.
bool ReadNumber(std::string_view& text, unsigned& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc()) {
        return false;
    }
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

bool ReadDash(std::string_view& text) {
    if (text.empty() || text.front() != '-') {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// Day-month-year of a real day, as the rotation stores it.
bool IsDateText(std::string_view text) {
    unsigned day = 0, month = 0, year = 0;
    if (!ReadNumber(text, day) || !ReadDash(text) || !ReadNumber(text, month) || !ReadDash(text) ||
        !ReadNumber(text, year) || !text.empty()) {
        return false;
    }
    if (year < 1000 || year > 9999 || month > 12 || day > 31) {
        return false;
    }
    return std::chrono::year_month_day{std::chrono::year(static_cast<int>(year)),
                                       std::chrono::month(month), std::chrono::day(day)}
        .ok();
}

// The day the log belongs to: the stored start date, or, when none was stored (the first start
// stores none) or it is no date, the day the log was last written.
std::string LogDate(const std::string& lastLaunch) {
    if (IsDateText(lastLaunch)) {
        return lastLaunch;
    }
    struct stat info {};
    if (::stat((LogFolder() + "/Day.log").c_str(), &info) != 0) {
        return TodayText(); // undated: it stays where it is
    }
    std::tm changed{};
    localtime_r(&info.st_mtime, &changed);
    return DateText(changed);
}

// The hh-mm-ss of the asctime text.
std::string TimeWithDashes() {
    std::string time = CurrentTimeText().substr(11, 8);
    for (char& c : time) {
        if (c == ':') {
            c = '-';
        }
    }
    return time;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL) {
        return false;
    }
    // A file system without the no-replace rename: a hard link refuses an existing name too.
    return ::link(from.c_str(), to.c_str()) == 0 && ::unlink(from.c_str()) == 0;
}

void MoveDayLogAside(const std::string& logDate) {
    std::string target = logDate + ".log";
    if (FileExistsInFolder(LogFolder(), target)) {
        target = logDate + "_" + TimeWithDashes() + ".log";
    }
    if (!RenameWithoutReplacing(LogFolder() + "/Day.log", LogFolder() + "/" + target)) {
        WriteLog("Access denied while renaming the file");
    }
}

} // namespace

void RotateDayLog() {
    const std::string lastLaunch = GetClientSetting("LastLaunch");
    const std::string today = TodayText();
    if (today == lastLaunch) {
        return;
    }
    const std::string logDate = LogDate(lastLaunch);
    if (logDate != today) {
        MoveDayLogAside(logDate);
    }
    SetClientSetting(today, "LastLaunch");
}
