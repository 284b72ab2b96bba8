#include "update/ProfileUpdateJobs.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UpdateProgress.h"
#include "link/EquipmentCommands.h"
#include "link/EquipmentDetector.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "update/PackageRunJob.h"

namespace {

std::string Text(TextId id) {
    return LanguageText(id);
}

} // namespace

void ProfileSupportJob::Run(JobContext& context) {
    if (m_portEntry != "Auto")
        g_pEquipmentInfo->ModifyIdentity(
            [this](EquipmentIdentity& identity) { identity.port = m_portEntry; });
    else if (!ScanForInstrument(context))
        return;
    LinkSession::Instance().OpenAtRecord();
    if (context.StopRequested())
        return;
    m_supported = TakesProFiles() && !context.StopRequested();
    if (!m_supported && !context.StopRequested()) {
        WriteLog("Not supported on this equipment model");
        ShowUpdateError(context.Prompts(), Text(TextId::ModelNotSupported));
    }
}

// The main window's scan, keeping its finds to itself: the port list stays as it is unless
// nothing answered.
bool ProfileSupportJob::ScanForInstrument(JobContext& context) {
    CEquipmentDetector detector(*m_mainView);
    detector.ScanComPorts({.fillPortList = false, .maxFound = 0, .recordFirstFind = true});
    if (context.StopRequested())
        return false;
    if (!detector.FoundPorts().empty())
        return true;
    context.Prompts().ShowMessage(Text(TextId::NoEquipmentConnected) + "\n" +
                                      Text(TextId::SwitchOnAndConnectEquipment),
                                  Text(TextId::Information), BoxKind::Information, BoxButtons::Ok);
    m_mainView->SetPortList({"Auto"});
    m_mainView->SelectPortListEntry("Auto");
    return false;
}

bool ProfileSupportJob::TakesProFiles() {
    WriteLog("Checking the equipment with Version Command");
    WriteLog("issuing *?VER command to the equipment");
    CEquipmentCommands commands;
    const std::string answer = commands.SendCommand("*?VER");
    if (answer == "SUCCESS") {
        // The version follows the ACK, and a slow line is still bringing it: a late byte of it
        // would stand where the run's first line waits for XON. It is let in and thrown away.
        PauseMs(CurrentLinkTiming().answerPauseMs);
        g_SerialPort.Purge();
        return true;
    }
    if (answer != "NAK")
        return false;
    WriteLog("issuing *?VE command to the equipment");
    return commands.QueryValue("*?VE") != "ERR";
}

void ProfileRunJob::Run(JobContext& context) {
    WriteLog("Manual Update worker thread started");
    WriteLog("PRO file Update started");
    WriteLog("Update to the Patch file : " + m_file.name + " started.");
    g_strActionWord.Set("ProfileUpdate");
    LinkSession::Instance().OpenAtRecord();
    // The job holds the link already: the script runs in it rather than as a job of its own.
    std::unique_ptr<PackageRunJob> run = PackageRunJob::ForScript(m_file.folder + "/", m_file.name);
    run->Run(context);
    m_result = run->Result();
    UpdateProgress().SetStatusLine(UpdatePage::Profile, "");
    UpdateProgress().SetProgressText(UpdatePage::Profile, "");
    UpdateProgress().SetProgressBar(UpdatePage::Profile, 0);
    g_strActionWord.Set("");
    m_action = &ReportRunResult(context.Prompts(), UpdatePage::Profile, m_result, m_file.name,
                                m_file.name + " " + Text(TextId::PatchExecuted) + "\n" +
                                    Text(TextId::CheckEquipmentWorks));
}
