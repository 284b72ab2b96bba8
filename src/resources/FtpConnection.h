#pragma once
// One model account of the FTP resource server, through libcurl: passive mode, binary
// transfers, listings always fetched afresh. The address is "host" or "host:port" (port 21 by
// default). Pre-configured access is libcurl's proxy variables. Time-outs, deadlines and the
// bounds of listings and downloads come from the timing table; a transfer runs in the program's one
// libcurl transfer loop (core/CurlTransfer.h), which the stop request of the job on its thread ends
// at once. Server names go into addresses percent-encoded, each as it is. The account is never
// logged.
#include "resources/FtpListing.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CurlTransferLoop;

struct FtpFailure {
    int curlCode = 0;
    std::string text; // the library's text for the code
};

enum class DownloadResult {
    Done,
    Stopped,
    ConnectionLost, // the library's failure, or the server kept no download's pace
    LengthMismatch,
    CannotWrite,
    BeyondLimit,     // listed longer than the download limit: nothing was asked for
    BeyondFreeSpace, // listed longer than the local file system has room: nothing was asked for
};

struct DownloadOutcome {
    DownloadResult result = DownloadResult::Done;
    FtpFailure failure; // ConnectionLost
    uint64_t bytes = 0;
    std::string reason; // BeyondLimit and BeyondFreeSpace: the sizes, in English
};

// The host and port of an address; nothing for an address that is neither form.
struct FtpHost {
    std::string host;
    int port = 21;
};
std::optional<FtpHost> ParseFtpAddress(const std::string& address);

// The FTP address: $VELMORA3_FTP_ADDRESS when set, else Server.xml "FtpAddress".
std::string ConfiguredFtpAddress();

// A server path as it goes into an address: each segment percent-encoded (every byte but
// letters, digits and "-._~"), the "/" between them kept.
std::string PercentEncodedPath(const std::string& serverPath);

// The failure of a listing or a download that passed a bound of the timing table.
inline constexpr int kBoundCode = 63;

class FtpConnection {
public:
    FtpConnection(FtpHost host, std::string user, std::string password);
    ~FtpConnection();
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // Logs in and lists the root; the failure when that does not work.
    std::optional<FtpFailure> Connect();
    // The entries of a folder ("" or "/" the account's root; "/A/B"). What the listing left out
    // is logged, each line once for the connection.
    std::optional<std::vector<FtpEntry>> List(const std::string& serverPath,
                                              FtpFailure* failure = nullptr);
    // Downloads one file into a temporary file that takes the local path's name only when it
    // is whole and exactly `length` bytes long; it stops as soon as it passes that length, and
    // when the server does not keep the pace of downloads. A length beyond the download limit or
    // the free space of the local folder is refused before anything is asked for or written.
    // progress gets the bytes so far.
    DownloadOutcome Download(const std::string& serverPath, const std::string& localPath,
                             uint64_t length, const std::function<void(uint64_t)>& progress);

private:
    std::string Url(const std::string& serverPath) const;
    void Prepare(const std::string& url, int64_t deadlineMs);
    void LogLeftOut(const ListingLeftOut& leftOut);

    FtpHost m_host;
    std::string m_user;
    std::string m_password;
    std::unique_ptr<CurlTransferLoop> m_loop;
    void* m_curl = nullptr;
    std::set<std::string> m_loggedLeftOut;
};

// The internet error message: the library's text, text 362 and the code.
std::string InternetErrorMessage(const FtpFailure& failure);
