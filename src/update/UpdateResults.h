#pragma once
// What an update window does with the result code of a package run: one row per code, one
// column per window. The message texts themselves come from MessageForUpdateCode.
#include "core/UpdateProgress.h"

#include <string>
#include <vector>

enum class ResultBox {
    None,
    Success,         // information box: text 46, the version, ".", a line break, text 47
    CodeMessage,     // error box with the code's language text
    CodeMessageLate, // the same, shown once the window has handed back
};

enum class ResultFollow {
    Stay,              // the window stays as it is
    StayAndRedetect,   // stays; the main window re-detects when it is shown again
    ReturnAndRedetect, // hands back to the main window, which re-detects
};

struct ResultAction {
    ResultBox box = ResultBox::CodeMessage;
    // Day-log line; the version is appended when withVersion is set. Empty: nothing written.
    std::string logLine;
    bool withVersion = false;
    ResultFollow follow = ResultFollow::ReturnAndRedetect;
    // The instrument's reminder file is deleted (success only).
    bool dropReminder = false;
};

struct ResultRow {
    std::vector<int> codes; // empty: every code no other row names
    ResultAction automatic;
};

// The rows, the catch-all last.
const std::vector<ResultRow>& UpdateResultRows();
// The action of a window for a code. Pages without a column yet get the catch-all's action.
const ResultAction& ResultActionFor(UpdatePage page, int code);
