#pragma once
// The automatic update as a job: the confirmation, the download query, the download and
// unpacking of the firmware archive, the run of the package inside it and the result. It reaches
// its window through IAutomaticUpdateView and Prompts(). The window's Cancel holds the job at its
// next stage boundary while it asks (Gate()); an abort ends the download or unpacking under way,
// or the run at its next line or block.
#include "core/AutomaticUpdateView.h"
#include "core/Job.h"
#include "core/StageGate.h"
#include "core/TextIds.h"

#include <memory>
#include <string>

enum class AutomaticStage { Query, Download, Unpack, Run };

class AutomaticUpdateJob : public Job {
public:
    AutomaticUpdateJob(std::shared_ptr<IAutomaticUpdateView> view, std::string availableVersion);

    std::string Description() const override { return "Automatic update"; }
    void Run(JobContext& context) override;

    // Any thread: the boundaries between the stages, where Cancel's question holds the job.
    StageGate<AutomaticStage>& Gate() { return m_gate; }

    // The update result code of the package run; -1 when no package ran.
    int Result() const { return m_result; }

private:
    void RunAutomaticUpdate(JobContext& context);
    // The download query (and the "NewUser" question); empty when it failed (reported).
    std::string AskForArchive(JobContext& context);
    std::string AskAgainAsRegistered(JobContext& context, const std::string& reply);
    // The stages; false when the job ends there (reported).
    bool FetchArchive(JobContext& context, const std::string& address,
                      const std::string& archivePath);
    bool UnpackFetchedArchive(JobContext& context, const std::string& archivePath);
    void RunPackage(JobContext& context, const std::string& packageFolder);
    // Whether the job may enter the next stage: the last one was done and neither the job's stop
    // nor the user's abort came at the boundary. Otherwise the ending is reported and nothing of
    // this update is left on disk.
    bool MayGoOn(JobContext& context, bool stageDone, AutomaticStage next,
                 const std::string& archivePath, const std::string& failureLine);
    void ReportResult(JobContext& context, int code);
    // The error box, the controls re-enabled and back to the main window; a job asked to stop
    // only re-enables them (whoever stopped it has left the window already).
    void FailAndHandBack(JobContext& context, const std::string& logLine, TextId text);
    void ShowError(JobContext& context, TextId text);

    std::shared_ptr<IAutomaticUpdateView> m_view;
    std::string m_version;
    std::string m_firmwareVersion;
    std::string m_productNumber;
    int m_result = -1;
    bool m_unpacked = false;
    StageGate<AutomaticStage> m_gate{AutomaticStage::Query};
};
