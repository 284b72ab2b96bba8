/*
 * Asks the server with the instrument's version and product number, trims the reply before judging
 * it, and reads the stop request last, so a stop during the query still counts.
 */
#include "update/FirmwareCheckJob.h"

#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/Settings.h"
#include "update/ServerQueries.h"

void FirmwareCheckJob::Run(JobContext& context) {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    m_reply = std::string(TrimWhitespace(
        QueryFirmwareServlet(GetServerSetting("5"), identity.version, identity.productNumber)));
    m_verdict = AutomaticCheckVerdict(m_reply);
    m_stopped = context.StopRequested();
}
