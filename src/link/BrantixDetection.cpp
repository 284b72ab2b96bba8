#include "link/BrantixDetection.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentFamily.h"
#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "core/Numbers.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "link/EquipmentCatalog.h"
#include "link/EquipmentCommands.h"
#include "link/LinkSession.h"

namespace {

void ShowBox(TextId text, BoxKind kind) {
    const TextId caption = kind == BoxKind::Error ? TextId::Error : TextId::Information;
    Prompts().ShowMessage(LanguageText(text), LanguageText(caption), kind, BoxButtons::Ok);
}

bool Stopped() {
    return CurrentJobStopRequested();
}

std::string Trimmed(const std::string& text) {
    const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool Contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

} // namespace

// A reply that names NOTAVAILABLE anywhere is an up-to-date answer, whatever follows it.
ServerVerdict ClassifyServerAnswer(const std::string& reply) {
    const std::string answer = Trimmed(reply);
    if (Contains(answer, "AVAILABLE") && !Contains(answer, "NOTAVAILABLE"))
        return ServerVerdict::NewerFirmware;
    if (Contains(answer, "ServerError"))
        return ServerVerdict::ServerDown;
    if (Contains(answer, "Myerror"))
        return ServerVerdict::ServerProblem;
    if (Contains(answer, "NOTAVAILABLE") || answer.empty())
        return ServerVerdict::UpToDate;
    return ServerVerdict::ServerDown;
}

void CheckBxServerVersion(IDetectionView& view, const FirmwareQuery& query) {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    if (!IsFirmwareFamily(identity.familyId)) {
        WriteLog("Wrong family ID found in CheckBxServerVersion()");
        return;
    }
    if (!query)
        return;
    const std::string reply =
        query(GetServerSetting("5"), identity.version, identity.productNumber);
    if (Stopped())
        return;
    switch (ClassifyServerAnswer(reply)) {
    case ServerVerdict::NewerFirmware:
        WriteLog("Latest version found for the equipment while checking for Reminder");
        view.SetAdvancedStatusText(LanguageText(TextId::NewerFirmwareOnServer));
        view.SetStatusText(LanguageText(TextId::NewerFirmwareOnServer));
        break;
    case ServerVerdict::UpToDate:
        view.SetAdvancedStatusText(LanguageText(TextId::EquipmentUpToDate));
        view.SetStatusText(LanguageText(TextId::EquipmentUpToDate));
        WriteLog("Server reports your equipment is up-to date");
        break;
    case ServerVerdict::ServerProblem:
        WriteLog("Problem in retrieving details from the Server");
        break;
    case ServerVerdict::ServerDown:
        WriteLog("Internet down or Server unavailable");
        break;
    }
}

BrantixDetectJob::BrantixDetectJob(std::shared_ptr<IBrantixDetectionView> view,
                                   std::string selectedPort, FirmwareQuery query)
    : m_view(std::move(view)), m_detector(*m_view), m_selectedPort(std::move(selectedPort)),
      m_query(std::move(query)) {}

// Two stages: the detection on the link, then the server check, which may take as long as the
// server wants. The link is given up between them, so that other jobs need not wait for the server.
void BrantixDetectJob::Run(JobContext& context) {
    m_detected = RunDetection();
    if (LinkLease* lease = context.Lease())
        lease->Release();
    m_view->DetectionEnded();
    if (m_detected && !Stopped())
        CheckBxServerVersion(*m_view, m_query);
}

bool BrantixDetectJob::RunDetection() {
    if (m_selectedPort == "Auto") {
        WriteLog("Detection of models started");
        return DetectOnAllPorts();
    }
    return DetectOnPort(m_selectedPort);
}

void BrantixDetectJob::ScanPorts() {
    m_detector.ScanComPorts();
}

void BrantixDetectJob::ClearEquipmentInfo() {
    m_detector.ResetIdentity();
}

bool BrantixDetectJob::DetectOnAllPorts() {
    ClearEquipmentInfo();
    ScanPorts();
    if (Stopped())
        return false;
    const std::vector<std::string> found = m_detector.FoundPorts();
    if (found.empty()) {
        m_detector.ShowNoEquipment();
        WriteLog("No ZORVIK equipment connected to the PC");
        return false;
    }
    return WalkDescriptions(found.front(), ClearOrder::ScanThenClear);
}

bool BrantixDetectJob::DetectOnPort(const std::string& port) {
    return WalkDescriptions(port, ClearOrder::ClearThenScan);
}

bool BrantixDetectJob::WalkDescriptions(const std::string& port, ClearOrder bootOrder) {
    const auto clearAndScan = [this](ClearOrder order) {
        if (order == ClearOrder::ClearThenScan)
            ClearEquipmentInfo();
        ScanPorts();
        if (order == ClearOrder::ScanThenClear)
            ClearEquipmentInfo();
    };
    for (const EquipmentEntry& entry : ReadEquipmentEntries()) {
        if (Stopped())
            return false;
        const int commandType = AtoiLeading(entry.cmdType);
        g_pEquipmentInfo->ModifyIdentity(
            [&](EquipmentIdentity& identity) { identity.commandType = commandType; });
        if (commandType != 0 && commandType != 1) {
            ShowBox(TextId::InvalidCommandTypeInEquipmentXml, BoxKind::Error);
            WriteLog("Invalid command type value in configuration file");
            return false;
        }
        WriteLog("Checking whether the equipment is in BOOT mode or in Normal mode");
        const int baud = AtoiLeading(entry.baud);
        switch (ProbeEquipment(baud, entry.name, entry.command, entry.bootFlag, port)) {
        case ProbeResult::OtherInstrument:
            continue;
        case ProbeResult::Stopped:
            return false;
        case ProbeResult::BootMode:
            ShowBox(TextId::EquipmentInBootMode, BoxKind::Information);
            WriteLog("Equipmemt is in BOOT mode.");
            clearAndScan(bootOrder);
            return false;
        case ProbeResult::NoAnswer:
            clearAndScan(ClearOrder::ClearThenScan);
            return false;
        case ProbeResult::Normal:
            break;
        }
        if (!m_detector.GetEquipmentDetails(port, baud, entry.command, entry.eid, entry.version,
                                            entry.cmdType)) {
            if (!Stopped())
                clearAndScan(ClearOrder::ClearThenScan);
            return false;
        }
        m_view->SelectPortListEntry(port);
        m_view->EnablePlanTransferButtons(true);
        return true;
    }
    return false;
}

ProbeResult BrantixDetectJob::ProbeEquipment(int baud, const std::string& name,
                                             const std::string& command,
                                             const std::string& bootFlag, const std::string& port) {
    LinkSession::Instance().Open(port, baud);
    CEquipmentCommands commands;
    const bool responds = commands.CheckEquipmentResponds();
    if (Stopped())
        return ProbeResult::Stopped;
    if (!responds) {
        ShowBox(TextId::NoResponseFromEquipment, BoxKind::Error);
        return ProbeResult::NoAnswer;
    }
    const std::string answer = commands.QueryValue(command);
    if (Stopped())
        return ProbeResult::Stopped;
    if (answer == name && (bootFlag == "False" || bootFlag == "True")) {
        WriteLog(answer + "equipment detected at port : " + port);
        return bootFlag == "False" ? ProbeResult::Normal : ProbeResult::BootMode;
    }
    WriteLog("No equipment detected. Please check the connectivity of the equipment");
    return ProbeResult::OtherInstrument;
}
