#pragma once
// The one transfer loop of the program's libcurl clients (HTTP and FTP): a prepared easy handle
// runs on the calling thread in a multi loop that looks at its stop request and at the caller's
// checks at least every poll interval, and that a stop request wakes at once.
#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <stop_token>

// libcurl's global set-up, once for the process, before the first handle is made.
void InitCurlOnce();

struct CurlRun {
    enum class End {
        Library, // libcurl ended the transfer: `code` is its result
        Stop,    // the stop request ended it
        Check,   // the caller's check ended it
    };
    End end = End::Library;
    CURLcode code = CURLE_OK;
};

class CurlTransferLoop {
public:
    // Looked at after every round of work; false ends the transfer.
    using Check = std::function<bool()>;

    CurlTransferLoop();
    ~CurlTransferLoop();
    CurlTransferLoop(const CurlTransferLoop&) = delete;
    CurlTransferLoop& operator=(const CurlTransferLoop&) = delete;

    // False when libcurl could not make the loop.
    bool IsReady() const { return m_multi != nullptr; }

    // Runs the transfer to its end. Connections the transfer leaves open stay with the loop, so
    // the next transfer of the same handle through it may reuse them.
    CurlRun Run(CURL* easy, const std::stop_token& stop, std::chrono::milliseconds poll,
                const Check& keepGoing = {});

private:
    CURLcode DoneCode(CURL* easy);

    CURLM* m_multi = nullptr;
};
