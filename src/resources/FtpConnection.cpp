#include "resources/FtpConnection.h"

#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "core/ReplaceFile.h"
#include "core/Settings.h"
#include "link/LinkTiming.h"
#include "resources/ResourceStore.h"
#include "resources/ResourceView.h"

#include <curl/curl.h>

#include <cstdlib>

namespace {

// Time-outs of the server road, applied through the timing table.
constexpr int kConnectTimeoutMs = 30000;
constexpr int kStalledTransferMs = 30000;

CURL* Handle(void* curl) {
    return static_cast<CURL*>(curl);
}

struct Transfer {
    PendingFile* file = nullptr;
    std::string* text = nullptr;
    const std::atomic<bool>* keepGoing = nullptr;
    const std::function<void(uint64_t)>* progress = nullptr;
    uint64_t bytes = 0;
    bool writeFailed = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer.text != nullptr) {
        transfer.text->append(data, bytes);
    } else if (!transfer.file->Write(std::string_view(data, bytes))) {
        transfer.writeFailed = true;
        return 0;
    }
    transfer.bytes += bytes;
    if (transfer.progress != nullptr && *transfer.progress)
        (*transfer.progress)(transfer.bytes);
    return bytes;
}

int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    const bool stopped =
        CurrentJobStopRequested() || (transfer.keepGoing != nullptr && !transfer.keepGoing->load());
    return stopped ? 1 : 0;
}

FtpFailure FailureOf(CURLcode code) {
    return {static_cast<int>(code), curl_easy_strerror(code)};
}

} // namespace

std::optional<FtpHost> ParseFtpAddress(const std::string& address) {
    const std::string trimmed = address.substr(0, address.find_last_not_of(" \t") + 1);
    const size_t start = trimmed.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::nullopt;
    std::string host = trimmed.substr(start);
    const size_t colon = host.find(':');
    if (colon == std::string::npos)
        return FtpHost{host, 21};
    const std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int number = std::atoi(port.c_str());
    if (number < 1 || number > 65535 || colon == 0)
        return std::nullopt;
    return FtpHost{host.substr(0, colon), number};
}

std::string ConfiguredFtpAddress() {
    if (const char* overridden = std::getenv("VELMORA3_FTP_ADDRESS"); overridden && *overridden)
        return overridden;
    return GetServerSetting("FtpAddress");
}

std::string InternetErrorMessage(const FtpFailure& failure) {
    return failure.text + " " + LanguageText(TextId::InternetErrorNumber) + " " +
           std::to_string(failure.curlCode);
}

FtpConnection::FtpConnection(FtpHost host, std::string user, std::string password)
    : m_host(std::move(host)), m_user(std::move(user)), m_password(std::move(password)),
      m_curl(curl_easy_init()) {}

FtpConnection::~FtpConnection() {
    if (m_curl != nullptr)
        curl_easy_cleanup(Handle(m_curl));
}

std::string FtpConnection::Url(const std::string& serverPath) const {
    std::string path = serverPath.empty() ? "/" : serverPath;
    if (path.front() != '/')
        path.insert(path.begin(), '/');
    return "ftp://" + m_host.host + ":" + std::to_string(m_host.port) + path;
}

void FtpConnection::Prepare(const std::string& url) {
    CURL* curl = Handle(m_curl);
    const LinkTiming timing = CurrentLinkTiming();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(timing.ScaleMs(kConnectTimeoutMs)));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max(1, timing.ScaleMs(kStalledTransferMs) / 1000)));
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckStop);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
}

std::optional<FtpFailure> FtpConnection::Connect() {
    FtpFailure failure;
    if (!List("/", &failure))
        return failure;
    return std::nullopt;
}

std::optional<std::vector<FtpEntry>> FtpConnection::List(const std::string& serverPath,
                                                         FtpFailure* failure) {
    std::string url = Url(serverPath);
    if (url.back() != '/')
        url += '/';
    Prepare(url);
    std::string text;
    Transfer transfer;
    transfer.text = &text;
    CURL* curl = Handle(m_curl);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        if (failure != nullptr)
            *failure = FailureOf(code);
        return std::nullopt;
    }
    return ParseFtpListing(text);
}

DownloadOutcome FtpConnection::Download(const std::string& serverPath, const std::string& localPath,
                                        uint64_t length, const std::atomic<bool>* keepGoing,
                                        const std::function<void(uint64_t)>& progress) {
    // Like the update downloads: the server keeps the original, so the copy is not forced to
    // the disk before it takes its name.
    PendingFile file(localPath, Durability::Cached);
    if (!file.IsOpen())
        return {DownloadResult::CannotWrite, {}, 0};
    Prepare(Url(serverPath));
    Transfer transfer;
    transfer.file = &file;
    transfer.keepGoing = keepGoing;
    transfer.progress = &progress;
    CURL* curl = Handle(m_curl);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(curl);
    if (transfer.writeFailed)
        return {DownloadResult::CannotWrite, {}, transfer.bytes};
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return {DownloadResult::Stopped, {}, transfer.bytes};
    if (code != CURLE_OK)
        return {DownloadResult::ConnectionLost, FailureOf(code), transfer.bytes};
    if (transfer.bytes != length)
        return {DownloadResult::LengthMismatch, {}, transfer.bytes};
    if (!file.Commit())
        return {DownloadResult::CannotWrite, {}, transfer.bytes};
    return {DownloadResult::Done, {}, transfer.bytes};
}
