#include "core/Autostart.h"

#include "core/DayLog.h"
#include "core/ReplaceFile.h"
#include "core/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kFailureLine = "Error while processing registry settings.";

// Exec values are quoted as desktop entries require, so a path with blanks stays one argument;
// the string escape of the file doubles each backslash of the quoting, and a literal percent sign
// is doubled so that it does not start a field code.
std::string QuoteExecArgument(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\')
            quoted += R"(\\\\)";
        else if (c == '"' || c == '`' || c == '$')
            quoted += std::string(R"(\\)") + c;
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    return quoted + "\"";
}

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

bool WriteWhole(const fs::path& path, const std::string& text) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    return static_cast<bool>(ReplaceFileContents(path.string(), text));
}

} // namespace

std::string AutostartFilePath() {
    return ConfigHome() + "/autostart/velmora3.desktop";
}

std::string AutostartFileText(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velmora3\n"
           "Exec=" +
           QuoteExecArgument(programPath) +
           " -Hide\n"
           "Terminal=false\n";
}

bool AddAutostartEntry(const std::string& programPath) {
    if (WriteWhole(AutostartFilePath(), AutostartFileText(programPath)))
        return true;
    WriteLog(kFailureLine);
    return false;
}

bool RemoveAutostartEntry() {
    std::error_code error;
    fs::remove(AutostartFilePath(), error);
    if (!error)
        return true;
    WriteLog(kFailureLine);
    return false;
}

bool IsStartUpChecked() {
    return GetClientSetting("StartUp") == "True";
}

bool ToggleStartUp(const std::string& programPath) {
    if (!IsStartUpChecked()) {
        SetStartUpSetting("True");
        AddAutostartEntry(programPath);
        return true;
    }
    SetStartUpSetting("False");
    RemoveAutostartEntry();
    return false;
}
