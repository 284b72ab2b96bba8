#pragma once
// The server pane and the server-to-PC road: one FTP account per model folder, browsed level by
// level, and the selected files downloaded into the local store under the same relative path.
#include "resources/FtpConnection.h"
#include "resources/ResourceJob.h"

#include <memory>
#include <string>
#include <vector>

// Where the server pane stands. The window keeps it; each server job works on a copy taken when
// it starts, and a browse hands its new state back when it ends. The connection goes to one
// server job at a time.
struct ServerPaneState {
    std::shared_ptr<FtpConnection> connection;
    std::string serverPath; // "" at a model folder's root, else "/A/B"
    bool modelListShown = false;
    std::string model; // the model folder whose account is open
};

// "..", then the three model folders.
std::vector<PaneItem> ServerModelItems();

// A double-click on a model folder, "..", or an entry of the folder shown.
class ServerBrowseJob : public ResourceJob {
public:
    ServerBrowseJob(ResourceJobContext context, ServerPaneState state, std::string itemText)
        : ResourceJob(std::move(context)), m_state(std::move(state)), m_text(std::move(itemText)) {}
    std::string Description() const override { return "Resource: server browse"; }

    // The pane's state after the job.
    const ServerPaneState& FinalState() const { return m_state; }
    // A file was double-clicked: the road is to download it.
    const std::string& FileToDownload() const { return m_fileToDownload; }

    void ConnectModelFolder(const std::string& model);
    void ServerFolderUp();

private:
    void RunRoad() override;
    void OpenItem();
    bool NoConnection(bool fullReset);
    void ShowListing(const std::vector<FtpEntry>& entries);
    void ShowServerRoot();
    void FailListing(const FtpFailure& failure, TextId box);

    ServerPaneState m_state;
    std::string m_text;
    std::string m_fileToDownload;
};

class ServerToPcJob : public ResourceJob {
public:
    ServerToPcJob(ResourceJobContext context, ServerPaneState state,
                  std::vector<std::string> selected)
        : ResourceJob(std::move(context)), m_state(std::move(state)), m_names(std::move(selected)) {
    }
    std::string Description() const override { return "Resource: server to PC"; }

    bool DownloadFtpFile(const std::string& serverPath, const std::string& localPath,
                         uint64_t length, const std::string& videoPath = {});
    int FilesDownloaded() const { return m_downloaded; }

private:
    enum class ItemEnd { Next, EndRoad };
    void RunRoad() override;
    ItemEnd DownloadItem(const std::string& name, std::string& localFolder);
    void EndWithServerRoot();
    void ShowPcFromTheTop();

    ServerPaneState m_state;
    std::vector<std::string> m_names;
    int m_downloaded = 0;
};

// The internet error message in a box and in the day log.
void ShowInternetError(const FtpFailure& failure);
