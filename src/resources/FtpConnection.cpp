/*
 * Lists folders and downloads files from an FTP server through one libcurl handle that is reused
 * for every transfer. Each transfer first resets the handle in Prepare, then attaches a Transfer
 * record that the write callback fills, and runs under the job's stop. The callback can only
 * abort, so it leaves the reason in the record, and List and Download must read those flags before
 * libcurl's code. A download is written to a pending file and committed only when exactly the
 * listed number of bytes has arrived.
 */
#include "resources/FtpConnection.h"

#include "core/CurlTransfer.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/PercentEncoding.h"
#include "core/ReplaceFile.h"
#include "core/Settings.h"
#include "link/LinkTiming.h"
#include "link/TransferPace.h"
#include "resources/ResourceStore.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

CURL* Handle(void* curl) {
    return static_cast<CURL*>(curl);
}

// What a transfer may take: a listing is bounded in bytes and lines, a file by its listed length.
struct TransferBounds {
    // Zero lets no byte through, so each transfer has to set its own bound. The default for lines
    // means that lines are not counted at all.
    uint64_t bytes = 0;
    uint64_t lines = UINT64_MAX;
};

// Lives on the stack of List or Download while libcurl holds a pointer to it. Either `text` or
// `file` must be set; `text` wins when both are.
struct Transfer {
    PendingFile* file = nullptr;
    std::string* text = nullptr;
    const std::function<void(uint64_t)>* progress = nullptr;
    TransferBounds bounds;
    uint64_t bytes = 0;
    uint64_t lines = 0;
    bool writeFailed = false;
    bool pastBound = false;
};

// Adds the block's line ends to the running count, so call it once per block. The byte test works
// on the room left, held at zero so that the unsigned subtraction can't wrap: with a bound of 100
// and 90 received, a block of 10 passes and one of 11 does not.
bool PassesBounds(Transfer& transfer, const char* data, size_t bytes) {
    if (transfer.bounds.lines != UINT64_MAX)
        transfer.lines += static_cast<uint64_t>(std::count(data, data + bytes, '\n'));
    return bytes > transfer.bounds.bytes - std::min(transfer.bounds.bytes, transfer.bytes) ||
           transfer.lines > transfer.bounds.lines;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (PassesBounds(transfer, data, bytes)) {
        transfer.pastBound = true;
        // Returning fewer bytes than were handed over makes libcurl end the transfer with a write
        // error. The flag set just before is what tells this case from a failed disk write.
        return 0;
    }
    if (transfer.text != nullptr) {
        transfer.text->append(data, bytes);
    } else if (!transfer.file->Write(std::string_view(data, bytes))) {
        transfer.writeFailed = true;
        return 0;
    }
    transfer.bytes += bytes;
    // The pointer is null for listings, and a download may still pass an empty function; calling
    // that would throw.
    if (transfer.progress != nullptr && *transfer.progress)
        (*transfer.progress)(transfer.bytes);
    return bytes;
}

// The transfer under the job's stop; a stop ends it as libcurl's abort by a callback would.
CURLcode Perform(CurlTransferLoop& loop, CURL* curl,
                 const CurlTransferLoop::Check& keepGoing = {}) {
    const CurlRun run =
        loop.Run(curl, CurrentJobStop(), std::chrono::milliseconds(CurrentLinkTiming().stopCheckMs),
                 keepGoing);
    // Turns the ways a run can end early into libcurl codes, so callers have one kind of result to
    // judge. A refusal by `keepGoing` looks like a timeout here; Download tells the two apart by
    // its own verdict.
    switch (run.end) {
    case CurlRun::End::Stop:
        return CURLE_ABORTED_BY_CALLBACK;
    case CurlRun::End::Check:
        return CURLE_OPERATION_TIMEDOUT;
    case CurlRun::End::Library:
        break;
    }
    return run.code;
}

DownloadOutcome Refused(DownloadResult result, std::string reason) {
    return {result, {}, 0, std::move(reason)};
}

// A download of that length that may not even begin; nothing when it may.
std::optional<DownloadOutcome> Refusal(uint64_t length, const std::string& localPath) {
    // A length equal to the limit or to the free space still passes.
    const auto limit = static_cast<uint64_t>(CurrentLinkTiming().downloadLimitBytes);
    if (length > limit)
        return Refused(DownloadResult::BeyondLimit, "The server lists " + std::to_string(length) +
                                                        " bytes, more than the download limit of " +
                                                        std::to_string(limit));
    std::error_code error;
    const fs::space_info space = fs::space(fs::path(localPath).parent_path(), error);
    // When the free space can't be read, the download is allowed to start, and a full disk then
    // shows up as a failed write.
    if (!error && length > space.available)
        return Refused(DownloadResult::BeyondFreeSpace, std::to_string(length) + " bytes listed, " +
                                                            std::to_string(space.available) +
                                                            " bytes free");
    return std::nullopt;
}

