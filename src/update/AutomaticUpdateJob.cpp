/*
 * Leads one automatic update from the user's confirmation through the server query, the download
 * and the unpacking to the run of the package. Each step feeds the next: the reply gives the
 * address, the address the file name, and the name the archive path and the unpack folder. The
 * gate is entered before the download, the unpacking and the run, so the user's abort or the job's
 * stop can end the job between them. AskForArchive and MayGoOn report their own failures and
 * re-enable the controls, so RunAutomaticUpdate then simply returns.
 */
#include "update/AutomaticUpdateJob.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "core/Settings.h"
#include "core/TextIds.h"
#include "core/UpdateProgress.h"
#include "link/JobExecution.h"
#include "update/FirmwareDownload.h"
#include "update/HttpClient.h"
#include "update/PackageRunJob.h"
#include "update/RunResult.h"
#include "update/ServerQueries.h"
#include "update/ServerRules.h"
#include "update/UpdateCodes.h"
#include "update/UpdateResults.h"

#include <algorithm>
#include <filesystem>

namespace {

const char* const kServerDown = "Internet down or Server unavailable";
const char* const kServerProblem = "Problem in retrieving details from the Server";

std::string Text(TextId id) {
    return LanguageText(id);
}

// The reply without surrounding blanks and without any line break.
std::string CleanReply(std::string reply) {
    // Line breaks go first, wherever they stand, then the blanks at both ends. For "  ab \r\n"
    // that leaves "  ab ", where the first kept character is at 2 and the last at 3, so two
    // characters, "ab", are returned. A reply of blanks alone becomes empty.
    std::erase_if(reply, [](char c) { return c == '\r' || c == '\n'; });
    const size_t first = reply.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return reply.substr(first, reply.find_last_not_of(" \t") - first + 1);
}

} // namespace

AutomaticUpdateJob::AutomaticUpdateJob(std::shared_ptr<IAutomaticUpdateView> view,
                                       std::string availableVersion)
    : m_view(std::move(view)), m_version(std::move(availableVersion)) {}

void AutomaticUpdateJob::Run(JobContext& context) {
    WriteLog("Automatic Update worker thread started");
    // Both server queries use the version and product number taken here, so they describe the same
    // equipment even if the user spends time on a question between them.
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    m_firmwareVersion = identity.version;
    m_productNumber = identity.productNumber;
    RunAutomaticUpdate(context);
}

void AutomaticUpdateJob::RunAutomaticUpdate(JobContext& context) {
    WriteLog("Automatic Update started to the version : " + m_version);
    // Any answer but Yes ends the job before the view is set busy, so there is nothing to restore.
    if (context.Prompts().ShowMessage(Text(TextId::UpdateToVersionQuestion) + " " + m_version + "?",
                                      Text(TextId::ConfirmCaption), BoxKind::Question,
                                      BoxButtons::YesNo) != BoxAnswer::Yes) {
        WriteLog("User abort in Automatic Update");
        return;
    }
    UpdateProgress().SetStatusLine(UpdatePage::Automatic, "");
    m_view->SetBusy(true);
    const std::string reply = AskForArchive(context);
    if (reply.empty())
        return;
    const std::string address = ArchiveAddress(reply);
    const std::string name = ArchiveFileName(address);
    // A name that is no plain archive name would put the file elsewhere: nothing is fetched.
    if (!IsAcceptableArchiveName(name)) {
        FailAndHandBack(context, "Error while getting path for update",
                        TextId::ErrorGettingUpdatePath);
        return;
    }
    const std::string folder = GetFirmwareFolder();
    if (folder.empty()) {
        ShowError(context, TextId::ModelNotSupported);
        m_view->SetBusy(false);
        return;
    }
    const std::string archivePath = folder + "/" + name;
    const std::string failure = "Error while downloading file from Server to PC :" + address;
    // Nothing has been fetched yet, so an abort or stop here needs no clean-up and no error box,
    // only the controls back.
    if (!m_gate.Enter(AutomaticStage::Download, context.Stop())) {
        m_view->SetBusy(false);
        return;
    }
    // The result is not acted on here: MayGoOn weighs it together with the abort and the stop, and
    // removes the archive if the job ends.
    const bool fetched = FetchArchive(context, address, archivePath);
    if (!MayGoOn(context, fetched, AutomaticStage::Unpack, archivePath, failure))
        return;
    const bool unpacked = UnpackFetchedArchive(context, archivePath);
    if (!MayGoOn(context, unpacked, AutomaticStage::Run, archivePath, failure))
        return;
    RunPackage(context, UnpackFolder(archivePath) + "/");
}

