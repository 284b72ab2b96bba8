/*
 * Browses the FTP server's folders for the server pane and downloads chosen files into the local
 * store. Picking a model name opens the connection, and later browsing goes through it, with
 * serverPath in m_state as the current place: empty at the model's root, otherwise starting with
 * "/". The download job takes connection, model and path from its own m_state and handles its
 * names one after another, listing the folder again for each. Failures are shown and logged where
 * they occur, and the view is put back before the road ends.
 */
#include "resources/ServerJobs.h"

#include "core/DayLog.h"
#include "core/FileNames.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "resources/ResourceStore.h"

#include <algorithm>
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

// Any model other than these two, "VARDEX-II" included, uses the settings without a number.
Account AccountOf(const std::string& model) {
    if (model == "VARDEX")
        return {GetServerSetting("Username1"), GetServerSetting("Password1")};
    if (model == "VARDEX-HD")
        return {GetServerSetting("Username2"), GetServerSetting("Password2")};
    return {GetServerSetting("Username"), GetServerSetting("Password")};
}

// Without a "/", rfind gives npos, and adding 1 wraps to 0, so the whole text is returned.
std::string LastComponent(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

} // namespace

void ShowInternetError(const FtpFailure& failure) {
    const std::string message = InternetErrorMessage(failure);
    WriteLog(message);
    ShowResourceError(message);
}

// RunRoad recognises a model by these exact texts, so both places must change together.
std::vector<PaneItem> ServerModelItems() {
    return {Item("..", PaneIcon::Folder), Item("VARDEX", PaneIcon::Vardex),
            Item("VARDEX-II", PaneIcon::VardexII), Item("VARDEX-HD", PaneIcon::VardexHD)};
}

// Model names are compared first, so such a text connects afresh whatever folder is open. An empty
// text does nothing.
void ServerBrowseJob::RunRoad() {
    if (m_text == "VARDEX" || m_text == "VARDEX-II" || m_text == "VARDEX-HD") {
        View().SetTransferControlsEnabled(false);
        ConnectModelFolder(m_text);
    } else if (m_text == "..") {
        ServerFolderUp();
    } else if (!m_text.empty()) {
        OpenItem();
    }
}

void ServerBrowseJob::ShowServerRoot() {
    // Only the path is cleared; connection and model stay in m_state, so a later ".." can still
    // use them.
    m_state.serverPath.clear();
    View().ShowPaneRoot(ResourcePane::Server);
}

// A listing past its bound is an internet error; any other failed listing gives the box of its
// place and the connectivity line.
void ServerBrowseJob::FailListing(const FtpFailure& failure, TextId box) {
    if (failure.curlCode == kBoundCode) {
        ShowInternetError(failure);
    } else {
        ShowResourceError(ResourceText(box));
        WriteLog("Connection timed out or problem with internet connectivity");
    }
    View().SetTransferControlsEnabled(true);
    View().SetProgress(0);
    ShowServerRoot();
}

void ServerBrowseJob::ConnectModelFolder(const std::string& model) {
    const Account account = AccountOf(model);
    View().SetPathLabel(ResourcePane::Server, model);
    // The old state goes before the new connection is tried, so no path or connection of another
    // model carries over.
    m_state = {};
    m_state.model = model;
    View().SetStatus(ResourceText(TextId::PleaseWait));
    const std::optional<FtpHost> host = ParseFtpAddress(ConfiguredFtpAddress());
    // Preset for an address that does not parse, where no listing runs to fill it in; 3 is
    // libcurl's code for a malformed URL.
    FtpFailure failure{3, "URL using bad/illegal format or missing URL"};
    std::optional<std::vector<FtpEntry>> entries;
    if (host) {
        m_state.connection = std::make_shared<FtpConnection>(*host, account.user, account.password);
        entries = m_state.connection->List("/", &failure);
    }
    View().SetStatus({});
    if (!entries) {
        // Dropping the failed connection makes NoConnection catch the next attempt to open an
        // item.
        m_state = {};
        ShowInternetError(failure);
        View().SetTransferControlsEnabled(true);
        View().SetProgress(0);
        ShowServerRoot();
        return;
    }
    View().SetProgressRange(100);
    View().SetProgress(30);
    ShowListing(ShownEntries(*entries, ServerListingRule::ModelRoot, false));
    View().SetProgress(0);
    View().SetTransferControlsEnabled(true);
}