std::string TooSlowReason(TransferPace::Verdict verdict) {
    return verdict == TransferPace::Verdict::PastDeadline
               ? "the download did not end within its deadline"
               : "the server sends too slowly";
}

FtpFailure FailureOf(CURLcode code) {
    return {static_cast<int>(code), curl_easy_strerror(code)};
}

} // namespace

std::optional<FtpHost> ParseFtpAddress(const std::string& address) {
    // For a blank address the search finds nothing, and npos + 1 wraps to 0. That leaves an empty
    // string, which is refused below.
    const std::string trimmed = address.substr(0, address.find_last_not_of(" \t") + 1);
    const size_t start = trimmed.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::nullopt;
    std::string host = trimmed.substr(start);
    // The first colon splits host and port, and without one the port is 21. A second colon lands
    // in the port text and fails the digit test.
    const size_t colon = host.find(':');
    if (colon == std::string::npos)
        return FtpHost{host, 21};
    const std::string port = host.substr(colon + 1);
    // At most five digits, so atoi can't overflow. The range check then refuses values such as 0
    // and 99999, and `colon == 0` refuses a port without a host.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int number = std::atoi(port.c_str());
    if (number < 1 || number > 65535 || colon == 0)
        return std::nullopt;
    return FtpHost{host.substr(0, colon), number};
}

std::string ConfiguredFtpAddress() {
    // A variable that is set but empty doesn't count, and the server setting is used.
    if (const char* overridden = std::getenv("VELMORA3_FTP_ADDRESS"); overridden && *overridden)
        return overridden;
    return GetServerSetting("FtpAddress");
}

// Encodes the text between the slashes and puts the slashes back unencoded, so they still separate
// folders. "/a b/c" is encoded as the pieces "", "a b" and "c".
std::string PercentEncodedPath(const std::string& serverPath) {
    std::string encoded;
    size_t start = 0;
    for (size_t slash; (slash = serverPath.find('/', start)) != std::string::npos;
         start = slash + 1)
        encoded += PercentEncode(std::string_view(serverPath).substr(start, slash - start)) + "/";
    return encoded + PercentEncode(std::string_view(serverPath).substr(start));
}

std::string InternetErrorMessage(const FtpFailure& failure) {
    return failure.text + " " + LanguageText(TextId::InternetErrorNumber) + " " +
           std::to_string(failure.curlCode);
}

FtpConnection::FtpConnection(FtpHost host, std::string user, std::string password)
    : m_host(std::move(host)), m_user(std::move(user)), m_password(std::move(password)),
      m_loop(std::make_unique<CurlTransferLoop>()), m_curl(curl_easy_init()) {}

FtpConnection::~FtpConnection() {
    // curl_easy_init can fail and leave a null handle. This body runs before the members are
    // destroyed, so the handle is released while m_loop still exists.
    if (m_curl != nullptr)
        curl_easy_cleanup(Handle(m_curl));
}

std::string FtpConnection::Url(const std::string& serverPath) const {
    // The path always gets a leading slash, as it is appended directly to the port number.
    std::string path = serverPath.empty() ? "/" : serverPath;
    if (path.front() != '/')
        path.insert(path.begin(), '/');
    return "ftp://" + m_host.host + ":" + std::to_string(m_host.port) + PercentEncodedPath(path);
}

// Options stay on the handle from one transfer to the next, so anything a single transfer changes
// must be set back here. The caller makes its own changes and sets the write target afterwards.
// libcurl copies the strings, so a temporary URL is fine.
void FtpConnection::Prepare(const std::string& url, int64_t deadlineMs) {
    CURL* curl = Handle(m_curl);
    const LinkTiming timing = CurrentLinkTiming();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for its timeouts, which would not be safe with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Binary mode: a text transfer may convert line ends, and the byte count would no longer match
    // the listed length.
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
    // Undoes what Download sets, since a listing may follow on the same handle.
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(timing.ftpConnectTimeoutMs));
    // Zero switches this deadline off.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlineMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl takes whole seconds, so 2500 ms becomes 2. Anything below 1000 ms would become 0 and
    // disable the stall check, hence the minimum of 1.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max(1, timing.ftpStallMs / 1000)));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
}

// Proves host, login and access by listing the root folder; the entries are thrown away.
std::optional<FtpFailure> FtpConnection::Connect() {
    FtpFailure failure;
    if (!List("/", &failure))
        return failure;
    return std::nullopt;
}

