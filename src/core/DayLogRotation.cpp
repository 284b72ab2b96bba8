#include "core/DayLog.h"

#include "core/Folders.h"
#include "core/Settings.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string TodayText() {
    const std::tm today = LocalTimeNow();
    return std::to_string(today.tm_mday) + "-" + std::to_string(today.tm_mon + 1) + "-" +
           std::to_string(today.tm_year + 1900);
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

} // namespace

void RotateDayLog() {
    const std::string lastLaunch = GetClientSetting("LastLaunch");
    const std::string today = TodayText();
    if (today == lastLaunch) {
        return;
    }
    std::string target = lastLaunch + ".log";
    if (FileExistsInFolder(LogFolder(), target)) {
        target = lastLaunch + "_" + TimeWithDashes() + ".log";
    }
    if (!RenameWithoutReplacing(LogFolder() + "/Day.log", LogFolder() + "/" + target)) {
        WriteLog("Access denied while renaming the file");
    }
    SetClientSetting(today, "LastLaunch");
}
