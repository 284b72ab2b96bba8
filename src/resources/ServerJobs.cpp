#include "resources/ServerJobs.h"

#include "core/DayLog.h"
#include "core/FileNames.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "resources/ResourceStore.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

PaneItem Item(const std::string& text, PaneIcon icon, bool folder = false, uint64_t length = 0) {
    PaneItem item;
    item.text = text;
    item.icon = icon;
    item.isFolder = folder;
    item.size = length;
    return item;
}

struct Account {
    std::string user;
    std::string password;
};

Account AccountOf(const std::string& model) {
    if (model == "VARDEX")
        return {GetServerSetting("Username1"), GetServerSetting("Password1")};
    if (model == "VARDEX-HD")
        return {GetServerSetting("Username2"), GetServerSetting("Password2")};
    return {GetServerSetting("Username"), GetServerSetting("Password")};
}

std::string LastComponent(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

void ShowInternetError(const FtpFailure& failure) {
    const std::string message = InternetErrorMessage(failure);
    WriteLog(message);
    ShowResourceError(message);
}

} // namespace

std::vector<PaneItem> ServerModelItems() {
    return {Item("..", PaneIcon::Folder), Item("VARDEX", PaneIcon::Vardex),
            Item("VARDEX-II", PaneIcon::VardexII), Item("VARDEX-HD", PaneIcon::VardexHD)};
}

void ServerBrowseJob::Run(JobContext&) {
    if (m_text == "VARDEX" || m_text == "VARDEX-II" || m_text == "VARDEX-HD") {
        View().SetTransferControlsEnabled(false);
        ConnectModelFolder(m_text);
    } else if (m_text == "..") {
        ServerFolderUp();
    } else if (!m_text.empty()) {
        OpenItem();
    }
}

void ServerBrowseJob::ConnectModelFolder(const std::string& model) {
    ServerSession& session = *m_session;
    const Account account = AccountOf(model);
    View().SetPathLabel(ResourcePane::Server, model);
    session.connection.reset();
    session.modelListShown = false;
    session.model = model;
    session.serverPath.clear();
    View().SetStatus(ResourceText(TextId::PleaseWait));
    const std::optional<FtpHost> host = ParseFtpAddress(ConfiguredFtpAddress());
    std::optional<FtpFailure> failure =
        FtpFailure{3, "URL using bad/illegal format or missing URL"};
    if (host) {
        session.connection = std::make_unique<FtpConnection>(*host, account.user, account.password);
        failure = session.connection->Connect();
    }
    View().SetStatus({});
    if (failure) {
        session.connection.reset();
        session.model.clear();
        ShowInternetError(*failure);
        View().SetTransferControlsEnabled(true);
        View().SetProgress(0);
        View().ShowPaneRoot(ResourcePane::Server);
        return;
    }
    View().SetProgressRange(100);
    View().SetProgress(30);
    const auto entries = session.connection->List("/");
    if (!entries) {
        ShowResourceError(ResourceText(TextId::ServerFolderNotListed));
        WriteLog("Connection timed out or problem with internet connectivity");
        View().SetTransferControlsEnabled(true);
        View().ShowPaneRoot(ResourcePane::Server);
        return;
    }
    ShowListing(ShownEntries(*entries, ServerListingRule::ModelRoot, false));
    View().SetProgress(0);
    View().SetTransferControlsEnabled(true);
}

void ServerBrowseJob::ShowListing(const std::vector<FtpEntry>& entries) {
    std::vector<PaneItem> items{Item("..", PaneIcon::Folder, true)};
    for (const FtpEntry& entry : entries)
        items.push_back(Item(entry.name, entry.isFolder ? PaneIcon::Folder : PaneIcon::File,
                             entry.isFolder, entry.length));
    View().ShowPaneItems(ResourcePane::Server, items);
}

bool ServerBrowseJob::NoConnection(bool fullReset) {
    if (m_session->connection)
        return false;
    ShowResourceError(ResourceText(TextId::NoServerConnection));
    WriteLog("Connection timed out");
    View().SetProgress(0);
    if (fullReset) {
        View().SetStatus({});
        View().SetMessage(ResourceText(TextId::ResourceIdle));
        View().SetTransferControlsEnabled(true);
    }
    View().ShowPaneRoot(ResourcePane::Server);
    return true;
}

