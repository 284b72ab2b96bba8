// Not a test: a 64 MiB file downloaded through the resource window's FTP road (connection, list,
// download to a temporary file renamed when whole) against plain libcurl fetching the same file
// from the same loopback server into a file (goal >= 0.8).
#include "resources/FtpConnection.h"
#include "support/FtpTestServer.h"
#include "support/ProcessState.h"
#include "support/TestFolders.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;
// 64 << 20 is 67,108,864 bytes. Both downloads are checked against it, so a short transfer cannot
// pass as a fast one unnoticed.
constexpr uint64_t kBytes = 64ull << 20;

// The steady clock does not jump when the system time is adjusted, so a difference is a true
// duration.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// libcurl expects the number of bytes taken and aborts the transfer on any other value. fwrite
// returns whole items, hence the multiplication: items of size 1 with count 16384 give 16384, and
// a full disk gives less.
size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// The time covers the whole job: opening the file, connecting, logging in, transferring and
// closing. A new handle for each call means no connection is reused between rounds.
double PlainCurl(const std::string& address, const std::string& target) {
    const auto start = Clock::now();
    FILE* file = std::fopen(target.c_str(), "wb");
    CURL* curl = curl_easy_init();
    const std::string url = "ftp://" + address + "/Datalogger/big.dl";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, "vardexii");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "vardex2");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // Closing flushes the buffered bytes, so it must come before the size check and still counts
    // towards the time.
    std::fclose(file);
    if (code != CURLE_OK || std::filesystem::file_size(target) != kBytes)
        std::fprintf(stderr, "plain libcurl failed: %s\n", curl_easy_strerror(code));
    return SecondsSince(start);
}

struct RoadTimes {
    double login = 0; // logging in and listing the root
    double list = 0;  // listing the file's folder
    double download = 0;
    double Whole() const { return login + list + download; }
};

// Runs connect, list and download on one connection, restarting the clock after each, so the three
// times do not overlap and add up to the whole.
RoadTimes ResourceRoad(const std::string& address, const std::string& target) {
    RoadTimes times;
    auto start = Clock::now();
    FtpConnection connection(*ParseFtpAddress(address), "vardexii", "vardex2");
    // A true result from Connect means failure here.
    if (connection.Connect())
        std::fprintf(stderr, "the resource road could not connect\n");
    times.login = SecondsSince(start);
    start = Clock::now();
    const auto entries = connection.List("/Datalogger");
    times.list = SecondsSince(start);
    start = Clock::now();
    // The folder holds just the one file, so the first entry supplies its length; 0 is passed when
    // the listing failed or came back empty.
    const DownloadOutcome outcome = connection.Download(
        "/Datalogger/big.dl", target, entries && !entries->empty() ? entries->front().length : 0,
        [](uint64_t) {});
    times.download = SecondsSince(start);
    if (outcome.result != DownloadResult::Done || outcome.bytes != kBytes)
        std::fprintf(stderr, "the resource road failed\n");
    return times;
}

} // namespace

int main() {
    const ProcessStateGuard state;
    TestFolders folders("bench-ftp");
    const std::string root = (folders.Root() / "ftp").string();
    std::filesystem::create_directories(root + "/VARDEX-II/Datalogger");
    {
        FILE* file = std::fopen((root + "/VARDEX-II/Datalogger/big.dl").c_str(), "wb");
        const std::string block(1 << 20, 'd');
        for (uint64_t written = 0; written < kBytes; written += block.size())
            std::fwrite(block.data(), 1, block.size(), file);
        std::fclose(file);
    }
    FtpTestServer server(root, 0);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "no Python interpreter with pyftpdlib\n");
        return 1;
    }
    // Done before the first round so that library setup is not charged to the first timed
    // download.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string local = (folders.Root() / "big.dl").string();
    // Three rounds, alternating, each measure the best of its kind: the machine may be loaded by
    // other work, which lengthens single runs at random.
    double plain = 1e9;
    // The huge start value lets the first round replace it. A later round replaces all three times
    // together, so they always stem from the same run.
    RoadTimes road{1e9, 0, 0};
    for (int round = 1; round <= 3; ++round) {
        const double plainRun = PlainCurl(server.Address(), local);
        std::filesystem::remove(local);
        const RoadTimes roadRun = ResourceRoad(server.Address(), local);
        std::filesystem::remove(local);
        std::printf("round %d: plain libcurl %.3f s; road %.3f s (login and root list %.3f s, "
                    "folder list %.3f s, download %.3f s)\n",
                    round, plainRun, roadRun.Whole(), roadRun.login, roadRun.list,
                    roadRun.download);
        plain = std::min(plain, plainRun);
        if (roadRun.Whole() < road.Whole())
            road = roadRun;
    }
    // The ratio is reference time over road time: 0.40 s against 0.50 s gives 0.80 and just meets
    // the goal. Above 1 the road is the faster one.
    std::printf("%-44s %9.3f s   reference %9.3f s   ratio %.2f   (goal >= 0.8)\n",
                "64 MiB through the FTP resource road", road.Whole(), plain, plain / road.Whole());
    // This download time belongs to the round with the best total, so another round may have had a
    // shorter one. The reference still includes its own login.
    std::printf("%-44s %9.3f s   reference %9.3f s   ratio %.2f\n",
                "  its download alone (login and lists apart)", road.download, plain,
                plain / road.download);
    return 0;
}
