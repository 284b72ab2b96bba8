/*
 * Appends lines to Day.log, reopening the file for each write so that no handle is shared between
 * threads. WriteLog asks the thread's budget, then the on/off switch, adds the time, converts to
 * Windows-1252 and hands the bytes to Append, which turns line feeds into CR LF and reports a
 * failed write in a box. The switch, the clock and the box flag are atomics shared by all threads,
 * while the budget pointer belongs to one thread.
 */
#include "core/DayLog.h"

#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/TextCodec.h"
#include "core/UserPrompts.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

std::atomic<bool> g_bLogEnabled{true};

namespace {

std::atomic<LogClock> g_logClock{nullptr};
// The box stays away until a write succeeds again, so a lost log does not flood the user.
std::atomic<bool> g_logErrorShown{false};

// Points at the outermost budget of this thread; null means that lines are not counted.
thread_local ScopedLogBudget* t_logBudget = nullptr;

std::time_t Now() {
    const LogClock clock = g_logClock.load();
    return clock ? clock() : std::time(nullptr);
}

// The file is text: every line feed goes out as CR LF.
std::string WithCrLf(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::string Failure(const std::string& path, int error) {
    return path + " : " + std::generic_category().message(error);
}

// Empty when the bytes are in the file; else the path that failed and why.
std::string AppendToDayLog(const std::string& bytes) {
    if (g_strUserFolder.empty()) {
        return "there is no data folder";
    }
    const std::string folder = LogFolder();
    // A folder that already exists is the normal case, so EEXIST is no failure.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        return Failure(folder, errno);
    }
    const std::string path = folder + "/Day.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Failure(path, errno);
    }
    size_t written = 0;
    int writeError = 0;
    // write may take only part of the bytes, so the loop continues from what was written. EINTR is
    // retried; a result of 0 counts as EIO, or the loop could spin without progress.
    while (written < bytes.size() && writeError == 0) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            writeError = n == 0 ? EIO : errno;
        }
    }
    // Some file systems report a failed write only at close; an earlier write error keeps
    // precedence.
    if (::close(fd) != 0 && writeError == 0) {
        writeError = errno;
    }
    return writeError == 0 ? std::string() : Failure(path, writeError);
}

// The box names the file and the reason after the language's text, so the user can act on it.
void Append(const std::string& bytes) {
    const std::string failure = AppendToDayLog(WithCrLf(bytes));
    if (failure.empty()) {
        g_logErrorShown.store(false);
        return;
    }
    // The flag is set before the texts are looked up. A missing text makes LanguageText call
    // WriteLog, which can fail again here; it then finds the flag set and the recursion ends.
    if (!g_logErrorShown.exchange(true)) {
        Prompts().ShowMessage(LanguageText(TextId::LogFileCannotBeOpened) + "\n" + failure,
                              LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    }
}

} // namespace

void SetLogClock(LogClock clock) {
    g_logClock.store(clock);
}

std::tm LocalTimeNow() {
    const std::time_t now = Now();
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string LogFolder() {
    return g_strUserFolder + "/Log";
}

std::string CurrentTimeText() {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm now = LocalTimeNow();
    char text[64];
    // Gives for example "Tue Mar  5 09:07:03 2024" and a line feed. The day is padded to three
    // places, so the time always starts at offset 11, where the log rotation cuts it out.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[now.tm_wday % 7],
                  months[now.tm_mon % 12], now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
                  now.tm_year + 1900);
    return text;
}

// An inner budget never installs itself, so its limit and line go unused and the outer one keeps
// counting. Create and destroy a budget on the same thread, since the pointer is thread-local.
ScopedLogBudget::ScopedLogBudget(int limit, std::string suppressedLine)
    : m_limit(limit), m_suppressedLine(std::move(suppressedLine)), m_outermost(!t_logBudget) {
    if (m_outermost)
        t_logBudget = this;
}

ScopedLogBudget::~ScopedLogBudget() {
    if (m_outermost)
        t_logBudget = nullptr;
}

// With a limit of 3, calls 1 to 3 return true, call 4 raises m_lines to 4 and writes the
// suppressed line, and later calls stop at the first test.
bool ScopedLogBudget::TakeLine() {
    if (m_lines > m_limit)
        return false;
    if (m_lines++ < m_limit)
        return true;
    // WriteLog would come back here and refuse the suppressed line, so the budget is lifted while
    // it is written.
    t_logBudget = nullptr;
    WriteLog(m_suppressedLine);
    t_logBudget = this;
    return false;
}

void WriteLog(const std::string& message) {
    // The budget is asked before the switch, so lines count against it even while logging is off.
    if (t_logBudget && !t_logBudget->TakeLine())
        return;
    if (g_bLogEnabled.load()) {
        Append(Utf8ToCp1252(message + "<-->" + CurrentTimeText()));
    }
}

void WriteLogPastBudget(const std::string& message) {
    ScopedLogBudget* const budget = std::exchange(t_logBudget, nullptr);
    WriteLog(message);
    t_logBudget = budget;
}

// Bypasses the budget and the Windows-1252 conversion; Append still puts a CR before each line
// feed.
void WriteLogBytes(const char* bytes, size_t count) {
    if (g_bLogEnabled.load()) {
        Append(std::string(bytes, count));
    }
}

void SwitchLoggingOn() {
    g_bLogEnabled.store(true);
    WriteLog("Log File is ON");
}

void SwitchLoggingOff() {
    // Written before the switch goes off, or WriteLog would drop it.
    WriteLog("Log File is OFF");
    g_bLogEnabled.store(false);
}