void ServerBrowseJob::ServerFolderUp() {
    ServerSession& session = *m_session;
    if (session.modelListShown) {
        session.modelListShown = false;
        session.model.clear();
        View().ShowPaneRoot(ResourcePane::Server);
        return;
    }
    if (NoConnection(false))
        return;
    if (session.serverPath.empty()) {
        session.modelListShown = true;
        View().ShowPaneItems(ResourcePane::Server, ServerModelItems());
        View().SetPathLabel(ResourcePane::Server, {});
        return;
    }
    session.serverPath = session.serverPath.substr(0, session.serverPath.rfind('/'));
    View().SetPathLabel(ResourcePane::Server, session.model + session.serverPath);
    const auto entries = session.connection->List(session.serverPath);
    if (!entries) {
        ShowResourceError(ResourceText(TextId::ServerFolderNotListed));
        WriteLog("Connection timed out or problem with internet connectivity");
        View().SetTransferControlsEnabled(true);
        View().ShowPaneRoot(ResourcePane::Server);
        return;
    }
    ShowListing(ShownEntries(*entries, ServerListingRule::ModelRoot, false));
    View().SetProgress(0);
}

void ServerBrowseJob::OpenItem() {
    ServerSession& session = *m_session;
    if (NoConnection(true))
        return;
    View().SetTransferControlsEnabled(false);
    const auto entries = session.connection->List(session.serverPath);
    if (!entries) {
        ShowResourceError(ResourceText(TextId::NoServerConnection));
        WriteLog("Connection timed out or problem with internet connectivity");
        View().ShowPaneRoot(ResourcePane::Server);
        View().SetTransferControlsEnabled(true);
        return;
    }
    for (const FtpEntry& entry : *entries) {
        if (entry.name != m_text)
            continue;
        if (!entry.isFolder) {
            m_fileToDownload = entry.name;
            break;
        }
        const std::string path = session.serverPath + "/" + entry.name;
        View().SetPathLabel(ResourcePane::Server, session.model + path);
        session.serverPath = path;
        View().SetProgressRange(100);
        View().SetProgress(20);
        const auto opened = session.connection->List(path);
        if (!opened) {
            ShowResourceError(ResourceText(TextId::NoServerConnection));
            WriteLog("Connection timed out or problem with internet connectivity");
            View().ShowPaneRoot(ResourcePane::Server);
            break;
        }
        View().SetProgress(40);
        ShowListing(ShownEntries(*opened, ServerListingRule::OpenedFolder,
                                 IsHdVideoFolder(path, session.model == "VARDEX-HD")));
        View().SetProgress(80);
        ResourcePauseMs(ResourcePause::ServerListingMs);
        View().SetProgress(0);
        break;
    }
    View().SetTransferControlsEnabled(true);
}

void ServerToPcJob::Run(JobContext&) {
    // A stop request left from an earlier road is no request to this one.
    Activity().serverStop = false;
    if (m_names.empty()) {
        ShowResourceError(ResourceText(TextId::SelectFilesFirst));
        View().SetProgress(0);
        return;
    }
    std::string localFolder;
    for (const std::string& name : m_names) {
        if (Activity().serverStop.exchange(false) || CurrentJobStopRequested())
            return;
        if (m_session->serverPath.empty()) {
            ShowResourceError(ResourceText(TextId::SelectFileInFolder));
            View().SetProgress(0);
            return;
        }
        if (DownloadItem(name, localFolder) == ItemEnd::EndRoad)
            return;
    }
    View().SetStatus({});
    const std::string model = m_session->model;
    if (!localFolder.empty())
        View().RefreshPc(localFolder, model + m_session->serverPath,
                         ExtensionForKind(LastComponent(m_session->serverPath), model), model);
    View().SetMessage(ResourceText(TextId::ResourceIdle));
    Activity().operationRunning = false;
    View().SetTransferControlsEnabled(true);
    View().SetProgress(0);
}

void ServerToPcJob::EndWithServerRoot() {
    View().SetStatus({});
    Activity().operationRunning = false;
    View().ShowPaneRoot(ResourcePane::Server);
    View().SetTransferControlsEnabled(true);
    View().SetProgress(0);
    View().SetMessage(ResourceText(TextId::ResourceIdle));
}

