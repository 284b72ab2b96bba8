/*
 * Runs a PRO script line by line. RunProFile resets the run state, sizes the progress bar, reads
 * the script and collects its labels; RunLines then walks the lines, takes block and jump words
 * itself and gives the others to CProCommands. m_state decides what runs: executing is the switch,
 * nesting counts the open blocks, and depth counts those opened while executing. The latest used
 * result code also stands in g_nUpdateStatus, which is returned at the end of the script.
 */
#include "update/ProInterpreter.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/UpdateProgress.h"
#include "update/PackageFiles.h"
#include "update/ProCommands.h"
#include "update/ProConditions.h"
#include "update/ProgressSteps.h"
#include "update/ScriptLog.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"
#include "update/UpdateStop.h"

#include <cerrno>
#include <variant>

namespace {

int AbortRun() {
    WriteLogPastBudget("User abort in Update process");
    g_nUpdateStatus = kUpdateAborted;
    return kUpdateAborted;
}

} // namespace

CProInterpreter::CProInterpreter() : CProInterpreter(DefaultUpdateLink()) {}

CProInterpreter::CProInterpreter(IUpdateLink& link) : m_link(link) {}

int CProInterpreter::RunProFile(const std::string& packageFolder, const std::string& scriptName,
                                const std::string&) {
    const ScopedScriptRun run;
    m_state = ProRunState{};
    m_state.packageFolder = packageFolder;
    m_labels.clear();
    g_nUpdateStatus = kUpdateOk;
    auto count = CountProgressSteps(packageFolder, scriptName);
    if (const auto* failure = std::get_if<StepFailure>(&count))
        return failure->code;
    auto page = CurrentUpdatePage();
    if (!page) {
        WriteLog("Error while setting progressbar range");
        return kUpdateNoPage;
    }
    UpdateProgress().SetProgressRange(*page, std::get<StepCount>(count).steps);
    std::string path = PackageFilePath(packageFolder, scriptName);
    // With a name that is not plain no file is read, and the log line would otherwise show the
    // error of some earlier operation.
    errno = 0;
    auto lines = IsPlainFileName(scriptName) ? ReadPackageTextLines(path) : std::nullopt;
    if (!lines) {
        WriteLog(SystemErrorText() + " : " + path);
        return kUpdateScriptUnreadable;
    }
    m_labels = CollectLabels(*lines);
    return RunLines(*lines);
}

int CProInterpreter::RunLines(const std::vector<std::string>& lines) {
    const std::string progressText = LanguageText(TextId::RunningProScript);
    CProCommands commands(*this);
    // No step in the loop head: index moves through nextLine, which JUMP may overwrite, forwards
    // or backwards.
    for (size_t index = 0; index < lines.size();) {
        size_t nextLine = index + 1;
        ++g_nUpdateProgress;
        if (UpdateStopRequested())
            return AbortRun();
        auto page = CurrentUpdatePage();
        if (!page) {
            WriteLog("Unknown exception occured");
            return kUpdateNoPage;
        }
        UpdateProgress().SetProgressText(*page, progressText);
        UpdateProgress().SetProgressBar(*page, g_nUpdateProgress);
        if (auto command = ParseProLine(lines[index])) {
            std::optional<int> used;
            if (!HandleBlockOrJump(*command, nextLine))
                used = commands.Run(command->word, command->argument);
            if (used)
                g_nUpdateStatus = *used;
            // A stop cuts the command's waits short, so whatever the command made of a missing
            // answer, the run ends here as stopped; a command that gave 10 wrote its own line.
            if (UpdateStopRequested())
                return used == kUpdateAborted ? kUpdateAborted : AbortRun();
            if (used && *used != kUpdateOk)
                return *used;
        }
        index = nextLine;
    }
    ResetUpdateProgress();
    return g_nUpdateStatus;
}

bool CProInterpreter::HandleBlockOrJump(const ProCommandLine& command, size_t& nextLine) {
    // These words are looked at even while executing is false, or the ENDIF that ends a skipped
    // block would be missed.
    const std::string& word = command.word;
    if (word == "IF")
        If(command.argument);
    else if (word == "IFERROR")
        IfError();
    else if (word == "ELSE")
        Else();
    else if (word == "ENDIF")
        EndIf();
    else if (word == "JUMP")
        Jump(command.argument, nextLine);
    else if (!word.empty() && word[0] == ':')
        WriteScriptLog("Jump value found = " + word);
    else
        return false;
    return true;
}

// Gives true only when the block is reached while executing; otherwise nesting alone grows, the
// caller leaves the condition unevaluated, and the block's ELSE and ENDIF find depth and nesting
// unequal.
bool CProInterpreter::EnterBlock() {
    ++m_state.nesting;
    if (!m_state.executing)
        return false;
    ++m_state.depth;
    return true;
}

void CProInterpreter::If(const std::string& argument) {
    if (!EnterBlock())
        return;
    WriteScriptLog("Command executed : IF  " + argument);
    std::optional<bool> condition = EvaluateIfCondition(argument);
    if (!condition)
        WriteScriptLog("No testable variable in the IF command : " + argument);
    SetBlockCondition(condition.value_or(false));
}

void CProInterpreter::IfError() {
    if (!EnterBlock())
        return;
    WriteScriptLog("Command executed : IFERROR");
    SetBlockCondition(m_state.errorFlag);
}

void CProInterpreter::Else() {
    WriteScriptLog("Command executed : ELSE");
    // Equal counts mean the innermost open block was reached while executing. Example: an outer IF
    // is false with both counts at 1; an inner IF raises nesting to 2, so its ELSE is ignored, its
    // ENDIF brings nesting back to 1, and the outer ELSE switches execution on.
    if (m_state.depth == m_state.nesting)
        m_state.executing = !m_state.executing;
}

void CProInterpreter::EndIf() {
    WriteScriptLog("Command executed : ENDIF");
    if (m_state.depth == m_state.nesting) {
        // The block was entered while executing, so whatever its condition was, the lines after it
        // run again.
        m_state.executing = true;
        --m_state.depth;
    }
    --m_state.nesting;
}

void CProInterpreter::Jump(const std::string& label, size_t& nextLine) {
    if (!m_state.executing)
        return;
    WriteScriptLog("Command executed : JUMP  " + label);
    // The first label of that name wins; when there is none, nextLine stays and the script goes on
    // with the following line. nesting and depth are left as they are.
    for (const ProLabel& candidate : m_labels) {
        if (candidate.name == label) {
            nextLine = static_cast<size_t>(candidate.lineNumber);
            return;
        }
    }
}
