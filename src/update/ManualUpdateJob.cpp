/*
 * Takes a chosen INI file through a chain of checks to a package run, and stops at the first one
 * that fails. Run reads the announced version, makes sure the file is the one its folder's update
 * would read, asks the user, and only then calls RunPackage. Until that point m_action stays null,
 * which is how Ran() tells that nothing was started. RunPackage leaves the result code and the
 * action for the window to read afterwards.
 */
#include "update/ManualUpdateJob.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "link/JobExecution.h"
#include "update/EquipmentUpdate.h"
#include "update/PackageFiles.h"
#include "update/PackageRunJob.h"
#include "update/ScriptText.h"
#include "update/UpdateCodes.h"

namespace {

std::string Text(TextId id) {
    return LanguageText(id);
}

} // namespace

void ManualUpdateJob::Run(JobContext& context) {
    WriteLog("Manual Update worker thread started");
    WriteLog("Manual Update started");
    // Ends with a log line only; no message is shown to the user.
    if (m_file.path.find(".INI") == std::string::npos) {
        WriteLog("Unknown extension found : " + m_file.path);
        return;
    }
    const std::optional<std::string> version = AnnouncedVersion(context);
    // Both checks have reported their own failure, so the job just ends here.
    if (!version || !IsTheFolderDescription(context))
        return;
    if (context.Prompts().ShowMessage(Text(TextId::UpdateToVersionQuestion) + " " + *version + "?",
                                      Text(TextId::ConfirmCaption), BoxKind::Question,
                                      BoxButtons::YesNo) != BoxAnswer::Yes) {
        WriteLog("User abort in Manual Update");
        return;
    }
    RunPackage(context, *version);
}

// The first line with "ID=V" decides, whatever its case: "id=v2.10b" gives "2.10B", the four
// characters of the key being cut off. An unreadable file and a file without such a line are both
// logged and shown.
std::optional<std::string> ManualUpdateJob::AnnouncedVersion(JobContext& context) const {
    const std::string iniPath = m_file.folder + "/" + m_file.name;
    const std::optional<std::vector<std::string>> lines = ReadTextLines(iniPath);
    if (!lines) {
        // Taken before the log call, which could change errno.
        const std::string reason = SystemErrorText();
        WriteLog(reason + " : " + iniPath);
        ShowUpdateError(context.Prompts(), reason);
        return std::nullopt;
    }
    for (const std::string& line : *lines) {
        const std::string upper = ToUpperText(line);
        if (upper.find("ID=V") != std::string::npos)
            return TrimText(upper.substr(4));
    }
    ShowUpdateError(context.Prompts(), Text(TextId::VersionNotInIniFile));
    WriteLog("Equipment version not specified in INI file");
    return std::nullopt;
}

// The names are compared exactly, case included; on a mismatch the message names both files, so
// that the user can see which one the update would have read.
bool ManualUpdateJob::IsTheFolderDescription(JobContext& context) const {
    const std::string description = PackageDescriptionName(m_file.folder);
    if (description == m_file.name)
        return true;
    WriteLog("Chosen INI file " + m_file.path + " is not the package description " + description +
             " that the update of its folder reads; nothing sent");
    ShowUpdateError(context.Prompts(), "The chosen file " + m_file.name +
                                           " is not the package description that " +
                                           "the update reads in its folder (" + description +
                                           "). Keep one INI file in each package folder.");
    return false;
}

// The package job runs inside this one, on the same context. The action word is set only for the
// length of that run and must be cleared before the result is reported.
void ManualUpdateJob::RunPackage(JobContext& context, const std::string& version) {
    WriteLog("Update to the version : " + version + " started.");
    g_strActionWord.Set("ManualUpdate");
    std::unique_ptr<PackageRunJob> run = PackageRunJob::ForPackage(m_file.folder + "/");
    const JobOutcome outcome = ExecuteInnerJob(*run, context);
    g_strActionWord.Set("");
    // The inner job's own result counts only if it completed; any other outcome is taken as an
    // abort.
    m_result = outcome == JobOutcome::Completed ? run->Result() : kUpdateAborted;
    // The address of the returned action is kept, so that object has to outlive this job.
    m_action = &ReportRunResult(context.Prompts(), UpdatePage::Manual, m_result, version,
                                Text(TextId::FirmwareUpdateSuccessful) + " " + version + ".\n" +
                                    Text(TextId::SwitchOffAndOn));
}