void ServerBrowseJob::ShowListing(const std::vector<FtpEntry>& entries) {
    // The ".." entry is added here, so even an empty folder offers a way back.
    std::vector<PaneItem> items{Item("..", PaneIcon::Folder, true)};
    for (const FtpEntry& entry : entries)
        items.push_back(Item(entry.name, entry.isFolder ? PaneIcon::Folder : PaneIcon::File,
                             entry.isFolder, entry.length));
    View().ShowPaneItems(ResourcePane::Server, items);
}

// Returns true when there is no connection, with the error already shown and the pane reset, so
// the caller only has to return. The full reset also restores status, message and controls.
bool ServerBrowseJob::NoConnection(bool fullReset) {
    if (m_state.connection)
        return false;
    ShowResourceError(ResourceText(TextId::NoServerConnection));
    WriteLog("Connection timed out");
    View().SetProgress(0);
    if (fullReset) {
        View().SetStatus({});
        View().SetMessage(ResourceText(TextId::ResourceIdle));
        View().SetTransferControlsEnabled(true);
    }
    ShowServerRoot();
    return true;
}

void ServerBrowseJob::ServerFolderUp() {
    // Tested before the connection, because going from the model list to the root needs no server.
    if (m_state.modelListShown) {
        m_state.modelListShown = false;
        m_state.model.clear();
        ShowServerRoot();
        return;
    }
    if (NoConnection(false))
        return;
    if (m_state.serverPath.empty()) {
        m_state.modelListShown = true;
        View().ShowPaneItems(ResourcePane::Server, ServerModelItems());
        View().SetPathLabel(ResourcePane::Server, {});
        return;
    }
    // Cuts the last component: "/A/B" becomes "/A", and "/A" becomes the empty path of the model's
    // root.
    m_state.serverPath = m_state.serverPath.substr(0, m_state.serverPath.rfind('/'));
    View().SetPathLabel(ResourcePane::Server, m_state.model + m_state.serverPath);
    FtpFailure failure;
    const auto entries = m_state.connection->List(m_state.serverPath, &failure);
    if (!entries) {
        FailListing(failure, TextId::ServerFolderNotListed);
        return;
    }
    ShowListing(ShownEntries(*entries, ServerListingRule::ModelRoot, false));
    View().SetProgress(0);
}

void ServerBrowseJob::OpenItem() {
    if (NoConnection(true))
        return;
    View().SetTransferControlsEnabled(false);
    FtpFailure failure;
    // The current folder is listed again, so whether the item exists and is a folder comes from
    // the server, not from the pane.
    const auto entries = m_state.connection->List(m_state.serverPath, &failure);
    if (!entries) {
        FailListing(failure, TextId::NoServerConnection);
        return;
    }
    const auto match = std::find_if(entries->begin(), entries->end(),
                                    [&](const FtpEntry& entry) { return entry.name == m_text; });
    // A file is only remembered by name here; no transfer starts and the path stays as it was.
    if (match != entries->end() && !match->isFolder)
        m_fileToDownload = match->name;
    if (match == entries->end() || !match->isFolder) {
        View().SetTransferControlsEnabled(true);
        return;
    }
    const std::string path = m_state.serverPath + "/" + match->name;
    View().SetPathLabel(ResourcePane::Server, m_state.model + path);
    // Set before the folder is listed; if that listing fails, FailListing clears it again through
    // ShowServerRoot.
    m_state.serverPath = path;
    View().SetProgressRange(100);
    View().SetProgress(20);
    const auto opened = m_state.connection->List(path, &failure);
    if (!opened) {
        FailListing(failure, TextId::NoServerConnection);
        return;
    }
    View().SetProgress(40);
    ShowListing(ShownEntries(*opened, ServerListingRule::OpenedFolder,
                             IsHdVideoFolder(path, m_state.model == "VARDEX-HD")));
    View().SetProgress(80);
    // The result can be ignored: after a stop request the remaining lines still have to reset the
    // bar and enable the controls.
    ResourcePauseMs(ResourcePause::ServerListingMs);
    View().SetProgress(0);
    View().SetTransferControlsEnabled(true);
}

