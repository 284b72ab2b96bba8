/*
 * Keeps firmware reminders as small Windows-1252 files of Key=value lines and works out when they
 * fall due. LoadDue reads the folder, parses its files and returns the reminders whose date has
 * come; the file name it fills in is what ApplyChoice takes to postpone or delete one.
 * SaveForEquipment writes a first reminder under the product number. Both writers take the new
 * date from NextDueDate and hand the text to ReplaceFileContents. The store remembers only the
 * folder, so the files on disk are the whole state.
 */
#include "core/ReminderStore.h"

#include "core/FileNames.h"
#include "core/Numbers.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "core/WholeFileRead.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Accepts LF and CR LF line ends: getline removes the LF, and a CR left at the end is dropped
// here.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream(text);
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// rfind with position 0 tests only the start of the text instead of searching all of it.
bool StartsWith(const std::string& text, const char* key) {
    return text.rfind(key, 0) == 0;
}

// Splits at the first equals sign, so a value may itself contain one. A line without one gives an
// empty value.
std::string ValueOf(const std::string& line) {
    const size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

// Four short lines, each value a reply of the instrument.
constexpr size_t kReminderMaxFileBytes = 4096;

// On failure the problem is passed to TellUnreadFile and bytes stays untouched.
bool ReadFile(const std::string& path, std::string& bytes) {
    WholeFileRead file = ReadWholeFile(path, kReminderMaxFileBytes);
    if (!file.failure.empty()) {
        TellUnreadFile(path, file.failure);
        return false;
    }
    bytes = std::move(file.bytes);
    return true;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative values other than EOF, hence the casts for bytes above
        // 127.
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The files of a folder in name order without regard to case, as users see them listed;
// readdir's order is arbitrary.
std::vector<fs::path> FilesByName(const std::string& folder) {
    std::error_code error;
    std::vector<fs::path> files;
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (!entry.is_directory(error))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return LessIgnoringCase(a.filename().string(), b.filename().string());
    });
    return files;
}

// As a plain count of days, a date can be added to without any care for month ends or leap years.
// The date must be a real one.
std::chrono::sys_days DaysOf(const ReminderDate& date) {
    using namespace std::chrono;
    return sys_days(year(date.year) / month(static_cast<unsigned>(date.month)) /
                    day(static_cast<unsigned>(date.day)));
}

ReminderDate DateOf(std::chrono::sys_days days) {
    const std::chrono::year_month_day date(days);
    return {static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(static_cast<unsigned>(date.month())), static_cast<int>(date.year())};
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

} // namespace

ReminderDate ParseReminderDate(const std::string& text) {
    ReminderDate date;
    // For "5-3-2010" the first two characters are "5-", and AtoiLeading stops at the dash, giving
    // 5. The month is read from "3-" in the same way, and the year is what follows the last dash.
    date.day = AtoiLeading(text.substr(0, std::min<size_t>(2, text.size())));
    const size_t firstDash = text.find('-');
    if (firstDash != std::string::npos)
        date.month = AtoiLeading(text.substr(firstDash + 1, 2));
    const size_t lastDash = text.rfind('-');
    if (lastDash != std::string::npos)
        date.year = AtoiLeading(text.substr(lastDash + 1));
    return date;
}

std::string FormatReminderDate(const ReminderDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.day, date.month, date.year);
    return text;
}

Reminder ParseReminderText(const std::string& text) {
    Reminder reminder;
    // Converted to UTF-8 first, so the fields hold UTF-8. When a key occurs twice, the later line
    // wins.
    for (const std::string& line : SplitLines(Cp1252ToUtf8(text))) {
        if (StartsWith(line, "Sno"))
            reminder.productNumber = ValueOf(line);
        else if (StartsWith(line, "Version"))
            reminder.version = ValueOf(line);
        else if (StartsWith(line, "Eqname"))
            reminder.equipmentName = ValueOf(line);
        else if (StartsWith(line, "Date"))
            reminder.date = ParseReminderDate(ValueOf(line));
    }
    return reminder;
}

std::string FormatReminderText(const std::string& productNumber, const std::string& version,
                               const std::string& equipmentName, const ReminderDate& date) {
    // The reverse of the conversion in ParseReminderText: the arguments are UTF-8, the result is
    // Windows-1252 bytes.
    return Utf8ToCp1252(JoinLines({"Sno=" + productNumber, "Version=" + version,
                                   "Eqname=" + equipmentName, "Date=" + FormatReminderDate(date)}));
}