ServerToPcJob::ItemEnd ServerToPcJob::DownloadItem(const std::string& name,
                                                   std::string& localFolder) {
    ServerSession& session = *m_session;
    Activity().operationRunning = true;
    View().SetTransferControlsEnabled(false);
    if (!session.connection) {
        ShowResourceError(ResourceText(TextId::NoServerConnection));
        WriteLog("Connection timed out");
        EndWithServerRoot();
        return ItemEnd::EndRoad;
    }
    const auto entries = session.connection->List(session.serverPath);
    if (CurrentJobStopRequested()) {
        WriteLog("User abort when downloading file ");
        EndWithServerRoot();
        return ItemEnd::EndRoad;
    }
    if (!entries) {
        View().ShowPaneRoot(ResourcePane::Server);
        ShowResourceError(ResourceText(TextId::ServerFolderNotListed));
        WriteLog("Connection timed out or problem with internet connectivity");
        EndWithServerRoot();
        View().SetMessage({});
        return ItemEnd::EndRoad;
    }
    WriteLog("Server To PC");
    const FtpEntry* match = nullptr;
    for (const FtpEntry& entry : *entries)
        if (entry.name == name)
            match = &entry;
    View().SetStatus(ResourceText(TextId::FetchingFile));
    const std::string root = EnsureResourceFolders();
    if (name == ".." || match == nullptr || match->isFolder) {
        if (Activity().serverStop.exchange(false))
            return ItemEnd::Next;
        ShowResourceError(ResourceText(TextId::SelectFileInFolder));
        View().SetStatus({});
        Activity().operationRunning = false;
        View().SetTransferControlsEnabled(true);
        return ItemEnd::EndRoad;
    }
    // The server path's folders were checked as plain names by the listing that showed them.
    localFolder = root + "/Resource/" + session.model + session.serverPath;
    std::error_code error;
    fs::create_directories(localFolder, error);
    const std::string localPath = localFolder + "/" + name;
    if (FileExistsInFolder(localFolder, name)) {
        View().SetStatus({});
        const BoxAnswer answer = Prompts().ShowMessage(
            name + " " + ResourceText(TextId::OverwriteQuestion), ResourceText(TextId::Information),
            BoxKind::Question, BoxButtons::YesNo);
        if (answer != BoxAnswer::Yes) {
            Activity().operationRunning = false;
            return ItemEnd::Next;
        }
        View().SetStatus(ResourceText(TextId::FetchingFile));
    }
    View().SetMessage(ResourceText(TextId::Receiving) + " " + name);
    bool done = DownloadFtpFile(session.serverPath + "/" + name, localPath, match->length);
    if (done && IsHdVideoFolder(session.serverPath, session.model == "VARDEX-HD")) {
        const auto again = session.connection->List(session.serverPath);
        const FtpEntry* index = again ? FindVideoIndex(*again, name) : nullptr;
        if (index != nullptr) {
            View().SetMessage(ResourceText(TextId::Receiving) + " " + index->name);
            done = DownloadFtpFile(session.serverPath + "/" + index->name,
                                   localFolder + "/" + index->name, index->length, localPath);
        }
    }
    if (!done) {
        WriteLog("File download failed ");
        EndWithServerRoot();
        return ItemEnd::EndRoad;
    }
    ++m_downloaded;
    View().SetStatus({});
    Activity().operationRunning = false;
    WriteLog("File download success :" + name);
    return ItemEnd::Next;
}

bool ServerToPcJob::DownloadFtpFile(const std::string& serverPath, const std::string& localPath,
                                    uint64_t length, const std::string& videoPath) {
    constexpr uint64_t kSteps = 1000;
    const uint64_t step = std::max<uint64_t>(1, length / kSteps);
    View().SetProgressRange(static_cast<int>(std::min<uint64_t>(length, INT32_MAX)));
    uint64_t reported = 0;
    const auto progress = [&](uint64_t bytes) {
        if (bytes >= reported + step || bytes == length) {
            reported = bytes;
            View().SetProgress(static_cast<int>(std::min<uint64_t>(bytes, INT32_MAX)));
        }
    };
    const DownloadOutcome outcome =
        m_session->connection->Download(serverPath, localPath, length, nullptr, progress);
    switch (outcome.result) {
    case DownloadResult::Done:
        return true;
    case DownloadResult::Stopped:
        WriteLog("User abort when writing file " + localPath);
        return false;
    case DownloadResult::ConnectionLost: {
        ShowInternetError(outcome.failure);
        WriteLog("Internet connection down while downloading " + localPath);
        std::error_code error;
        if (!videoPath.empty())
            fs::remove(videoPath, error);
        return false;
    }
    case DownloadResult::LengthMismatch:
        WriteLog("Error reading file : " + localPath);
        ShowResourceError(ResourceText(TextId::ServerReadError));
        return false;
    case DownloadResult::CannotWrite:
        WriteLog("Error while writing file : " + localPath);
        ShowResourceError(ResourceText(TextId::LocalFileNotWritten));
        return false;
    }
    return false;
}
