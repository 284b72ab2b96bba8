#pragma once
// The server pane and the server-to-PC road: one FTP account per model folder, browsed level by
// level, and the selected files downloaded into the local store under the same relative path.
#include "resources/FtpConnection.h"
#include "resources/ResourceJob.h"

#include <memory>
#include <string>
#include <vector>

// What the server pane shows; the window keeps it and lends it to one server job at a time.
struct ServerSession {
    std::unique_ptr<FtpConnection> connection;
    std::string serverPath; // "" at a model folder's root, else "/A/B"
    bool modelListShown = false;
    std::string model; // the model folder whose account is open
};

// "..", then the three model folders.
std::vector<PaneItem> ServerModelItems();

// A double-click on a model folder, "..", or an entry of the folder shown.
class ServerBrowseJob : public ResourceJob {
public:
    ServerBrowseJob(ResourceJobContext context, std::shared_ptr<ServerSession> session,
                    std::string itemText)
        : ResourceJob(std::move(context)), m_session(std::move(session)),
          m_text(std::move(itemText)) {}
    std::string Description() const override { return "Resource: server browse"; }
    void Run(JobContext& context) override;

    // A file was double-clicked: the road is to download it.
    const std::string& FileToDownload() const { return m_fileToDownload; }

    void ConnectModelFolder(const std::string& model);
    void ServerFolderUp();

private:
    void OpenItem();
    bool NoConnection(bool fullReset);
    void ShowListing(const std::vector<FtpEntry>& entries);

    std::shared_ptr<ServerSession> m_session;
    std::string m_text;
    std::string m_fileToDownload;
};

class ServerToPcJob : public ResourceJob {
public:
    ServerToPcJob(ResourceJobContext context, std::shared_ptr<ServerSession> session,
                  std::vector<std::string> selected)
        : ResourceJob(std::move(context)), m_session(std::move(session)),
          m_names(std::move(selected)) {}
    std::string Description() const override { return "Resource: server to PC"; }
    void Run(JobContext& context) override;

    bool DownloadFtpFile(const std::string& serverPath, const std::string& localPath,
                         uint64_t length, const std::string& videoPath = {});
    int FilesDownloaded() const { return m_downloaded; }

private:
    enum class ItemEnd { Next, EndRoad };
    ItemEnd DownloadItem(const std::string& name, std::string& localFolder);
    void EndWithServerRoot();

    std::shared_ptr<ServerSession> m_session;
    std::vector<std::string> m_names;
    int m_downloaded = 0;
};