std::string AutomaticUpdateJob::AskForArchive(JobContext& context) {
    const std::string servlet = GetServerSetting("1");
    WriteLog(servlet + "servlet called.");
    const std::string reply =
        CleanReply(QueryFirmwareServlet(servlet, m_firmwareVersion, m_productNumber));
    // Only a usable reply or a second query's reply is passed on. The other verdicts end in
    // FailAndHandBack and an empty string, which the caller takes as already reported.
    switch (FirstDownloadReplyVerdict(reply)) {
    case DownloadReplyVerdict::NewUser:
        return AskAgainAsRegistered(context, reply);
    case DownloadReplyVerdict::Usable:
        return reply;
    case DownloadReplyVerdict::ServerProblem:
        FailAndHandBack(context, kServerProblem, TextId::CannotConnectToServer);
        return {};
    case DownloadReplyVerdict::NoConnection:
    case DownloadReplyVerdict::ServerError:
        break;
    }
    FailAndHandBack(context, kServerDown, TextId::CannotConnectToServer);
    return {};
}

// The page is offered once; whatever the answer, the second reply alone decides.
std::string AutomaticUpdateJob::AskAgainAsRegistered(JobContext& context,
                                                     const std::string& reply) {
    WriteLog("New user found for this equipment");
    const std::string page = NewUserPageAddress(reply, GetSelectedLanguage());
    if (context.Prompts().ShowMessage(Text(TextId::NewUserRegisterQuestion),
                                      Text(TextId::NewUserCaption), BoxKind::Question,
                                      BoxButtons::YesNo) == BoxAnswer::Yes) {
        // The page address is built from the server's reply, so it is opened only when it is a web
        // address; otherwise it is just logged and the second query still follows.
        if (IsHttpAddress(page))
            m_view->OpenPage(page);
        else
            WriteLog("Registration page not opened, it is no web address : " + page);
    }
    const std::string second =
        QueryFirmwareServlet(GetServerSetting("2"), m_firmwareVersion, m_productNumber);
    switch (SecondDownloadReplyVerdict(second)) {
    case DownloadReplyVerdict::Usable:
        return second;
    case DownloadReplyVerdict::ServerProblem:
        FailAndHandBack(context, kServerProblem, TextId::CannotConnectToServer);
        return {};
    default:
        FailAndHandBack(context, kServerDown, TextId::CannotConnectToServer);
        return {};
    }
}

bool AutomaticUpdateJob::FetchArchive(JobContext& context, const std::string& address,
                                      const std::string& archivePath) {
    WriteLog("Firmware file download started");
    Downloader download(address, archivePath);
    // Starts at -1, a value no percentage has, so that the first report is shown even when it is
    // 0.
    int shownPercent = -1;
    download.SetProgress([&shownPercent](uint64_t received, uint64_t total) {
        // The multiplication comes before the integer division, which would otherwise give 0 until
        // the end: 512 of 2048 bytes is 51200 / 2048 = 25. An unknown total of 0 shows 0, and the
        // cap keeps the bar within its range of 100 if more arrives than was announced.
        const int percent =
            total ? static_cast<int>(std::min<uint64_t>(received * 100 / total, 100)) : 0;
        if (percent == shownPercent)
            return;
        shownPercent = percent;
        UpdateProgress().SetProgressBar(UpdatePage::Automatic, percent);
    });
    // Runs at once if the abort has already been requested. It must be declared after the
    // downloader it refers to: being destroyed first, it can no longer call Abort() on a
    // downloader that is gone.
    const std::stop_callback userAbort(m_gate.AbortToken(), [&download] { download.Abort(); });
    UpdateProgress().SetProgressRange(UpdatePage::Automatic, 100);
    m_view->SetDownloadBlink(true);
    const bool downloaded = static_cast<bool>(DownloadFirmware(download));
    m_view->SetDownloadBlink(false);
    UpdateProgress().SetProgressBar(UpdatePage::Automatic, 0);
    // A stop that arrives just as the download completes still makes the stage count as not done.
    return downloaded && !context.StopRequested();
}

