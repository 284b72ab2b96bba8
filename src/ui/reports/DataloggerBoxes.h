#pragma once
// What the report windows tell the user when a datalogger file cannot be used.
#include "reports/DataLoggerParser.h"

#include <string>

// A refused file: the reason to the day log and the "not a datalogger file" box. A file that
// cannot be read: the box names it with the system's reason.
void ShowDataloggerReadFailure(const std::string& fileName, const DataloggerRead& read);
// The "file not found" box.
void ShowDataloggerFileMissing(const std::string& fileName);
// True when the folder holds the file; else the "file not found" box.
bool CheckDataloggerFile(const std::string& folder, const std::string& fileName);
// Parses the file into the parser; the user is told when it cannot be used.
bool ParseDataloggerFileOrTell(CDataLoggerParser& parser, const std::string& folder,
                               const std::string& fileName);
