#pragma once
// What the update windows that run a file from disk share: the chosen file, and the report of a
// run's result code by the window's column of the result table.
#include "core/UpdateProgress.h"
#include "core/UserPrompts.h"
#include "update/UpdateResults.h"

#include <optional>
#include <string>

// A file chosen with Browse: its full path, its name and its folder (taken from the path).
struct ChosenFile {
    std::string path;
    std::string name;
    std::string folder;
};
// The chosen file of a path; nothing for an empty path.
std::optional<ChosenFile> ChosenFileOf(const std::string& path);

// The one report of a package run's result code, for every update window: shows the success box
// (successText, caption 101) or the code's error box (caption 99) as the page's action says,
// writes its day-log line for the subject and deletes the instrument's reminder file when it says
// so. A late box is left to the window, which shows it once it has handed back
// (ShowLateResultBox).
const ResultAction& ReportRunResult(IUserPrompts& prompts, UpdatePage page, int code,
                                    const std::string& subject, const std::string& successText);
// The error box of an action whose box comes once the window has handed back; nothing for others.
void ShowLateResultBox(IUserPrompts& prompts, const ResultAction& action, int code);

// The error box of the update windows (caption 99).
void ShowUpdateError(IUserPrompts& prompts, const std::string& text);