void ServerToPcJob::RunRoad() {
    if (m_names.empty()) {
        ShowResourceError(ResourceText(TextId::SelectFilesFirst));
        ShowPcFromTheTop();
        return;
    }
    View().DeselectAll(ResourcePane::Pc);
    // Filled in by DownloadItem once an item has passed its checks.
    std::string localFolder;
    for (const std::string& name : m_names) {
        if (CurrentJobStopRequested())
            return;
        if (m_state.serverPath.empty()) {
            ShowResourceError(ResourceText(TextId::SelectFileInFolder));
            ShowPcFromTheTop();
            return;
        }
        // DownloadItem has already restored the controls when it answers EndRoad, so nothing is
        // left to do here.
        if (DownloadItem(name, localFolder) == ItemEnd::EndRoad)
            return;
    }
    View().SetStatus({});
    const std::string& model = m_state.model;
    // The last folder of the path names the kind: "/ChannelPlan/Ter" gives "Ter" and so the
    // extension ".can".
    if (!localFolder.empty())
        View().RefreshPc(localFolder, model + m_state.serverPath,
                         ExtensionForKind(LastComponent(m_state.serverPath), model), model);
    View().SetMessage(ResourceText(TextId::ResourceIdle));
    Activity().operationRunning = false;
    View().SetTransferControlsEnabled(true);
    ShowPcFromTheTop();
}

// The PC pane shows its first item and has the focus; the progress bar is idle.
void ServerToPcJob::ShowPcFromTheTop() {
    View().SetProgress(0);
    View().ShowFirstItem(ResourcePane::Pc);
}

void ServerToPcJob::EndWithServerRoot() {
    View().SetStatus({});
    Activity().operationRunning = false;
    View().ShowPaneRoot(ResourcePane::Server);
    View().SetTransferControlsEnabled(true);
    View().SetProgress(0);
    View().SetMessage(ResourceText(TextId::ResourceIdle));
}

