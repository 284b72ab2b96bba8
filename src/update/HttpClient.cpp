/*
 * Performs one HTTP GET with libcurl and hands the body to the caller piece by piece. HttpGet
 * checks the address and the stop first, then configures an easy handle and drives it with
 * CurlTransferLoop. libcurl's callbacks and the loop's periodic check share one Transfer: OnBody
 * counts the bytes taken, and the check judges silence and pace from them. Finish turns the
 * recorded reasons and libcurl's code into one HttpResult. The Transfer, the header list and the
 * error buffer must live until the loop has ended.
 */
#include "update/HttpClient.h"

#include "core/CurlTransfer.h"
#include "link/LinkTiming.h"
#include "link/TransferPace.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAgent = "WebForm 1";
constexpr const char* kProtocols = "http,https";
constexpr long kReceiveBufferBytes = 256 * 1024;

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The state one transfer's callbacks share with its loop.
struct Transfer {
    Transfer(const HttpCallbacks& callbacks, std::stop_token stop, HttpTransfer kind,
             uint64_t limit)
        : callbacks(callbacks), stop(std::move(stop)), kind(kind), limit(limit) {}

    // Held by reference: the caller's callbacks must outlive the transfer.
    const HttpCallbacks& callbacks;
    std::stop_token stop;
    HttpTransfer kind;
    uint64_t limit; // downloads: the most bytes taken
    CURL* easy = nullptr;
    // Starts true and is cleared for good by the first response that did not come over https, so
    // one plain hop in a chain of redirects is enough.
    bool secure = true;
    uint64_t bytes = 0;
    bool rejected = false;
    bool cancelled = false;
    std::optional<uint64_t> announced; // Content-Length of the response under way
    std::string tooLarge;              // why the body was refused as too large
    // Counts from construction, so the time spent connecting is part of the silence before the
    // first byte.
    Clock::time_point lastByte = Clock::now();

    // Once set, cancelled stays set even if isCancelled later answers false; Finish relies on it
    // to report a stop rather than the libcurl error the stop caused.
    bool ShouldEnd() {
        if (stop.stop_requested() || (callbacks.isCancelled && callbacks.isCancelled()))
            cancelled = true;
        return cancelled;
    }
    // A download may take neither more than it announced nor more than the limit.
    bool TooLarge(size_t length) {
        if (kind != HttpTransfer::Download)
            return false;
        // An announced length above the limit refuses the very first piece, before anything
        // reaches the caller. Otherwise the piece is judged before it is counted: with 1000
        // announced and 900 taken, a piece of 200 is refused, while one of 100 fits exactly and
        // passes.
        if (announced && *announced > limit)
            tooLarge = "the server announced " + std::to_string(*announced) +
                       " bytes, more than the download limit of " + std::to_string(limit);
        else if (announced && bytes + length > *announced)
            tooLarge = "the server sent more than the " + std::to_string(*announced) +
                       " bytes it announced";
        else if (bytes + length > limit)
            tooLarge =
                "the download is larger than the limit of " + std::to_string(limit) + " bytes";
        return !tooLarge.empty();
    }
};

// A query has one deadline for the whole answer; a download is judged by the pace rules in the
// timing.
TransferPace PaceOf(HttpTransfer kind, const LinkTiming& timing) {
    return kind == HttpTransfer::Query
               ? TransferPace::Deadline(std::chrono::milliseconds(timing.httpQueryDeadlineMs))
               : TransferPace::Download(timing);
}

// Empty while the transfer keeps its pace.
std::string TooSlowReason(HttpTransfer kind, TransferPace::Verdict verdict) {
    if (verdict == TransferPace::Verdict::InPace)
        return {};
    if (kind == HttpTransfer::Query)
        return "no whole answer within the deadline";
    return verdict == TransferPace::Verdict::PastDeadline
               ? "the download did not end within its deadline"
               : "the server sends too slowly";
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Set for body data only; header lines do not end a silence.
    transfer.lastByte = Clock::now();
    // Returning less than the length given makes libcurl end the transfer with a write error. The
    // reason is noted in the Transfer, since that code alone would not tell a stop from a refused
    // size.
    if (transfer.ShouldEnd() || transfer.TooLarge(length))
        return 0;
    if (transfer.callbacks.onBody && !transfer.callbacks.onBody({data, length})) {
        transfer.rejected = true;
        return 0;
    }
    // Counted only after onBody took the piece, so bytes never includes refused data.
    transfer.bytes += length;
    return length;
}

