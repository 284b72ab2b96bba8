/*
 * Readies the link for a job of the resource window and decides whether the job may go on. The
 * port is reopened and the password sent, then the stored identity decides: a complete one ends
 * the check, an incomplete one starts a detection with the window disabled. A successful detection
 * goes on to ask the firmware server, whose answer changes the status text and the log but not the
 * result.
 */
#include "resources/PreTransferCheck.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Settings.h"
#include "link/EquipmentDetector.h"
#include "link/LinkIo.h"
#include "link/PasswordCommands.h"
#include "resources/ResourceLink.h"

namespace {

// A family ID of -1 counts as unknown, and one empty text is enough to cause a new detection.
bool IdentityComplete(const EquipmentIdentity& identity) {
    return !identity.name.empty() && !identity.port.empty() && !identity.version.empty() &&
           identity.familyId != -1;
}

bool Holds(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

bool ResourceDetection::CheckEquipmentBeforeTransfer() {
    // ResOpenPort goes through OpenAtRecordWhenClosed, so the close must come first for the port
    // to be opened afresh.
    ResClosePort();
    ResOpenPort();
    if (ResSendCommand(ShortPasswordCommand()) != "ACK")
        WriteLog("Error while issuing the password after checking the Equipment");
    if (IdentityComplete(g_pEquipmentInfo->Identity()))
        return true;
    m_view.SetWindowEnabled(false);
    m_view.SetBlinking(true);
    const bool detected = DetectEquipment();
    m_view.SetBlinking(false);
    m_view.SetWindowEnabled(true);
    m_view.SetStatus({});
    return detected;
}

bool ResourceDetection::DetectEquipment() {
    CEquipmentDetector detector(DetectionVariant::ResourceWindow);
    const bool detected = detector.DetectForResources();
    if (detector.BootModeFound())
        m_activity.bootMode = true;
    if (detected)
        CheckResServerVersion();
    return detected;
}

void ResourceDetection::CheckResServerVersion() {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    if (identity.familyId != 10 && identity.familyId != 20 && identity.familyId != 60) {
        WriteLog("Wrong family ID found in CheckResServerVersion()");
        return;
    }
    const std::string reply =
        TrimmedText(m_query(GetServerSetting("5"), identity.version, identity.productNumber));
    // The text NOTAVAILABLE contains AVAILABLE, so it is excluded here and falls through to its
    // own branch, which also takes an empty reply.
    if (Holds(reply, "AVAILABLE") && reply != "NOTAVAILABLE") {
        m_view.SetMainStatusText(LanguageText(TextId::NewerFirmwareOnServer));
        WriteLog("Latest version found for the equipment while checking for Reminder");
    } else if (Holds(reply, "ServerError")) {
        WriteLog("Internet down or Server unavailable");
    } else if (Holds(reply, "Myerror")) {
        WriteLog("Problem in retrieving details from the Server");
    } else if (Holds(reply, "NOTAVAILABLE") || reply.empty()) {
        m_view.SetMainStatusText(LanguageText(TextId::EquipmentUpToDate));
        WriteLog("Server reports your equipment is up-to date");
    } else {
        WriteLog("Internet down or Server unavailable");
    }
}
