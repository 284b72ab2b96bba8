#pragma once
// Firmware reminders: one small file per instrument, Reminder/<product number>.txt in the data
// folder, telling from which day the user wants to be reminded of a newer firmware again.
#include <ctime>
#include <string>
#include <vector>

struct ReminderDate {
    int day = 0;
    int month = 0;
    int year = 0;
    bool operator==(const ReminderDate&) const = default;
};

struct Reminder {
    std::string fileName; // name of the file in the reminder folder
    std::string productNumber;
    std::string version;
    std::string equipmentName;
    ReminderDate date; // all 0 when the date line is missing or unreadable
};

// What the user chose for a reminder, in the order of the dialog's radio buttons.
enum class ReminderChoice { OneDayLater = 0, NextMonday = 1, Delete = 2 };

// Reads the four "Key=value" lines in any order; unknown lines are ignored.
Reminder ParseReminderText(const std::string& text);
// "05-03-2010"; a date line reads back "5-3-2010" the same way.
ReminderDate ParseReminderDate(const std::string& text);
std::string FormatReminderDate(const ReminderDate& date);
// The file body: Sno, Version, Eqname and Date lines joined by CR LF, no line end after the last.
std::string FormatReminderText(const std::string& productNumber, const std::string& version,
                               const std::string& equipmentName, const ReminderDate& date);

// Due when its date is today or earlier.
bool IsReminderDue(const ReminderDate& due, const ReminderDate& today);
// Days from a weekday (0 = Sunday ... 6 = Saturday) to the next Monday: 1 to 7.
int DaysToNextMonday(int weekday);
// The date the given number of calendar days later. Counted on the date, not in 24-hour steps,
// so a change of daylight saving time never skips or repeats a day.
ReminderDate AddCalendarDays(const ReminderDate& date, int days);
// 0 = Sunday ... 6 = Saturday.
int WeekdayOf(const ReminderDate& date);
// The local date from which a reminder postponed at `now` is due again (not for Delete): calendar
// days from today's local date.
ReminderDate NextDueDate(ReminderChoice choice, std::time_t now);
ReminderDate LocalDate(std::time_t now);

class CReminderStore {
public:
    explicit CReminderStore(std::string folder);

    const std::string& Folder() const { return m_folder; }
    // Creates the folder when missing; lists the due reminders in the folder's listing order.
    std::vector<Reminder> LoadDue(const ReminderDate& today) const;
    // The first reminder of one instrument. False (nothing written) for a product number that
    // is not a plain file name or a file that cannot be written; a Delete of a missing file is
    // not a failure.
    bool SaveForEquipment(const std::string& productNumber, const std::string& version,
                          const std::string& equipmentName, ReminderChoice choice,
                          std::time_t now) const;
    // Postpones or deletes a listed file, keeping its Sno, Version and Eqname lines as they are.
    // A file that cannot be read is left alone.
    bool ApplyChoice(const std::string& fileName, ReminderChoice choice, std::time_t now) const;

private:
    std::string PathOf(const std::string& fileName) const;

    std::string m_folder;
};
