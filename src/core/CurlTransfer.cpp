/*
 * Drives an easy handle through a multi handle, so that a blocking run can still be interrupted.
 * Each pass of Run performs, then tests for completion, a stop request and the caller's check, in
 * that order, before it sleeps; DoneCode fetches the result.
 */
#include "core/CurlTransfer.h"

#include <algorithm>
#include <mutex>

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransferLoop::CurlTransferLoop() {
    InitCurlOnce();
    m_multi = curl_multi_init();
}

CurlTransferLoop::~CurlTransferLoop() {
    if (m_multi != nullptr)
        curl_multi_cleanup(m_multi);
}

CurlRun CurlTransferLoop::Run(CURL* easy, const std::stop_token& stop,
                              std::chrono::milliseconds poll, const Check& keepGoing) {
    if (stop.stop_requested())
        return {CurlRun::End::Stop, CURLE_OK};
    if (m_multi == nullptr || curl_multi_add_handle(m_multi, easy) != CURLM_OK)
        return {CurlRun::End::Library, CURLE_FAILED_INIT};
    // A stop request wakes the poll below at once.
    const std::stop_callback wake(stop, [this] { curl_multi_wakeup(m_multi); });
    // At least 1 ms, so a poll of 0 does not turn the loop into a busy spin.
    const int pollMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, poll.count()));
    CurlRun run;
    for (int running = 1;;) {
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            run.code = CURLE_FAILED_INIT;
            break;
        }
        // Tested before the stop, so a transfer that ends in the same pass as a stop request still
        // reports its own result.
        if (!running) {
            run.code = DoneCode(easy);
            break;
        }
        if (stop.stop_requested()) {
            run.end = CurlRun::End::Stop;
            break;
        }
        if (keepGoing && !keepGoing()) {
            run.end = CurlRun::End::Check;
            break;
        }
        curl_multi_poll(m_multi, nullptr, 0, pollMs, nullptr);
    }
    // Every break leads here, so the easy handle is detached before the caller gets it back.
    curl_multi_remove_handle(m_multi, easy);
    return run;
}

CURLcode CurlTransferLoop::DoneCode(CURL* easy) {
    CURLcode code = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            code = message->data.result;
    return code;
}
