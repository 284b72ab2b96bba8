#include "update/ScriptLog.h"

#include "core/DayLog.h"
#include "link/PasswordCommands.h"

void WriteScriptLog(const std::string& line) {
    WriteLog(MaskPasswordCommands(line));
}
