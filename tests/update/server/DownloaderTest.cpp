/*
 * Exercises Downloader against a loopback HTTP server and checks both what it reports and what it
 * leaves on disk. A test registers a reply under a path, builds a Downloader from that address and
 * a target path, calls Run, and then compares the result, the target's content and the folder
 * listing. Run blocks until the transfer ends, so tests that inspect or abort a download in flight
 * put it on a second thread and first wait for BytesReceived to pass a mark. The link timing and
 * g_bDownloadAbort are shared by the whole process, so tests that depend on them set them before
 * Run.
 */
#include "update/Downloader.h"

#include "ServerFixture.h"
#include "core/TemporaryNames.h"

#include <filesystem>
#include <random>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The fixed seed makes every run use the same bytes, so a failure can be repeated. The bytes cover
// zeros and values above 127, which would expose code that treats the body as text or stops at a
// terminator.
std::string RandomBytes(size_t count, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    // The mask keeps the lowest eight bits of each 32-bit number: 0x12345678 gives 0x78.
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

class DownloaderTest : public ServerFixture {
protected:
    void SetUp() override {
        // The base goes first, as it starts the server and writes the configuration that the tests
        // rely on.
        ServerFixture::SetUp();
        // This is the folder of family 20, the family the fixture gives the instrument.
        m_folder = g_strUserFolder + "/Firmware/VARDEX-II";
        fs::create_directories(m_folder);
    }

    std::string Target(const std::string& name = "FW.zip") const { return m_folder + "/" + name; }

    // The names in the download folder.
    std::vector<std::string> FolderNames() const {
        // Every entry is listed, temporary files included, so comparing with a single name also
        // proves that nothing was left behind.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, while the tests compare whole lists and index
        // into them.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Serves a large body slowly enough that a download is surely under way when aborted.
    std::string ServeSlowly(const std::string& path) {
        // The body's size matters to the abort tests: at 2,000,000 bytes it is far from complete
        // when they act on the first bytes or at 50,000.
        Server().Serve(path, HttpTestReply::Text(RandomBytes(2'000'000)).Throttled(8192, 10));
        return Server().Url(path);
    }

    std::string m_folder;
};

TEST_F(DownloaderTest, ContentArrivesIntactUnderTheTargetNameWithProgress) {
    const std::string content = RandomBytes(3'000'000);
    // The source lies outside the download folder, so it does not show up in FolderNames.
    WriteText(m_root + "/served.zip", content);
    Server().Serve("/fw/FW.zip", HttpTestReply::File(m_root + "/served.zip"));
    Downloader download(Server().Url("/fw/FW.zip"), Target());
    uint64_t lastReceived = 0, lastTotal = 0;
    download.SetProgress([&](uint64_t received, uint64_t total) {
        // Equal values are allowed because progress may be reported again without new bytes; a
        // count that goes back is an error.
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        lastTotal = total;
    });

    const DownloadResult result = download.Run();

    EXPECT_TRUE(result) << result.reason;
    EXPECT_EQ(result.bytes, content.size());
    EXPECT_EQ(ReadText(Target()), content);
    EXPECT_EQ(lastTotal, content.size());
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"FW.zip"});
    EXPECT_EQ(Server().Requests()[0].Header("User-Agent"), "WebForm 1");
}

TEST_F(DownloaderTest, FailuresLeaveNoPartFileAndTheOldTargetAsItWas) {
    struct Case {
        const char* what;
        HttpTestReply reply;
        DownloadStatus status;
    };
    // Two cases end with an HTTP error status, which has its own DownloadStatus; the other three
    // fail in the transfer or at a redirect and give the general Failed.
    std::vector<Case> cases;
    cases.push_back({"404", HttpTestReply::Status(404), DownloadStatus::HttpError});
    cases.push_back(
        {"500", HttpTestReply::Text("java.lang.Error", 500), DownloadStatus::HttpError});
    // The body stops at 70,000 of 200,000 bytes. The part received must not pass for a complete
    // file.
    cases.push_back({"cut body", HttpTestReply::Text(RandomBytes(200'000)).CutAfter(70'000),
                     DownloadStatus::Failed});
    // The server is reached over http, and a redirect must not lead to another kind of address.
    // Following this one would copy a local file into the target.
    cases.push_back(
        {"to file://", HttpTestReply::Redirect("file:///etc/hostname"), DownloadStatus::Failed});
    cases.push_back(
        {"to ftp://", HttpTestReply::Redirect("ftp://127.0.0.1/fw.zip"), DownloadStatus::Failed});
    // Written once, before the loop: each case has to leave it untouched, and so hands it on to
    // the next.
    WriteText(Target(), "old archive");
    for (Case& c : cases) {
        Server().Serve("/fw/FW.zip", c.reply);
        Downloader download(Server().Url("/fw/FW.zip"), Target());
        const DownloadResult result = download.Run();
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(ReadText(Target()), "old archive") << c.what;
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"FW.zip"}) << c.what;
    }
}

