#pragma once
// The one HTTP client of the program (libcurl): server queries and file downloads. Requests carry
// the agent "WebForm 1" and no-cache headers so that every answer comes from the server; the
// proxy comes from the environment (http_proxy, https_proxy, no_proxy); certificates are
// checked, against SSL_CERT_FILE and SSL_CERT_DIR when set; only http and https are spoken,
// redirects included. The connect and stall time-outs come from the timing table
// (LinkTiming::httpConnectTimeoutMs, httpStallMs), and so do the bounds of each kind of transfer:
// a query has an overall deadline (httpQueryDeadlineMs); a download the pace of downloads
// (TransferPace::Download), a size limit (downloadLimitBytes) and never more bytes than it
// announced. A transfer looks at its stop token and its cancel test at least
// every LinkTiming::stopCheckMs (100 ms) and wakes at once on a stop request.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

enum class HttpError {
    None,     // the transfer finished (whatever the HTTP status)
    Stopped,  // the stop token or the cancel test ended it
    Stalled,  // no byte arrived for httpStallMs (before the first one: httpConnectTimeoutMs more)
    Refused,  // the address or a redirect is not http/https, or is malformed
    Failed,   // name lookup, connection, TLS, protocol or a cut body
    Rejected, // the body callback refused the bytes (it returned false)
    TooSlow,  // a query past its deadline, a download below the minimum rate
    TooLarge, // a download longer than it announced, or than the limit
};

enum class HttpTransfer { Query, Download };

struct HttpResult {
    HttpError error = HttpError::None;
    long status = 0;     // the last response's HTTP status; 0 when none arrived
    uint64_t bytes = 0;  // body bytes handed to the body callback
    std::string message; // why it failed, in English; empty on success
    long curlCode = 0;   // libcurl's code of the transfer; 0 when it had none
    // Every response, redirects included, came over https (whose chain and host name are
    // always verified).
    bool secure = false;
    // The address that answered last (after redirects); empty when none answered.
    std::string finalAddress;
    explicit operator bool() const { return error == HttpError::None; }
};

struct HttpCallbacks {
    // Body bytes as they arrive; false ends the transfer (HttpError::Rejected).
    std::function<bool(std::string_view)> onBody;
    // Bytes received so far and the announced total (0 when unknown).
    std::function<void(uint64_t received, uint64_t total)> onProgress;
    // Polled at least every stopCheckMs; true ends the transfer as Stopped.
    std::function<bool()> isCancelled;
};

// A GET of the address, on the calling thread, with the bounds of its kind.
HttpResult HttpGet(const std::string& address, const HttpCallbacks& callbacks, std::stop_token stop,
                   HttpTransfer kind);

// True for an address that begins "http://" or "https://" (scheme in any case) with a host.
bool IsHttpAddress(std::string_view address);
// The host of an http or https address in small letters; empty for any other text.
std::string HostOf(const std::string& address);