// Called for each header line of each response; the address it answers is the current one.
bool StartsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    // The prefix must already be lower case, as only the text is folded. The size test comes first
    // because std::equal reads as many characters of the text as the prefix has.
    return text.size() >= lowerPrefix.size() &&
           std::equal(lowerPrefix.begin(), lowerPrefix.end(), text.begin(), [](char lower, char c) {
               return std::tolower(static_cast<unsigned char>(c)) == lower;
           });
}

// The length a response announces, as sent: libcurl sets it aside when the body comes in chunks.
void NoteAnnouncedLength(Transfer& transfer, std::string_view line) {
    constexpr std::string_view kField = "content-length:";
    // Without this reset, the length of a redirect's own small body would be held against the file
    // that follows.
    if (StartsWithIgnoringCase(line, "http/"))
        transfer.announced.reset(); // a new response, after a redirect or an interim one
    else if (StartsWithIgnoringCase(line, kField))
        transfer.announced =
            std::strtoull(std::string(line.substr(kField.size())).c_str(), nullptr, 10);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    NoteAnnouncedLength(transfer, {data, size * count});
    const char* scheme = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_SCHEME, &scheme);
    const std::string_view name = scheme ? scheme : "";
    // Compared without regard to case, because libcurl versions differ in how they write the
    // scheme. An unknown scheme counts as not secure.
    const bool https = name.size() == 5 && StartsWithIgnoringCase(name, "https");
    if (!https)
        transfer.secure = false;
    // Anything but the full length would make libcurl fail the transfer.
    return size * count;
}

int OnTransferInfo(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    // libcurl calls this also while no data arrives, so a stop is noticed during a silence; a
    // non-zero return ends the transfer.
    if (transfer.ShouldEnd())
        return 1;
    if (transfer.callbacks.onProgress)
        transfer.callbacks.onProgress(static_cast<uint64_t>(std::max<curl_off_t>(received, 0)),
                                      static_cast<uint64_t>(std::max<curl_off_t>(total, 0)));
    return 0;
}

std::unique_ptr<curl_slist, ListCleanup> NoCacheHeaders() {
    curl_slist* list = curl_slist_append(nullptr, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");
    return std::unique_ptr<curl_slist, ListCleanup>(list);
}

void Configure(CURL* easy, const std::string& address, Transfer& transfer, curl_slist* headers,
               const LinkTiming& timing, char* errorBuffer) {
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgent);
    // libcurl keeps the pointer and does not copy the list.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kProtocols);
    // Redirects are held to the same two schemes; one that leads elsewhere ends as an unsupported
    // protocol, which Finish reports as Refused.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host that was asked for.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The trust store OpenSSL programs take from the environment replaces libcurl's built-in one.
    if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
        curl_easy_setopt(easy, CURLOPT_CAINFO, file);
    if (const char* folder = std::getenv("SSL_CERT_DIR"); folder && *folder)
        curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
    // Keeps libcurl from using signals for time-outs, which a program with several threads cannot
    // have.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(timing.httpConnectTimeoutMs));
    // The loop below measures the stall to the millisecond; libcurl's own low-speed check (whole
    // seconds) backs it up.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up to whole seconds: 1500 ms become 2. Plain division would turn a limit under one
    // second into 0, which switches the check off.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>((timing.httpStallMs + 999) / 1000));
    // Larger pieces mean fewer writes to the file of a download.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    // Despite the name, 0 turns progress reports on; without it OnTransferInfo would not be
    // called.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
}

