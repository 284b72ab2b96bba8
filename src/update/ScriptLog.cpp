#include "update/ScriptLog.h"

#include "core/DayLog.h"
#include "link/PasswordCommands.h"

namespace {

thread_local ScopedScriptRun* t_run = nullptr;

} // namespace

ScopedScriptRun::ScopedScriptRun(int logLimit) : m_limit(logLimit), m_outermost(!t_run) {
    if (m_outermost)
        t_run = this;
}

ScopedScriptRun::~ScopedScriptRun() {
    if (m_outermost)
        t_run = nullptr;
}

void WriteScriptLog(const std::string& line) {
    if (t_run) {
        if (t_run->m_lines > t_run->m_limit)
            return;
        if (t_run->m_lines++ == t_run->m_limit) {
            WriteLog(kScriptRunLogSuppressed);
            return;
        }
    }
    WriteLog(MaskPasswordCommands(line));
}