std::optional<std::vector<FtpEntry>> FtpConnection::List(const std::string& serverPath,
                                                         FtpFailure* failure) {
    std::string url = Url(serverPath);
    // The closing slash makes libcurl list the path as a folder; without it the path would be
    // fetched as a file.
    if (url.back() != '/')
        url += '/';
    const LinkTiming timing = CurrentLinkTiming();
    Prepare(url, timing.ftpDeadlineMs);
    std::string text;
    Transfer transfer;
    transfer.text = &text;
    // A negative setting becomes 0; cast directly to unsigned it would turn into a huge bound.
    transfer.bounds = {static_cast<uint64_t>(std::max(0, timing.ftpListingMaxBytes)),
                       static_cast<uint64_t>(std::max(0, timing.ftpListingMaxEntries))};
    CURL* curl = Handle(m_curl);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    const CURLcode code = Perform(*m_loop, curl);
    // Must come before the code check, because libcurl reports a passed bound only as a write
    // error. A listing that is too long is dropped whole, never returned in part.
    if (transfer.pastBound) {
        const std::string bound = "The server listing passes " +
                                  std::to_string(timing.ftpListingMaxBytes) + " bytes or " +
                                  std::to_string(timing.ftpListingMaxEntries) + " entries";
        WriteLog(bound + " : " + VisibleText(serverPath));
        if (failure != nullptr)
            *failure = {kBoundCode, bound};
        return std::nullopt;
    }
    if (code != CURLE_OK) {
        if (failure != nullptr)
            *failure = FailureOf(code);
        return std::nullopt;
    }
    ListingLeftOut leftOut;
    std::vector<FtpEntry> entries = ParseFtpListing(text, &leftOut);
    LogLeftOut(leftOut);
    return entries;
}

void FtpConnection::LogLeftOut(const ListingLeftOut& leftOut) {
    for (const std::string& line : leftOut)
        if (m_loggedLeftOut.insert(line).second)
            WriteLog(line);
}

DownloadOutcome FtpConnection::Download(const std::string& serverPath, const std::string& localPath,
                                        uint64_t length,
                                        const std::function<void(uint64_t)>& progress) {
    // Decided before the pending file is opened, so a refused download doesn't touch the disk.
    if (std::optional<DownloadOutcome> refused = Refusal(length, localPath))
        return *refused;
    // Like the update downloads: the server keeps the original, so the copy is not forced to
    // the disk before it takes its name.
    PendingFile file(localPath, Durability::Cached);
    if (!file.IsOpen())
        return {DownloadResult::CannotWrite, {}, 0, {}};
    // The pace's deadline is the download's; libcurl's own stays off.
    Prepare(Url(serverPath), 0);
    Transfer transfer;
    transfer.file = &file;
    transfer.progress = &progress;
    // The listed length is also the upper bound: the first block that would pass it ends the
    // transfer.
    transfer.bounds.bytes = length;
    CURL* curl = Handle(m_curl);
    // The listed length decides, not the size the server announces for the transfer.
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    TransferPace pace = TransferPace::Download(CurrentLinkTiming());
    TransferPace::Verdict verdict = TransferPace::Verdict::InPace;
    // The lambda keeps its last verdict in the local variable, because Perform only hands back a
    // timeout code.
    const CURLcode code = Perform(*m_loop, curl, [&] {
        verdict = pace.Check(transfer.bytes);
        return verdict == TransferPace::Verdict::InPace;
    });
    // The order of these checks decides what is reported. The two flags come first because both
    // appear as the same write error in `code`. A stop comes next, so it isn't reported as a lost
    // connection, and then the pace verdict, whose text says more than libcurl's plain timeout.
    if (transfer.writeFailed)
        return {DownloadResult::CannotWrite, {}, transfer.bytes, {}};
    if (transfer.pastBound)
        return {DownloadResult::LengthMismatch, {}, transfer.bytes, {}};
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return {DownloadResult::Stopped, {}, transfer.bytes, {}};
    if (verdict != TransferPace::Verdict::InPace)
        return {DownloadResult::ConnectionLost,
                {CURLE_OPERATION_TIMEDOUT, TooSlowReason(verdict)},
                transfer.bytes,
                {}};
    if (code != CURLE_OK)
        return {DownloadResult::ConnectionLost, FailureOf(code), transfer.bytes, {}};
    // Too many bytes were caught above, so this finds a transfer that ended early without an
    // error: 99 bytes of a listed 100 are refused and the file is not committed.
    if (transfer.bytes != length)
        return {DownloadResult::LengthMismatch, {}, transfer.bytes, {}};
    if (!file.Commit())
        return {DownloadResult::CannotWrite, {}, transfer.bytes, {}};
    return {DownloadResult::Done, {}, transfer.bytes, {}};
}
