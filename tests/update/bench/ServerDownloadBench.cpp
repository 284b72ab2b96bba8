// Fetches a firmware archive of 20 MB of content (10 MB of S-record text, 10 MB of incompressible
// bytes) from the loopback HTTP server and unpacks it: a plain libcurl download against the
// program's downloader, a bare minizip extraction loop against the program's unpacker, and the
// downloader and unpacker together against the plain download. Each figure is the best of a few
// runs and prints as it goes, beside its reference and goal.
#include "support/HttpTestServer.h"
#include "support/ZipBuilder.h"
#include "update/Downloader.h"
#include "update/Unpacker.h"

#include <curl/curl.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kHalfBytes = 10 * 1024 * 1024;
constexpr int kRuns = 9;
constexpr double kDownloadGoal = 0.9;
constexpr double kUnpackGoal = 0.8;

// Each line is exactly 80 bytes: 12 for the record type, length and address, 66 hex digits, then
// CR LF. The length 0x25 is 37, that is 4 address bytes, 32 data bytes and one in the checksum
// place, which is why the inner loop writes 33 bytes while the address steps by 32. For 10 MB this
// gives 131072 lines. The fixed seed repeats the same text on every run.
std::string SRecordText(size_t bytes) {
    std::mt19937 generator(1);
    std::string text;
    text.reserve(bytes + 80);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned address = 0; text.size() < bytes; address += 32) {
        char line[80];
        std::snprintf(line, sizeof line, "S325%08X", address);
        text += line;
        for (int i = 0; i < 33; ++i) {
            const unsigned byte = generator() & 0x3F; // firmware-like: a small alphabet
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
        text += "\r\n";
    }
    text.resize(bytes);
    return text;
}

std::string RandomBytes(size_t bytes) {
    std::mt19937 generator(2);
    std::string data(bytes, '\0');
    for (char& c : data)
        c = static_cast<char>(generator() & 0xFF);
    return data;
}

// Times each contender kRuns times, taking turns so that every one meets the same disk and cache
// conditions, and keeps the best time of each.
std::vector<double> BestOfTurns(const std::function<void()>& prepare,
                                const std::vector<std::function<bool()>>& contenders) {
    std::vector<double> best(contenders.size(), 1e9);
    for (int run = 0; run < kRuns; ++run) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            // Runs before the clock starts, so removing the previous output is not counted and no
            // contender finds files left by the one before.
            prepare();
            const auto start = Clock::now();
            if (!contenders[i]()) {
                // Ending the process here means that a caller never receives the 1e9 starting
                // value as a result.
                std::printf("  run failed\n");
                std::exit(1);
            }
            best[i] =
                std::min(best[i], std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    return best;
}

// libcurl compares the returned number with the bytes it handed over and aborts the transfer when
// they differ. fwrite counts items, hence the multiplication; a short write thus makes the
// download fail.
size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

bool PlainCurlDownload(const std::string& address, const std::string& target) {
    FILE* file = std::fopen(target.c_str(), "wb");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    // fclose stands first so that the file is closed even after a failed transfer. It also writes
    // out the last buffered bytes, and a failure there must count.
    return std::fclose(file) == 0 && code == CURLE_OK;
}

bool BareMinizipLoop(const std::string& archivePath, const std::string& folder) {
    unzFile archive = unzOpen64(archivePath.c_str());
    if (!archive)
        return false;
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    for (int status = unzGoToFirstFile(archive); ok && status == UNZ_OK;
         status = unzGoToNextFile(archive)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        const fs::path target = fs::path(folder) / name;
        fs::create_directories(target.parent_path());
        FILE* file = std::fopen(target.c_str(), "wb");
        ok = file && unzOpenCurrentFile(archive) == UNZ_OK;
        int read = 0;
        while (ok && (read = unzReadCurrentFile(archive, buffer.data(),
                                                static_cast<unsigned>(buffer.size()))) > 0)
            ok = std::fwrite(buffer.data(), 1, static_cast<size_t>(read), file) ==
                 static_cast<size_t>(read);
        // A read of 0 means the end of the entry, a negative one an error. Closing after a
        // complete read also checks the CRC of the unpacked data, so the reference time includes
        // that integrity work.
        ok = ok && read == 0 && unzCloseCurrentFile(archive) == UNZ_OK;
        if (file)
            ok = std::fclose(file) == 0 && ok;
    }
    unzClose(archive);
    return ok;
}

// With a reference of 0.050 s and a measured 0.060 s the share is 0.83, which misses the download
// goal of 0.9 but would meet the unpacking goal of 0.8. A miss is only marked in the output; the
// exit status stays 0.
void Report(const char* what, double seconds, double referenceSeconds, double goal,
            double megabytes) {
    const double share = referenceSeconds / seconds;
    std::printf("%-34s %7.3f s %8.1f MB/s   %.2f of the reference (goal %.2f or more)%s\n", what,
                seconds, megabytes / seconds, share, goal, share >= goal ? "" : "  BELOW GOAL");
    std::fflush(stdout);
}

} // namespace