// Fetches one file and tells whether the batch goes on. A declined overwrite answers Next, so the
// remaining names still get their turn; a failure or a stop answers EndRoad.
ServerToPcJob::ItemEnd ServerToPcJob::DownloadItem(const std::string& name,
                                                   std::string& localFolder) {
    Activity().operationRunning = true;
    View().SetTransferControlsEnabled(false);
    if (!m_state.connection) {
        ShowResourceError(ResourceText(TextId::NoServerConnection));
        WriteLog("Connection timed out");
        EndWithServerRoot();
        return ItemEnd::EndRoad;
    }
    FtpFailure failure;
    // This fresh listing also supplies the length that the download is given.
    const auto entries = m_state.connection->List(m_state.serverPath, &failure);
    // Checked before the listing's result, so a listing that fails after a stop request is logged
    // as a user abort and raises no error box.
    if (CurrentJobStopRequested()) {
        WriteLog("User abort when downloading file ");
        EndWithServerRoot();
        return ItemEnd::EndRoad;
    }
    if (!entries) {
        if (failure.curlCode == kBoundCode) {
            ShowInternetError(failure);
        } else {
            ShowResourceError(ResourceText(TextId::ServerFolderNotListed));
            WriteLog("Connection timed out or problem with internet connectivity");
        }
        EndWithServerRoot();
        // Must follow EndWithServerRoot, which sets the idle message that this line clears.
        View().SetMessage({});
        return ItemEnd::EndRoad;
    }
    WriteLog("Server To PC");
    const auto match = std::find_if(entries->begin(), entries->end(),
                                    [&](const FtpEntry& entry) { return entry.name == name; });
    View().SetStatus(ResourceText(TextId::FetchingFile));
    const std::string root = EnsureResourceFolders();
    if (name == ".." || match == entries->end() || match->isFolder) {
        ShowResourceError(ResourceText(TextId::SelectFileInFolder));
        View().SetStatus({});
        Activity().operationRunning = false;
        View().SetTransferControlsEnabled(true);
        return ItemEnd::EndRoad;
    }
    // The server path's folders were checked as plain names by the listing that showed them.
    localFolder = root + "/Resource/" + m_state.model + m_state.serverPath;
    std::error_code error;
    fs::create_directories(localFolder, error);
    const std::string localPath = localFolder + "/" + name;
    if (FileExistsInFolder(localFolder, name)) {
        View().SetStatus({});
        const BoxAnswer answer = Prompts().ShowMessage(
            name + " " + ResourceText(TextId::OverwriteQuestion), ResourceText(TextId::Information),
            BoxKind::Question, BoxButtons::YesNo);
        // The controls stay disabled here because the road continues; RunRoad enables them after
        // the last name.
        if (answer != BoxAnswer::Yes) {
            Activity().operationRunning = false;
            return ItemEnd::Next;
        }
        View().SetStatus(ResourceText(TextId::FetchingFile));
    }
    View().SetMessage(ResourceText(TextId::Receiving) + " " + name);
    bool done = DownloadFtpFile(m_state.serverPath + "/" + name, localPath, match->length);
    // A video in such a folder has a companion index file, fetched second. If the new listing
    // fails or holds no index, done stays true and the video alone counts as a success.
    if (done && IsHdVideoDownloadFolder(m_state.serverPath, m_state.model == "VARDEX-HD")) {
        const auto again = m_state.connection->List(m_state.serverPath);
        const FtpEntry* index = again ? FindVideoIndex(*again, name) : nullptr;
        if (index != nullptr) {
            View().SetMessage(ResourceText(TextId::Receiving) + " " + index->name);
            // The video's local path goes along so that a connection lost during the index also
            // removes the video.
            done = DownloadFtpFile(m_state.serverPath + "/" + index->name,
                                   localFolder + "/" + index->name, index->length, localPath);
        }
    }
    if (!done) {
        WriteLog("File download failed ");
        EndWithServerRoot();
        return ItemEnd::EndRoad;
    }
    // A video and its index count as one.
    ++m_downloaded;
    View().SetStatus({});
    Activity().operationRunning = false;
    WriteLog("File download success :" + name);
    return ItemEnd::Next;
}

bool ServerToPcJob::DownloadFtpFile(const std::string& serverPath, const std::string& localPath,
                                    uint64_t length, const std::string& videoPath) {
    constexpr uint64_t kSteps = 1000;
    // Limits view updates to about a thousand per file: 5000000 bytes report every 5000. Below
    // 1000 bytes the division gives 0, and the minimum of 1 applies.
    const uint64_t step = std::max<uint64_t>(1, length / kSteps);
    View().SetProgressRange(ProgressValue(length));
    uint64_t reported = 0;
    const auto progress = [&](uint64_t bytes) {
        // The second test reports the full length even when the last piece is smaller than a step.
        if (bytes >= reported + step || bytes == length) {
            reported = bytes;
            View().SetProgress(ProgressValue(bytes));
        }
    };
    const DownloadOutcome outcome =
        m_state.connection->Download(serverPath, localPath, length, progress);
    switch (outcome.result) {
    case DownloadResult::Done:
        return true;
    // A stop was asked for, so it is logged without an error box.
    case DownloadResult::Stopped:
        WriteLog("User abort when writing file " + localPath);
        return false;
    case DownloadResult::ConnectionLost: {
        ShowInternetError(outcome.failure);
        WriteLog("Internet connection down while downloading " + localPath);
        std::error_code error;
        // Empty unless an index file is being fetched, so losing a plain file's connection removes
        // nothing here.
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
    // Reported with kBoundCode, the same code that marks a listing past its bound, and with the
    // download's own reason as text.
    case DownloadResult::BeyondLimit:
        ShowInternetError({kBoundCode, outcome.reason});
        return false;
    case DownloadResult::BeyondFreeSpace:
        WriteLog("Not enough free space for " + localPath + " : " + outcome.reason);
        ShowResourceError(ResourceText(TextId::LocalFileNotWritten));
        return false;
    }
    // Each case above returns, so only a result outside them gets here, and it counts as a
    // failure.
    return false;
}
