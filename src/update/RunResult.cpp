/*
 * Carries out what the result table says about a finished run. ReportRunResult looks up the action
 * for the page and code, shows an immediate box, writes the log line, drops the reminder file and
 * returns the action. The window later passes that same action to ShowLateResultBox; because one
 * action holds one box kind, a code's message comes from one of the two calls and not from both.
 */
#include "update/RunResult.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"

#include <filesystem>

namespace fs = std::filesystem;

std::optional<ChosenFile> ChosenFileOf(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    const fs::path chosen(path);
    return ChosenFile{path, chosen.filename().string(), chosen.parent_path().string()};
}

void ShowUpdateError(IUserPrompts& prompts, const std::string& text) {
    prompts.ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

const ResultAction& ReportRunResult(IUserPrompts& prompts, UpdatePage page, int code,
                                    const std::string& subject, const std::string& successText) {
    const ResultAction& action = ResultActionFor(page, code);
    if (action.box == ResultBox::Success)
        prompts.ShowMessage(successText, LanguageText(TextId::Information), BoxKind::Information,
                            BoxButtons::Ok);
    else if (action.box == ResultBox::CodeMessage)
        ShowUpdateError(prompts, LanguageText(ResultText(action, code)));
    // An empty line means this result is not logged.
    if (const std::string line = ResultLogLine(action, subject); !line.empty())
        WriteLog(line);
    if (action.dropReminder) {
        const std::string productNumber = g_pEquipmentInfo->Identity().productNumber;
        // The overload with an error code does not throw, so a reminder file that is absent or
        // cannot be deleted leaves the report unaffected.
        std::error_code ignored;
        fs::remove(g_strUserFolder + "/Reminder/" + productNumber + ".txt", ignored);
    }
    return action;
}

void ShowLateResultBox(IUserPrompts& prompts, const ResultAction& action, int code) {
    if (action.box == ResultBox::CodeMessageLate)
        ShowUpdateError(prompts, LanguageText(ResultText(action, code)));
}
