#pragma once
// One download of a file from the update server (the program's download callback). The file is
// written to a temporary file beside the target (TemporaryPathFor) and takes the target's name
// only when the transfer is whole and the server answered below 400; a failure, an HTTP error or
// an abort leaves no temporary file (and the target as it was). The saved file never carries an
// execute bit. Each download has its own abort: Cancel stops only its own download. It also stops
// on the stop request of the job running it and on g_bDownloadAbort (the shutdown's abort-all,
// which it never clears), within 100 ms. The bounds of HttpTransfer::Download apply.
#include "update/HttpClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

enum class DownloadStatus {
    Downloaded,
    Aborted,     // its own abort, the job's stop or g_bDownloadAbort
    HttpError,   // status 400 or above
    Failed,      // connection, stall, too slow, refused address or cut body
    TooLarge,    // more than announced, or than the download limit
    CannotWrite, // the temporary file could not be made, written or renamed
};

struct DownloadResult {
    DownloadStatus status = DownloadStatus::Downloaded;
    long httpStatus = 0;
    uint64_t bytes = 0;
    std::string reason;       // in English; empty when downloaded
    long curlCode = 0;        // libcurl's code; 0 when it had none
    bool secure = false;      // came over https only, redirects included (HttpResult::secure)
    std::string finalAddress; // the address that answered last (HttpResult::finalAddress)
    explicit operator bool() const { return status == DownloadStatus::Downloaded; }
};

// The code of a failed download as the failure texts give it: libcurl's code, else the HTTP
// status, as "0x" and eight upper-case hexadecimal digits.
std::string DownloadErrorCode(const DownloadResult& result);

class Downloader {
public:
    // Received bytes and the announced total (0 when unknown); called on the downloading thread.
    using Progress = std::function<void(uint64_t received, uint64_t total)>;

    Downloader(std::string address, std::string target);
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    // Runs the download on the calling thread (once).
    DownloadResult Run();

    // From any thread: stops this download only. Stays requested.
    void Abort() { m_abort.request_stop(); }
    bool AbortRequested() const { return m_abort.stop_requested(); }

    const std::string& Address() const { return m_address; }
    const std::string& Target() const { return m_target; }
    // Readable from any thread while the download runs.
    uint64_t BytesReceived() const { return m_received; }
    uint64_t BytesTotal() const { return m_total; }

private:
    std::string m_address;
    std::string m_target;
    std::stop_source m_abort;
    Progress m_progress;
    std::atomic<uint64_t> m_received{0};
    std::atomic<uint64_t> m_total{0};
};
