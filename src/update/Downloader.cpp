/*
 * Downloads an address into a pending file and commits it to the target only when the transfer
 * succeeded and the server's status is below 400. On any other ending Run() returns before the
 * commit. Three ways of cancelling meet here: Abort(), the stop of the current job and the polled
 * g_bDownloadAbort.
 */
#include "update/Downloader.h"

#include "core/AppFlags.h"
#include "core/JobStop.h"
#include "core/ReplaceFile.h"

#include <cstdio>

namespace {

DownloadStatus StatusOf(HttpError error) {
    switch (error) {
    case HttpError::None:
        return DownloadStatus::Downloaded;
    case HttpError::Stopped:
        return DownloadStatus::Aborted;
    // The body callback returns the outcome of the file write, so a rejected body means the file
    // could not be written.
    case HttpError::Rejected:
        return DownloadStatus::CannotWrite;
    case HttpError::TooLarge:
        return DownloadStatus::TooLarge;
    default:
        return DownloadStatus::Failed;
    }
}

} // namespace

// The curl code goes before the HTTP status, which counts only when the former is 0: status 404
// alone gives "0x00000194". The mask keeps the number to eight digits where long has 64 bits.
std::string DownloadErrorCode(const DownloadResult& result) {
    const long code = result.curlCode != 0 ? result.curlCode : result.httpStatus;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code) & 0xFFFFFFFFUL);
    return text;
}

Downloader::Downloader(std::string address, std::string target)
    : m_address(std::move(address)), m_target(std::move(target)) {}

DownloadResult Downloader::Run() {
    PendingFile file(m_target, Durability::Cached);
    if (!file.IsOpen())
        return {DownloadStatus::CannotWrite, 0, 0, file.Failure().reason, 0, false, {}};
    file.NeverExecutable();

    // The job's stop reaches this download through its own abort; g_bDownloadAbort is polled.
    std::stop_callback jobStop(CurrentJobStop(), [this] { m_abort.request_stop(); });
    HttpCallbacks callbacks;
    callbacks.onBody = [&file](std::string_view bytes) { return file.Write(bytes); };
    callbacks.onProgress = [this](uint64_t received, uint64_t total) {
        m_received = received;
        m_total = total;
        if (m_progress)
            m_progress(received, total);
    };
    callbacks.isCancelled = [] { return g_bDownloadAbort.load(); };
    const HttpResult http =
        HttpGet(m_address, callbacks, m_abort.get_token(), HttpTransfer::Download);

    m_received = http.bytes;
    DownloadResult result{StatusOf(http.error), http.status, http.bytes,       http.message,
                          http.curlCode,        http.secure, http.finalAddress};
    // The file knows why the write failed, so its reason replaces the transfer's message.
    if (result.status == DownloadStatus::CannotWrite && !file.Failure())
        result.reason = file.Failure().reason;
    // An error page arrives as a complete transfer too; this check before the commit keeps it from
    // becoming the target file.
    if (result && http.status >= 400) {
        result.status = DownloadStatus::HttpError;
        result.reason = "the server answered " + std::to_string(http.status);
    }
    if (!result)
        return result;
    if (const ReplaceResult committed = file.Commit(); !committed)
        return {
            DownloadStatus::CannotWrite, http.status, http.bytes, committed.reason, 0, false, {}};
    return result;
}
