/*
 * Turns the outcome of finding or parsing a datalogger file into message boxes and day log lines.
 * CheckDataloggerFile tests only that the file exists, while ParseDataloggerFileOrTell parses it
 * and hands the result to ShowDataloggerReadFailure. Both return a bool, so a caller can stop on
 * false without telling the user again.
 */
#include "ui/reports/DataloggerBoxes.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"

namespace {

void ShowError(const std::string& text) {
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

} // namespace

void ShowDataloggerReadFailure(const std::string& fileName, const DataloggerRead& read) {
    switch (read.status) {
    // A good read ends here with no box and no log line, so callers can pass a result on without
    // testing it first.
    case DataloggerRead::Status::Read:
        return;
    case DataloggerRead::Status::CannotOpen:
        WriteLog("Datalogger file cannot be read : " + fileName + " : " + read.reason);
        ShowError(fileName + ": " + read.reason);
        return;
    case DataloggerRead::Status::Refused:
        WriteLog("Datalogger file refused : " + fileName + " : " + read.reason);
        ShowError(fileName + ":" + LanguageText(TextId::NotADataloggerFile));
        return;
    }
}

void ShowDataloggerFileMissing(const std::string& fileName) {
    ShowError(fileName + ": " + LanguageText(TextId::FileNotFound));
}

bool CheckDataloggerFile(const std::string& folder, const std::string& fileName) {
    if (CDataLoggerParser::DataloggerFileExists(folder, fileName)) {
        return true;
    }
    ShowDataloggerFileMissing(fileName);
    return false;
}

bool ParseDataloggerFileOrTell(CDataLoggerParser& parser, const std::string& folder,
                               const std::string& fileName) {
    const DataloggerRead read = parser.ParseDataloggerFile(folder, fileName);
    ShowDataloggerReadFailure(fileName, read);
    return static_cast<bool>(read);
}