bool AutomaticUpdateJob::UnpackFetchedArchive(JobContext& context, const std::string& archivePath) {
    // Lets the user's abort end the unpacking under way, in addition to the job's own stop.
    const ScopedExtraStop userAbort(m_gate.AbortToken());
    // Stored before the stop is looked at: if the unpacking finished but the job was stopped
    // meanwhile, MayGoOn still knows that there is a folder to remove.
    m_unpacked = static_cast<bool>(UnzipFirmware(archivePath));
    return m_unpacked && !context.StopRequested();
}

bool AutomaticUpdateJob::MayGoOn(JobContext& context, bool stageDone, AutomaticStage next,
                                 const std::string& archivePath, const std::string& failureLine) {
    // The gate is entered only after a stage that was done, so a failed stage does not wait there
    // for Cancel's question to be answered.
    if (stageDone && m_gate.Enter(next, context.Stop()))
        return true;
    // Clean-up is best effort: with an error code passed, a file that cannot be removed throws
    // nothing and does not hide the real ending.
    std::error_code ignored;
    std::filesystem::remove(archivePath, ignored);
    if (m_unpacked)
        std::filesystem::remove_all(UnpackFolder(archivePath), ignored);
    // The stage about to be entered tells which one was cut: Unpack means the download, otherwise
    // it was the unpacking. A stop of the job itself is not logged as a user abort.
    if (m_gate.Aborted() && !context.StopRequested())
        WriteLog(next == AutomaticStage::Unpack
                     ? "User abort in Automatic Update while downloading the firmware file"
                     : "User abort in Automatic Update while unzipping the firmware file");
    // An abort or stop is no failure, so it shows no error box and does not hand back to the main
    // window.
    if (m_gate.Aborted() || context.StopRequested())
        m_view->SetBusy(false);
    else
        FailAndHandBack(context, failureLine, TextId::CannotConnectToServer);
    return false;
}

void AutomaticUpdateJob::RunPackage(JobContext& context, const std::string& packageFolder) {
    // The word is set for the length of the package run and cleared before the result is reported.
    g_strActionWord.Set("AutomaticUpdate");
    WriteLog("INI file reading started");
    std::unique_ptr<PackageRunJob> run = PackageRunJob::ForPackage(packageFolder);
    JobOutcome outcome;
    {
        // Cancel's question may still be open as the run starts: its Yes ends the run too.
        const ScopedExtraStop userAbort(m_gate.AbortToken());
        // The stop is read from CurrentJobStop() after the extra stop is in place, so the run also
        // ends on the user's abort. Progress, prompts and lease are those of the outer job.
        JobContext runContext(CurrentJobStop(), context.Progress(), context.Prompts(),
                              context.Lease());
        outcome = ExecuteInnerJob(*run, runContext);
    }
    g_strActionWord.Set("");
    // A run that did not complete has no result of its own to report and counts as aborted.
    m_result = outcome == JobOutcome::Completed ? run->Result() : kUpdateAborted;
    ReportResult(context, m_result);
}

// Reports the code and then follows the action found for it. Stay leaves the window as it is,
// StayAndRedetect only asks for a new detection, and anything else also hands back to the main
// window. The late result box comes after HandBack(), so it appears once this window has been
// left.
void AutomaticUpdateJob::ReportResult(JobContext& context, int code) {
    const ResultAction& action =
        ReportRunResult(context.Prompts(), UpdatePage::Automatic, code, m_version,
                        Text(TextId::FirmwareUpdateSuccessful) + " " + m_version + ".\n" +
                            Text(TextId::SwitchOffAndOn));
    m_view->SetBusy(false);
    m_view->ClearOffer();
    if (action.follow == ResultFollow::Stay)
        return;
    g_bRedetectOnShow = true;
    if (action.follow == ResultFollow::StayAndRedetect)
        return;
    m_view->HandBack();
    ShowLateResultBox(context.Prompts(), action, code);
}

void AutomaticUpdateJob::FailAndHandBack(JobContext& context, const std::string& logLine,
                                         TextId text) {
    m_view->SetBusy(false);
    if (context.StopRequested())
        return;
    WriteLog(logLine);
    ShowError(context, text);
    m_view->HandBack();
}

void AutomaticUpdateJob::ShowError(JobContext& context, TextId text) {
    context.Prompts().ShowMessage(Text(text), Text(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}