// What a server may write to disk is bounded: a trickle ends at the minimum rate, an endless body
// at the download limit, and an announced length beyond the limit at once. Each leaves the old
// target as it was and no temporary file.
TEST_F(DownloaderTest, TricklingEndlessAndOversizedDownloadsAreRefusedLeavingNothing) {
    // Starting from the current table keeps the fixture's shortened times and changes the size
    // limit alone.
    LinkTiming timing = CurrentLinkTiming();
    // 1 << 20 is 1048576, the number the expected reasons quote.
    timing.downloadLimitBytes = 1 << 20;
    SetLinkTiming(timing);
    struct Case {
        const char* what;
        HttpTestReply reply;
        DownloadStatus status;
        const char* reason;
    };
    // Each reply can hit one bound only. The trickle's 100,000 bytes are below the size limit, so
    // the rate must end it. The announced length, 5 << 30 = 5368709120, does not fit in 32 bits,
    // and its body of 1000 bytes would never reach the limit by itself.
    std::vector<Case> cases = {
        {"trickle", HttpTestReply::Text(std::string(100'000, 'x')).Throttled(1, 400),
         DownloadStatus::Failed, "the server sends too slowly"},
        {"endless", HttpTestReply::Endless(), DownloadStatus::TooLarge,
         "the download is larger than the limit of 1048576 bytes"},
        {"announced", HttpTestReply::Text(std::string(1000, 'x')).Announcing(uint64_t{5} << 30),
         DownloadStatus::TooLarge,
         "the server announced 5368709120 bytes, more than the download limit of 1048576"},
    };
    // Chunks, which libcurl takes whatever length the reply announced beside them.
    HttpTestReply chunked =
        HttpTestReply::Text("3e8\r\n" + std::string(1000, 'x') + "\r\n0\r\n\r\n").Announcing(10);
    // The chunk size is hexadecimal: 3e8 is 1000, and the chunk of size 0 ends the body. So 1000
    // bytes arrive where 10 were announced, and the downloader has to compare the two itself.
    chunked.headers.emplace_back("Transfer-Encoding", "chunked");
    cases.push_back({"longer than announced", chunked, DownloadStatus::TooLarge,
                     "the server sent more than the 10 bytes it announced"});
    WriteText(Target(), "old archive");
    for (const Case& c : cases) {
        Server().Serve("/fw/FW.zip", c.reply);
        Downloader download(Server().Url("/fw/FW.zip"), Target());
        const OwnTimer timer;
        const DownloadResult result = download.Run();
        // Two rate windows leave room for one full window of measuring before the refusal.
        EXPECT_LT(timer.Own(), std::chrono::milliseconds(timing.downloadRateWindowMs * 2))
            << c.what;
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.reason, c.reason) << c.what;
        // The count stays within the limit even for the endless body, so the check comes before
        // the excess is accepted.
        EXPECT_LE(result.bytes, uint64_t{1} << 20) << c.what;
        EXPECT_EQ(ReadText(Target()), "old archive") << c.what;
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"FW.zip"}) << c.what;
    }
}