// Compares the year first, then the month, then the day. A date left at all 0 lies before any real
// day, so a reminder with an unreadable date is due rather than lost.
bool IsReminderDue(const ReminderDate& due, const ReminderDate& today) {
    if (due.year != today.year)
        return due.year < today.year;
    if (due.month != today.month)
        return due.month < today.month;
    return today.day >= due.day;
}

int DaysToNextMonday(int weekday) {
    // Sunday (0) gives 1, Saturday (6) gives 2, and Monday (1) gives 7, never 0, so the reminder
    // always moves to a later day.
    return weekday == 0 ? 1 : 8 - weekday;
}

ReminderDate LocalDate(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900.
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

ReminderDate AddCalendarDays(const ReminderDate& date, int days) {
    // The day count carries over month and year ends: 31-12-2010 plus 1 day is 01-01-2011.
    return DateOf(DaysOf(date) + std::chrono::days(days));
}

int WeekdayOf(const ReminderDate& date) {
    return static_cast<int>(std::chrono::weekday(DaysOf(date)).c_encoding());
}

ReminderDate NextDueDate(ReminderChoice choice, std::time_t now) {
    const ReminderDate today = LocalDate(now);
    // On Wednesday 10-03-2010 the weekday is 3, so NextMonday adds 8 - 3 = 5 days and gives
    // 15-03-2010. Other choices add one day; both callers deal with Delete before they get here.
    const int days = choice == ReminderChoice::NextMonday ? DaysToNextMonday(WeekdayOf(today)) : 1;
    return AddCalendarDays(today, days);
}

CReminderStore::CReminderStore(std::string folder) : m_folder(std::move(folder)) {}

std::string CReminderStore::PathOf(const std::string& fileName) const {
    return (fs::path(m_folder) / fileName).string();
}

std::vector<Reminder> CReminderStore::LoadDue(const ReminderDate& today) const {
    std::error_code error;
    // A failure is not reported; the listing below is then simply empty.
    fs::create_directories(m_folder, error);
    std::vector<Reminder> due;
    for (const fs::path& path : FilesByName(m_folder)) {
        std::string bytes;
        // One unreadable file does not keep the other reminders from being shown.
        if (!ReadFile(path.string(), bytes))
            continue;
        Reminder reminder = ParseReminderText(bytes);
        reminder.fileName = path.filename().string();
        if (IsReminderDue(reminder.date, today))
            due.push_back(std::move(reminder));
    }
    return due;
}

bool CReminderStore::SaveForEquipment(const std::string& productNumber, const std::string& version,
                                      const std::string& equipmentName, ReminderChoice choice,
                                      std::time_t now) const {
    const std::string fileName = productNumber + ".txt";
    // The product number becomes part of a path, so it is checked before anything is deleted or
    // written.
    if (!IsPlainFileName(productNumber) || !IsPlainFileName(fileName))
        return false;
    if (choice == ReminderChoice::Delete) {
        std::error_code ignored;
        // The outcome is ignored, so a reminder that is already gone counts as deleted.
        fs::remove(PathOf(fileName), ignored);
        return true;
    }
    return static_cast<bool>(ReplaceFileContents(
        PathOf(fileName),
        FormatReminderText(productNumber, version, equipmentName, NextDueDate(choice, now))));
}

bool CReminderStore::ApplyChoice(const std::string& fileName, ReminderChoice choice,
                                 std::time_t now) const {
    std::string bytes;
    // The file is read before the choice is looked at, so one that cannot be read is not deleted
    // either.
    if (!IsPlainFileName(fileName) || !ReadFile(PathOf(fileName), bytes))
        return false;
    if (choice == ReminderChoice::Delete) {
        std::error_code ignored;
        fs::remove(PathOf(fileName), ignored);
        return true;
    }
    std::string sno, version, name;
    // The lines are copied as raw bytes, without the conversion that ParseReminderText does, so
    // they return to the file unchanged. The old date and unknown lines are dropped, and a missing
    // key leaves an empty line in its place.
    for (const std::string& line : SplitLines(bytes)) {
        if (StartsWith(line, "Sno"))
            sno = line;
        else if (StartsWith(line, "Version"))
            version = line;
        else if (StartsWith(line, "Eqname"))
            name = line;
    }
    const std::string date = "Date=" + FormatReminderDate(NextDueDate(choice, now));
    return static_cast<bool>(
        ReplaceFileContents(PathOf(fileName), JoinLines({sno, version, name, date})));
}