HttpResult Finish(CURL* easy, CURLcode code, const Transfer& transfer, bool stalled,
                  const std::string& tooSlow, const char* errorBuffer) {
    HttpResult result;
    // An HTTP error status is no transfer error here: a 404 with a whole body gives
    // HttpError::None, and the caller has to look at status.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
    result.bytes = transfer.bytes;
    result.curlCode = code;
    // Without a response the flag would still hold its initial true, hence the test of the status.
    result.secure = transfer.secure && result.status != 0;
    const char* effective = nullptr;
    // libcurl gives the requested address even when nothing answered, so it is taken only with a
    // response. The text belongs to the handle and is copied before the handle goes.
    if (result.status != 0 &&
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        result.finalAddress = effective;
    // The order matters. Ending a transfer from a callback leaves a general libcurl error behind,
    // so the reasons recorded here are tested before that code, and a stop comes before all
    // others.
    if (transfer.cancelled) {
        result.error = HttpError::Stopped;
        result.message = "stopped";
    } else if (!transfer.tooLarge.empty()) {
        result.error = HttpError::TooLarge;
        result.message = transfer.tooLarge;
    } else if (!tooSlow.empty()) {
        result.error = HttpError::TooSlow;
        result.message = tooSlow;
    } else if (stalled || code == CURLE_OPERATION_TIMEDOUT) {
        result.error = HttpError::Stalled;
        result.message = "no answer from the server";
    } else if (transfer.rejected) {
        result.error = HttpError::Rejected;
        result.message = "the received data was not taken";
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
        result.error = HttpError::Refused;
    } else if (code != CURLE_OK) {
        result.error = HttpError::Failed;
    }
    // Refused and Failed arrive without a text. libcurl's detailed message is preferred; its
    // general text for the code serves when the buffer is empty.
    if (result.error != HttpError::None && result.message.empty())
        result.message = *errorBuffer ? errorBuffer : curl_easy_strerror(code);
    return result;
}

} // namespace

bool IsHttpAddress(std::string_view address) {
    auto hasScheme = [&](std::string_view scheme) {
        return address.size() > scheme.size() && StartsWithIgnoringCase(address, scheme);
    };
    return hasScheme("http://") || hasScheme("https://");
}

std::string HostOf(const std::string& address) {
    std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    char* host = nullptr;
    // Until the last call succeeds host is null, so the early return has nothing to free.
    // Afterwards the text is libcurl's and must go back through curl_free.
    if (!url || !IsHttpAddress(address) ||
        curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return {};
    std::string text(host);
    curl_free(host);
    // Host names do not depend on case; lower case lets callers compare them directly.
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

HttpResult HttpGet(const std::string& address, const HttpCallbacks& callbacks, std::stop_token stop,
                   HttpTransfer kind) {
    InitCurlOnce();
    // Read once, so one transfer keeps the same limits even if the settings change meanwhile.
    const LinkTiming timing = CurrentLinkTiming();
    Transfer transfer(callbacks, stop, kind, static_cast<uint64_t>(timing.downloadLimitBytes));
    if (!IsHttpAddress(address))
        return {HttpError::Refused, 0, 0, "not an http or https address: " + address, 0, false, {}};
    // A stop requested beforehand ends here, before any connection is made.
    if (transfer.ShouldEnd())
        return {HttpError::Stopped, 0, 0, "stopped", 0, false, {}};

    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    CurlTransferLoop loop;
    if (!easy || !loop.IsReady())
        return {HttpError::Failed, 0, 0, "libcurl could not be initialised", 0, false, {}};
    auto headers = NoCacheHeaders();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // OnHeader asks this handle for the scheme, so it must be set before the transfer runs.
    transfer.easy = easy.get();
    Configure(easy.get(), address, transfer, headers.get(), timing, errorBuffer);

    const auto stallLimit = std::chrono::milliseconds(timing.httpStallMs);
    const auto connectLimit = std::chrono::milliseconds(timing.httpConnectTimeoutMs);
    TransferPace pace = PaceOf(kind, timing);
    std::string tooSlow;
    bool stalled = false;
    const CurlRun run =
        loop.Run(easy.get(), stop, std::chrono::milliseconds(timing.stopCheckMs), [&] {
            if (transfer.ShouldEnd())
                return false;
            // Before the first byte the connection may take its own time-out; after it, silence
            // counts from the last byte.
            const auto silent = Clock::now() - transfer.lastByte;
            // With a stall limit of 30 s and a connect limit of 10 s, the silence may last 40 s
            // while no body byte has been taken, and 30 s after that.
            stalled =
                silent > stallLimit + (transfer.bytes == 0 ? connectLimit : Clock::duration{});
            // Pace is judged only while the transfer is not stalled, so a single reason reaches
            // Finish.
            if (!stalled)
                tooSlow = TooSlowReason(kind, pace.Check(transfer.bytes));
            return !stalled && tooSlow.empty();
        });
    // The loop can see the stop token before ShouldEnd does; without this line such a stop would
    // not be reported as Stopped.
    if (run.end == CurlRun::End::Stop)
        transfer.cancelled = true;
    return Finish(easy.get(), run.code, transfer, stalled, tooSlow, errorBuffer);
}
