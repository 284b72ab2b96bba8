#pragma once
// The automatic update as a job: the confirmation, the download query, the download and
// unpacking of the firmware archive, the run of the package inside it and the result. It reaches
// its window through IAutomaticUpdateView and Prompts(); the window's Cancel reaches the
// download through AbortDownload.
#include "core/AutomaticUpdateView.h"
#include "core/Job.h"
#include "core/TextIds.h"

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

class AutomaticUpdateJob : public Job {
public:
    AutomaticUpdateJob(std::shared_ptr<IAutomaticUpdateView> view, std::string availableVersion);

    std::string Description() const override { return "Automatic update"; }
    void Run(JobContext& context) override;

    // Any thread. True while the archive is being fetched and Cancel has not aborted it.
    bool IsDownloading() const;
    // Any thread: aborts the download under way (only it); the job then ends in the window.
    void AbortDownload();

    // The update result code of the package run; -1 when no package ran.
    int Result() const { return m_result; }

private:
    void RunAutomaticUpdate(JobContext& context);
    // The download query (and the "NewUser" question); empty when it failed (reported).
    std::string AskForArchive(JobContext& context);
    std::string AskAgainAsRegistered(JobContext& context, const std::string& reply);
    bool FetchArchive(JobContext& context, const std::string& address,
                      const std::string& archivePath);
    void RunPackage(JobContext& context, const std::string& packageFolder);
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

    mutable std::mutex m_downloadMutex;
    bool m_downloading = false;
    std::stop_source m_downloadAbort{std::nostopstate};
};