// A server that keeps the minimum rate but never ends is stopped by the download's deadline.
TEST_F(DownloaderTest, ADownloadThatKeepsTheRateEndsAtItsDeadlineLeavingNothing) {
    LinkTiming timing = CurrentLinkTiming();
    // Only the deadline is shortened; the minimum rate stays as the fixture set it, and this reply
    // is meant to keep it.
    timing.downloadDeadlineMs = 1000;
    SetLinkTiming(timing);
    WriteText(Target(), "old archive");
    Server().Serve("/fw/FW.zip", HttpTestReply::Text(std::string(400'000, 'x')).Throttled(500, 20));
    Downloader download(Server().Url("/fw/FW.zip"), Target());
    const DownloadResult result = download.Run();
    EXPECT_EQ(result.status, DownloadStatus::Failed);
    EXPECT_EQ(result.reason, "the download did not end within its deadline");
    // Fewer bytes than the whole body show that the deadline cut a transfer still running.
    EXPECT_LT(result.bytes, uint64_t{400'000});
    EXPECT_EQ(ReadText(Target()), "old archive");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"FW.zip"});
}

// The temporary file follows the program's one naming scheme, so that start-up finds it after a
// kill, and nothing saved carries an execute bit.
TEST_F(DownloaderTest, TheTemporaryFileIsNamedForStartUpAndTheSavedFileIsNotExecutable) {
    Downloader download(ServeSlowly("/fw/FW.zip"), Target());
    WriteText(Target(), "an older file");
    // The old target carries execute bits for owner and group, so a save that took over its
    // permissions would be noticed.
    fs::permissions(Target(), fs::perms::owner_all | fs::perms::group_exec);
    std::thread run([&download] { download.Run(); });
    ASSERT_TRUE(WaitFor([&] { return download.BytesReceived() > 0; }));
    // The listing has to be taken before the join, because a finished download leaves just the
    // target.
    const std::vector<std::string> during = FolderNames();
    run.join();
    ASSERT_EQ(during.size(), 2u);
    // The names are sorted, and the temporary one is expected ahead of FW.zip. Its owner, read
    // back from the name, must be this very process.
    EXPECT_EQ(TemporaryOwner(during[0]), CurrentTemporaryWriter()) << during[0];
    EXPECT_EQ(during[1], "FW.zip");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"FW.zip"});
    EXPECT_EQ(fs::status(Target()).permissions() &
                  (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
              fs::perms::none);
}

TEST_F(DownloaderTest, SilentServerEndsAsAFailureAfterTheStallTimeOut) {
    Server().Serve("/fw/FW.zip", HttpTestReply::Silent());
    Downloader download(Server().Url("/fw/FW.zip"), Target());
    EXPECT_EQ(download.Run().status, DownloadStatus::Failed);
    // No target existed beforehand, so an empty folder means that neither a temporary file nor an
    // empty target was created.
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(DownloaderTest, EachWayOfAbortingEndsTheDownloadWithinAHundredMilliseconds) {
    SetLinkTiming(LinkTiming{}); // real time-outs: only the abort may end it
    enum class Way { OwnAbort, JobStop, ShutdownAbortAll };
    // The abort-all comes last on purpose: its flag is then still set for the check after the
    // loop.
    for (const Way way : {Way::OwnAbort, Way::JobStop, Way::ShutdownAbortAll}) {
        g_bDownloadAbort = false;
        Downloader download(ServeSlowly("/fw/FW.zip"), Target());
        DownloadResult result;
        // Declared after the download and the result it refers to, so it is destroyed first and
        // its thread has ended before they go.
        StoppableRun run([&] { result = download.Run(); });
        ASSERT_TRUE(WaitFor([&] { return download.BytesReceived() > 50'000; }));
        // Taken before the abort is requested, so the measured time includes the request.
        // StopAndTime takes a moment of its own, and the job-stop case does not use this one.
        const ThreadMoment asked = run.Moment();
        if (way == Way::OwnAbort)
            download.Abort();
        else if (way == Way::ShutdownAbortAll)
            g_bDownloadAbort = true;
        // Both branches join the thread, which makes it valid to read the result afterwards.
        const std::chrono::milliseconds took =
            way == Way::JobStop ? run.StopAndTime() : run.TimeToEnd(asked);
        EXPECT_LE(took, 100ms) << static_cast<int>(way);
        EXPECT_EQ(result.status, DownloadStatus::Aborted) << static_cast<int>(way);
        EXPECT_TRUE(FolderNames().empty()) << static_cast<int>(way);
    }
    // The abort-all is the shutdown's: a download never clears it.
    EXPECT_TRUE(g_bDownloadAbort);
}

TEST_F(DownloaderTest, AbortingOneDownloadLetsTheOtherFinish) {
    // Another seed than ServeSlowly uses, so the two bodies differ and a mix-up would show in the
    // content.
    const std::string content = RandomBytes(300'000, 11);
    Server().Serve("/fw/B.zip", HttpTestReply::Text(content).Throttled(16384, 5));
    Downloader first(ServeSlowly("/fw/A.zip"), Target("A.zip"));
    Downloader second(Server().Url("/fw/B.zip"), Target("B.zip"));
    DownloadResult firstResult, secondResult;
    std::thread firstThread([&] { firstResult = first.Run(); });
    std::thread secondThread([&] { secondResult = second.Run(); });
    // Both must be under way, or the abort would not prove that it spares a running neighbour.
    ASSERT_TRUE(WaitFor([&] { return first.BytesReceived() > 0 && second.BytesReceived() > 0; }));

    first.Abort();
    firstThread.join();
    secondThread.join();

    EXPECT_EQ(firstResult.status, DownloadStatus::Aborted);
    EXPECT_TRUE(secondResult) << secondResult.reason;
    // The request belongs to one Downloader and does not spread to others.
    EXPECT_FALSE(second.AbortRequested());
    EXPECT_EQ(ReadText(Target("B.zip")), content);
    // Nothing of A.zip remains, neither target nor temporary file.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"B.zip"});
}

} // namespace
