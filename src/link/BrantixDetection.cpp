/*
 * Runs the instrument detection as a job and, when it succeeds, asks the update server about the
 * instrument's firmware. RunDetection sets off the detector; CheckBxServerVersion then takes the
 * identity from g_pEquipmentInfo, sends the query and shows or logs the verdict of
 * ClassifyServerAnswer. A stop request is looked at before the server check and again after the
 * reply, so a job stopped by then puts no verdict in the window.
 */
#include "link/BrantixDetection.h"

#include "core/DayLog.h"
#include "core/EquipmentFamily.h"
#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "link/LinkSession.h"

namespace {

std::string Trimmed(const std::string& text) {
    const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // Both positions are inclusive, hence the + 1: for a blank, AB and a blank, first is 1, the
    // last is 2 and the length is 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool Contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

} // namespace

// A reply that names NOTAVAILABLE anywhere is an up-to-date answer, whatever follows it.
ServerVerdict ClassifyServerAnswer(const std::string& reply) {
    const std::string answer = Trimmed(reply);
    // NOTAVAILABLE contains AVAILABLE, so finding the shorter word alone would report newer
    // firmware for an up-to-date instrument.
    if (Contains(answer, "AVAILABLE") && !Contains(answer, "NOTAVAILABLE"))
        return ServerVerdict::NewerFirmware;
    if (Contains(answer, "ServerError"))
        return ServerVerdict::ServerDown;
    if (Contains(answer, "Myerror"))
        return ServerVerdict::ServerProblem;
    if (Contains(answer, "NOTAVAILABLE") || answer.empty())
        return ServerVerdict::UpToDate;
    // An answer with none of the known words counts as the server being down.
    return ServerVerdict::ServerDown;
}

void CheckBxServerVersion(IDetectionView& view, const FirmwareQuery& query) {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    if (!IsFirmwareFamily(identity.familyId)) {
        WriteLog("Wrong family ID found in CheckBxServerVersion()");
        return;
    }
    // Calling an empty std::function would throw, so without a query the check ends here and logs
    // nothing.
    if (!query)
        return;
    const std::string reply =
        query(GetServerSetting("5"), identity.version, identity.productNumber);
    if (CurrentJobStopRequested())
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

// m_detector is built from *m_view, so m_view has to stay declared before it and the view must not
// be null.
BrantixDetectJob::BrantixDetectJob(std::shared_ptr<IBrantixDetectionView> view,
                                   std::string selectedPort, FirmwareQuery query)
    : m_view(std::move(view)), m_detector(*m_view, DetectionVariant::AdvancedUtilities),
      m_selectedPort(std::move(selectedPort)), m_query(std::move(query)) {}

// Two stages: the detection on the link, then the server check, which may take as long as the
// server wants. The link is given up between them, so that other jobs need not wait for the server.
void BrantixDetectJob::Run(JobContext& context) {
    m_detected = RunDetection();
    // The lease may be null, in which case there is no link to give up.
    if (LinkLease* lease = context.Lease())
        lease->Release();
    m_view->DetectionEnded();
    if (m_detected && !CurrentJobStopRequested())
        CheckBxServerVersion(*m_view, m_query);
}

bool BrantixDetectJob::RunDetection() {
    bool detected = false;
    if (m_selectedPort == "Auto") {
        WriteLog("Detection of models started");
        detected = m_detector.DetectModelsAuto();
    } else {
        detected = m_detector.DetectModelAtPort(m_selectedPort);
    }
    if (detected)
        m_view->EnablePlanTransferButtons(true);
    return detected;
}
