#pragma once
// A firmware run as a job: an update package of a folder (looked up in INI.xml) or a PRO script
// run directly, on the leased instrument link. g_bTransferRunning is set for the run and cleared
// by a stop request, so the engine ends at the next line or block boundary with code 10; a line
// or block on the wire always goes whole. The window that starts the job names its page in
// g_strActionWord first, as for any run of the engine, and reads Result() once the job reports.
#include "core/Job.h"

#include <memory>
#include <string>

class IUpdateLink;

class PackageRunJob : public Job {
public:
    // The package in packageFolder, as CEquipmentUpdate::UpdateFromIniPackage runs it.
    static std::unique_ptr<PackageRunJob> ForPackage(std::string packageFolder);
    // packageFolder/scriptName run directly, as CProInterpreter::RunProFile runs it.
    static std::unique_ptr<PackageRunJob> ForScript(std::string packageFolder,
                                                    std::string scriptName);
    // The package in packageFolder for the model named, without the INI.xml lookup, as
    // CEquipmentUpdate::ProcessIniFile runs it (the BOOT-mode recovery).
    static std::unique_ptr<PackageRunJob> ForRecovery(std::string packageFolder,
                                                      std::string modelName);

    std::string Description() const override;
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

    // The update result code of the run (9 success, 10 stopped, else the engine's failure code);
    // -1 before it has run, and when it was stopped while it waited for the link.
    int Result() const { return m_result; }

private:
    PackageRunJob(std::string packageFolder, std::string scriptName);

    std::string m_packageFolder;
    std::string m_scriptName; // empty: the folder's package
    std::string m_modelName;  // set: the recovery package of this model
    int m_result = -1;
};
