/*
 * Runs one firmware update as a job on the default update link and keeps its result code. Three
 * factory functions fill the folder, script name and model name, and Run picks the engine call
 * from which of them is set. The global g_bTransferRunning ties the job to the engine: it is true
 * while the run may go on, and a stop request turns it false.
 */
#include "update/PackageRunJob.h"

#include "core/AppFlags.h"
#include "update/EquipmentUpdate.h"
#include "update/ProInterpreter.h"
#include "update/UpdateLink.h"

#include <stop_token>

namespace {

// Raises the abort flag for the run and clears it at the end, however the run ends.
class TransferRunningFlag {
public:
    TransferRunningFlag() { g_bTransferRunning = true; }
    ~TransferRunningFlag() { g_bTransferRunning = false; }
    // A copy would clear the flag when it is destroyed, while the run still goes on.
    TransferRunningFlag(const TransferRunningFlag&) = delete;
    TransferRunningFlag& operator=(const TransferRunningFlag&) = delete;
};

struct ClearTransferRunning {
    void operator()() const noexcept { g_bTransferRunning = false; }
};

} // namespace

std::unique_ptr<PackageRunJob> PackageRunJob::ForPackage(std::string packageFolder) {
    return std::unique_ptr<PackageRunJob>(new PackageRunJob(std::move(packageFolder), {}));
}

std::unique_ptr<PackageRunJob> PackageRunJob::ForScript(std::string packageFolder,
                                                        std::string scriptName) {
    return std::unique_ptr<PackageRunJob>(
        new PackageRunJob(std::move(packageFolder), std::move(scriptName)));
}

std::unique_ptr<PackageRunJob> PackageRunJob::ForRecovery(std::string packageFolder,
                                                          std::string modelName) {
    auto job = std::unique_ptr<PackageRunJob>(new PackageRunJob(std::move(packageFolder), {}));
    job->m_modelName = std::move(modelName);
    return job;
}

PackageRunJob::PackageRunJob(std::string packageFolder, std::string scriptName)
    : m_packageFolder(std::move(packageFolder)), m_scriptName(std::move(scriptName)) {}

std::string PackageRunJob::Description() const {
    if (m_scriptName.empty())
        return "Update package " + m_packageFolder;
    return "PRO script " + m_scriptName + " of " + m_packageFolder;
}

void PackageRunJob::Run(JobContext& context) {
    // Must come before the stop callback: std::stop_callback calls its function at once when a
    // stop was already requested, and a flag raised after that would wipe out the stop.
    TransferRunningFlag running;
    // The stop request clears the abort flag, which the engine polls at every line and block.
    std::stop_callback followStop(context.Stop(), ClearTransferRunning{});
    IUpdateLink& link = DefaultUpdateLink();
    // The model name is tested first; a recovery job leaves the script name empty, so without this
    // branch it would run as an ordinary package.
    if (!m_modelName.empty()) {
        m_result = CEquipmentUpdate(link).ProcessIniFile(nullptr, m_packageFolder, m_modelName);
        return;
    }
    m_result = m_scriptName.empty()
                   ? CEquipmentUpdate(link).UpdateFromIniPackage(nullptr, m_packageFolder)
                   : CProInterpreter(link).RunProFile(m_packageFolder, m_scriptName, "");
}
