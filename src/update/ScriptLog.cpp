/*
 * Masks the password commands in a line before logging it.
 */
#include "update/ScriptLog.h"

#include "link/PasswordCommands.h"

void WriteScriptLog(const std::string& line) {
    WriteLog(MaskPasswordCommands(line));
}