int main() {
    // Set up once before the timing starts; otherwise the first curl_easy_init would do it inside
    // a timed run.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const fs::path root =
        fs::temp_directory_path() / ("velmora3-bench-server-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string archive = (root / "FW_9.99.zip").string();
    std::printf("Building the archive (%zu MB S-record text, %zu MB random bytes)...\n",
                kHalfBytes >> 20, kHalfBytes >> 20);
    std::fflush(stdout);
    if (!WriteZip(archive, {ZipFile("FW_9.99/MAIN.S19", SRecordText(kHalfBytes)),
                            ZipFile("FW_9.99/DATA.BIN", RandomBytes(kHalfBytes))})) {
        std::printf("the archive could not be built\n");
        return 1;
    }
    // Downloads are rated by the size of the archive, which is what crosses the connection,
    // unpacking by the 20 MB of content it writes.
    const double archiveMb = static_cast<double>(fs::file_size(archive)) / (1024 * 1024);
    const double contentMb = 2.0 * kHalfBytes / (1024 * 1024);
    std::printf("Archive: %.1f MB; best of %d runs each\n", archiveMb, kRuns);

    HttpTestServer server;
    server.Serve("/fw/FW_9.99.zip", HttpTestReply::File(archive));
    const std::string address = server.Url("/fw/FW_9.99.zip");
    const std::string target = (root / "download" / "FW_9.99.zip").string();
    const std::string unpackFolder = (root / "download" / "FW_9.99").string();
    // The served archive lies directly in root, so clearing the download folder leaves the source
    // intact. The folder is made again because fopen in the plain download creates none.
    auto clean = [&] {
        fs::remove_all(root / "download"), fs::create_directories(root / "download");
    };

    std::printf("Downloads...\n");
    std::fflush(stdout);
    const std::vector<double> downloads =
        BestOfTurns(clean, {[&] { return PlainCurlDownload(address, target); },
                            [&] { return bool(Downloader(address, target).Run()); }});
    const double plain = downloads[0];
    std::printf("%-34s %7.3f s %8.1f MB/s   (reference)\n", "plain libcurl download", plain,
                archiveMb / plain);
    Report("downloader", downloads[1], plain, kDownloadGoal, archiveMb);

    std::printf("Unpacking...\n");
    std::fflush(stdout);
    auto cleanOutput = [&] { fs::remove_all(unpackFolder); };
    const std::vector<double> unpacks =
        BestOfTurns(cleanOutput, {[&] { return BareMinizipLoop(archive, unpackFolder); },
                                  [&] { return bool(UnpackArchive(archive, unpackFolder)); }});
    const double bare = unpacks[0];
    std::printf("%-34s %7.3f s %8.1f MB/s   (reference)\n", "bare minizip extraction loop", bare,
                contentMb / bare);
    Report("unpacker", unpacks[1], bare, kUnpackGoal, contentMb);

    // The unpacker reads the archive just downloaded and does not run if the download failed. The
    // time is set against the best plain download measured earlier.
    const double both = BestOfTurns(clean, {[&] {
                                        return Downloader(address, target).Run() &&
                                               UnpackArchive(target, unpackFolder);
                                    }})[0];
    std::printf("%-34s %7.3f s   %.2f of the plain download's speed (no goal)\n",
                "downloader + unpacker", both, plain / both);
    server.Stop();
    fs::remove_all(root);
    return 0;
}
