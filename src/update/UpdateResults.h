#pragma once
// What an update window does with the result code of a package run: one row per code, one
// column per window. The message texts come from MessageForUpdateCode unless a column names
// its own.
#include "core/TextIds.h"
#include "core/UpdateProgress.h"

#include <optional>
#include <string>
#include <vector>

enum class ResultBox {
    None,
    Success,         // the window's information box of a successful run
    CodeMessage,     // error box with the code's language text
    CodeMessageLate, // the same, shown once the window has handed back
};

enum class ResultFollow {
    Stay,              // the window stays as it is
    StayAndRedetect,   // stays; the main window re-detects when it is shown again
    Return,            // hands back to the main window, which does not re-detect
    ReturnAndRedetect, // hands back to the main window, which re-detects
};

struct ResultAction {
    ResultBox box = ResultBox::CodeMessage;
    // Day-log line: logLine, the run's subject when withVersion is set (the version, or the
    // script's name in the PRO-file window), then logTail. All empty: nothing written.
    std::string logLine{};
    bool withVersion = false;
    ResultFollow follow = ResultFollow::ReturnAndRedetect;
    // The instrument's reminder file is deleted (success only).
    bool dropReminder = false;
    std::string logTail{};
    // The error box's text when it is not the code's own.
    std::optional<TextId> text{};
};

struct ResultRow {
    std::vector<int> codes; // empty: every code no other row names
    ResultAction automatic;
    ResultAction manual;
    ResultAction profile;
    ResultAction boot;
};

// The rows, the catch-all last.
const std::vector<ResultRow>& UpdateResultRows();
// The action of a window for a code.
const ResultAction& ResultActionFor(UpdatePage page, int code);
// The text of the action's error box for the code.
TextId ResultText(const ResultAction& action, int code);
// The action's day-log line for the run's subject; empty when it writes none.
std::string ResultLogLine(const ResultAction& action, const std::string& subject);
