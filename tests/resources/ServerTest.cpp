/*
 * Exercises the download side of the resource window: parsing and filtering FTP listings,
 * splitting the server address, percent-encoding paths, and the two jobs that browse a server and
 * fetch files from it. The job tests run against a real FTP server process started on a folder
 * under the fixture's root. A browse hands its final pane state to m_state, and a download starts
 * from a copy of that state, so a test has to browse to a folder before it can download from it.
 * Results are read back from the local store, the view, the message boxes and the log. Tests that
 * stop a job midway run it on a second thread and join that thread before they look at the
 * outcome.
 */
#include "link/LinkTiming.h"
#include "resources/FtpListing.h"
#include "resources/ResourceFixture.h"
#include "resources/ResourceStore.h"
#include "resources/ServerJobs.h"
#include "support/CpuTime.h"
#include "support/EventBound.h"
#include "support/FtpTestServer.h"
#include "support/OwnTime.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

// Five of the twelve lines survive, in listing order. A name may contain blanks, a link keeps only
// the part before the arrow, and both the Unix and the DOS column layouts may appear in one
// listing. The dot folders, a size that is no number and a name with a backslash are dropped
// without disturbing the lines around them.
TEST(FtpListingTest, BothFormsAreReadAndEverythingElseIsSkipped) {
    const std::string listing =
        "total 12\r\n"
        "drwxr-xr-x   2 ftp ftp      4096 Jan 01 12:00 Datalogger\r\n"
        "-rw-r--r--   1 ftp ftp       120 Feb  3  2023 LOG 1.dl\r\n"
        "lrwxrwxrwx   1 ftp ftp         9 Jan 01 12:00 latest -> LOG 1.dl\r\n"
        "drwxr-xr-x   2 ftp ftp      4096 Jan 01 12:00 .\r\n"
        "01-31-24  09:15AM       <DIR>          Video\r\n"
        "01-31-24  09:15AM                 2049 clip.ts\r\n"
        "\r\n"
        "this is no listing line\r\n"
        "-rw-r--r--   1 ftp ftp       xx Jan 01 12:00 bad-size\r\n"
        "-rw-r--r--   1 ftp ftp        5 Jan 01 12:00 ..\r\n"
        "01-31-24  09:15AM                 7 a\\b\r\n";
    const std::vector<FtpEntry> entries = ParseFtpListing(listing);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, "Datalogger");
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_EQ(entries[1].name, "LOG 1.dl");
    EXPECT_EQ(entries[1].length, 120u);
    EXPECT_EQ(entries[2].name, "latest");
    EXPECT_EQ(entries[3].name, "Video");
    EXPECT_TRUE(entries[3].isFolder);
    EXPECT_EQ(entries[4].length, 2049u);
}

// The model root hides the system folders Bitmap and Fonts but keeps old.BAK; an opened folder
// does the reverse. With the last argument true, plain files are reduced to videos that have an
// index: a.ts stays because A.TSI matches it in any case, b.ts goes for want of one, and the index
// itself is not shown. Folders remain.
TEST(FtpListingTest, TheThreeListingRules) {
    const std::vector<FtpEntry> entries = {
        {"Bitmap", true, 0}, {"Fonts", true, 0}, {"Data", true, 0},     {"a.ts", false, 1},
        {"A.TSI", false, 1}, {"b.ts", false, 1}, {"old.BAK", false, 1}, {"note.txt", false, 1}};
    const auto names = [](const std::vector<FtpEntry>& shown) {
        std::vector<std::string> result;
        for (const FtpEntry& entry : shown)
            result.push_back(entry.name);
        return result;
    };
    EXPECT_EQ(names(ShownEntries(entries, ServerListingRule::ModelRoot, false)),
              (std::vector<std::string>{"Data", "a.ts", "A.TSI", "b.ts", "old.BAK", "note.txt"}));
    EXPECT_EQ(
        names(ShownEntries(entries, ServerListingRule::OpenedFolder, false)),
        (std::vector<std::string>{"Bitmap", "Fonts", "Data", "a.ts", "A.TSI", "b.ts", "note.txt"}));
    EXPECT_EQ(names(ShownEntries(entries, ServerListingRule::OpenedFolder, true)),
              (std::vector<std::string>{"Bitmap", "Fonts", "Data", "a.ts"}));
    // The first part of the path decides, in any case, and "VIDEOS" counts as well as "video". A
    // video folder further down, as in /Image/video, does not count, nor does any of this when the
    // flag is false.
    EXPECT_TRUE(IsHdVideoFolder("/VIDEOS/x", true));
    EXPECT_TRUE(IsHdVideoFolder("/video", true));
    EXPECT_FALSE(IsHdVideoFolder("/Image/video", true));
    EXPECT_FALSE(IsHdVideoFolder("/Video", false));
}

// The pairing of videos with their index files grows with the listing, not with its square: the
// largest listing a server may send is paired at once.
TEST(FtpListingTest, AVideoFolderOfTheLargestListingIsPairedInLinearTime) {
    // Each pair adds two entries, so half the entry limit fills the listing. The names of a pair
    // differ in case, which makes the matching fold case for the whole listing.
    const int pairs = LinkTiming{}.ftpListingMaxEntries / 2;
    std::vector<FtpEntry> entries;
    for (int i = 0; i < pairs; ++i) {
        entries.push_back({"clip" + std::to_string(i) + ".ts", false, 1});
        entries.push_back({"CLIP" + std::to_string(i) + ".TSI", false, 1});
    }
    // Placed last and without an index, this entry has to vanish: the size stays at the number of
    // pairs, and the last name shown is that of the last pair.
    entries.push_back({"lone.ts", false, 1});
    // CPU time of this thread alone is measured, so other work on the machine cannot push the
    // result over the two seconds.
    const double before = CpuSeconds(RUSAGE_THREAD);
    const std::vector<FtpEntry> shown =
        ShownEntries(entries, ServerListingRule::OpenedFolder, true);
    EXPECT_LT(CpuSeconds(RUSAGE_THREAD) - before, 2.0);
    ASSERT_EQ(shown.size(), static_cast<size_t>(pairs));
    EXPECT_EQ(shown.front().name, "clip0.ts");
    EXPECT_EQ(shown.back().name, "clip" + std::to_string(pairs - 1) + ".ts");
}

// Without a port the FTP default 21 applies, and blanks around the address are trimmed. A colon
// with nothing after it, a port above 65535 such as 99999, and an empty host each give no address
// at all, rather than a default.
TEST(FtpAddressTest, HostWithOrWithoutPort) {
    EXPECT_EQ(ParseFtpAddress("ftp.example.com")->port, 21);
    EXPECT_EQ(ParseFtpAddress(" 127.0.0.1:2121 ")->port, 2121);
    EXPECT_EQ(ParseFtpAddress("127.0.0.1:2121")->host, "127.0.0.1");
    EXPECT_FALSE(ParseFtpAddress("host:"));
    EXPECT_FALSE(ParseFtpAddress("host:99999"));
    EXPECT_FALSE(ParseFtpAddress(":21"));
    EXPECT_FALSE(ParseFtpAddress(""));
}

// Fixture with a live FTP server and the matching Server.xml. Files put under a model's folder in
// the server root appear to the jobs with the model part removed: VARDEX-II/Datalogger on disk is
// the server path /Datalogger once VARDEX-II is open.
class ServerTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        m_serverRoot = (m_root / "ftp").string();
        Put("VARDEX-II/Datalogger/LOG1.dl", std::string(2049, 'a'));
        Put("VARDEX-II/Datalogger/misreported.dl", "short");
        Put("VARDEX-II/Datalogger/big.dl", std::string(400000, 'b'));
        Put("VARDEX-II/Fonts/f.fnt", "f");
        Put("VARDEX-HD/Video/clip.ts", std::string(3000, 'v'));
        Put("VARDEX-HD/Video/clip.tsi", "index");
        Put("VARDEX-HD/Video/lone.ts", "lone");
        StartServer(0);
    }
    // Waits until a download has begun to write into the folder (its temporary file is there).
    static void AwaitWritingInto(const fs::path& folder) {
        const auto writing = [&folder] {
            std::error_code error;
            return fs::exists(folder, error) && !fs::is_empty(folder, error);
        };
        AwaitCondition(writing);
    }
    // Server.xml is rewritten on each start because it carries the new server's address.
    // GTEST_SKIP returns from this method only; raised during SetUp, it also keeps the test body
    // from running. Tests that restart the server reset m_server first, since the assignment here
    // would otherwise construct the new server while the old one still exists.
    void StartServer(int writeLimit) {
        m_server = std::make_unique<FtpTestServer>(m_serverRoot, writeLimit);
        if (!m_server->IsRunning())
            GTEST_SKIP() << "no Python interpreter with pyftpdlib";
        WriteServerXml(m_server->Address(), "vardex2");
    }
    // The three models have separate accounts: the keys ending in 1, those without a number and
    // those ending in 2. Only the password of the VARDEX-II account is a parameter, so a test of a
    // refused login has to browse that model.
    void WriteServerXml(const std::string& address, const std::string& password) {
        WriteText(g_strProgramFolder + "/Server.xml",
                  ConfigText("Server", {{"FtpAddress", address},
                                        {"Username1", "vardex"},
                                        {"Password1", "vardex1"},
                                        {"Username", "vardexii"},
                                        {"Password", password},
                                        {"Username2", "vardexhd"},
                                        {"Password2", "vardex3"},
                                        {"5", "servlet"}}));
    }
    void Put(const std::string& relative, const std::string& content) {
        WriteText(m_serverRoot + "/" + relative, content);
    }
    // As the window does: the browse works on a copy and hands its state back.
    void Browse(const std::string& text) {
        ServerBrowseJob job(Context(), m_state, text);
        Run(job);
        // The state is taken back after a failed browse too, which is how a test can see that no
        // connection was left in it.
        m_state = job.FinalState();
    }
    // The state is not taken back from a download, so m_state still points to the same folder
    // afterwards and another download can follow even when this one failed. The result counts the
    // files asked for: a video that brings its index along counts as one.
    int Download(std::vector<std::string> names) {
        ServerToPcJob job(Context(), m_state, std::move(names));
        Run(job);
        return job.FilesDownloaded();
    }

    std::string m_serverRoot;
    std::unique_ptr<FtpTestServer> m_server;
    ServerPaneState m_state;
};

TEST_F(ServerTest, ModelRootsHideTheirSystemFoldersAndFilesDownloadWhole) {
    Browse("VARDEX-II");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"..", "Datalogger"}));
    Browse("Datalogger");
    EXPECT_EQ(m_state.serverPath, "/Datalogger");
    EXPECT_EQ(m_view->PathLabel(ResourcePane::Server), "VARDEX-II/Datalogger");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server).size(), 4u);
    EXPECT_EQ(Download({"LOG1.dl"}), 1);
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/LOG1.dl")), std::string(2049, 'a'));
    // The recorded refresh joins four values with "|": the local folder, the path label, the file
    // extension and the model. The PC pane is thus told to show the folder that mirrors the
    // server's.
    EXPECT_EQ(m_view->Refreshes().back(),
              Store("VARDEX-II/Datalogger") + "|VARDEX-II/Datalogger|.dl|VARDEX-II");
    EXPECT_TRUE(Logged("File download success :LOG1.dl"));
    // The first step up leads from /Datalogger to the model root, whose path is the empty string.
    // The second leaves the model altogether.
    Browse("..");
    EXPECT_EQ(m_state.serverPath, "");
    Browse("..");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server).size(), 4u); // the model list
}

TEST_F(ServerTest, AFileListedLongerThanItIsFailsAndKeepsTheLocalFile) {
    Browse("VARDEX-II");
    Browse("Datalogger");
    EnsureResourceFolders();
    WriteText(Store("VARDEX-II/Datalogger/misreported.dl"), "old local");
    // The local file already exists, so the download has a question to ask before replacing it.
    // Even with Yes given, the old content may go only once the new file is whole: five bytes
    // arrive where more were listed, and the local file has to stay as it was.
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    EXPECT_EQ(Download({"misreported.dl"}), 0);
    EXPECT_EQ(m_prompts.Boxes().back().text, "T368");
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/misreported.dl")), "old local");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"Server"}));
}

// lone.ts has no index and is not listed, and clip.tsi is hidden as well, yet it comes along when
// clip.ts is fetched.
TEST_F(ServerTest, HdVideosListAndDownloadWithTheirIndex) {
    Browse("VARDEX-HD");
    Browse("Video");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"..", "clip.ts"}));
    EXPECT_EQ(Download({"clip.ts"}), 1);
    EXPECT_EQ(ReadText(Store("VARDEX-HD/Video/clip.ts")), std::string(3000, 'v'));
    EXPECT_EQ(ReadText(Store("VARDEX-HD/Video/clip.tsi")), "index");
}

TEST_F(ServerTest, RefusalsAtTheRootAndForFolders) {
    Browse("VARDEX-II");
    EXPECT_EQ(Download({"Datalogger"}), 0);
    EXPECT_EQ(m_prompts.Boxes().back().text, "T364");
    Browse("Datalogger");
    EXPECT_EQ(Download({}), 0);
    EXPECT_EQ(m_prompts.Boxes().back().text, "T160");
}

TEST_F(ServerTest, AWrongPasswordGivesTheInternetError) {
    WriteServerXml(m_server->Address(), "wrong");
    Browse("VARDEX-II");
    ASSERT_FALSE(m_prompts.Boxes().empty());
    // The number after T362 is libcurl's result code; 67 means that the login was denied. The pane
    // then falls back to its single "Server" entry and the state holds no connection.
    EXPECT_NE(m_prompts.Boxes().back().text.find("T362 67"), std::string::npos)
        << m_prompts.Boxes().back().text;
    EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"Server"}));
    EXPECT_FALSE(m_state.connection);
}

// Each road has its own stop: one stopped before it began leaves the next one whole.
TEST_F(ServerTest, AStopReachesOnlyItsOwnRoad) {
    Browse("VARDEX-II");
    Browse("Datalogger");
    std::stop_source stop;
    stop.request_stop();
    ServerToPcJob stopped(Context(), m_state, {"LOG1.dl"});
    ExecuteJob(stopped, stop.get_token(), SilentProgress());
    EXPECT_EQ(stopped.FilesDownloaded(), 0);
    EXPECT_EQ(Download({"LOG1.dl"}), 1);
}

TEST_F(ServerTest, AServerStoppedMidDownloadLeavesNoPartialFile) {
    m_server.reset();
    StartServer(100000);
    Browse("VARDEX-II");
    Browse("Datalogger");
    // The server goes once the download is writing, however long the login took.
    std::thread stopper([&] {
        AwaitWritingInto(Store("VARDEX-II/Datalogger"));
        m_server->Stop();
    });
    EXPECT_EQ(Download({"big.dl"}), 0);
    stopper.join();
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/big.dl")));
    // Checking for big.dl alone would miss a leftover temporary file, so every entry found in the
    // folder is a failure, whatever its name.
    for (const auto& entry : fs::directory_iterator(Store("VARDEX-II/Datalogger")))
        ADD_FAILURE() << entry.path();
    EXPECT_TRUE(LoggedStartingWith("Internet connection down while downloading "));
}

TEST_F(ServerTest, AStoppedDownloadLeavesNoPartialFile) {
    m_server.reset();
    StartServer(100000);
    Browse("VARDEX-II");
    Browse("Datalogger");
    std::stop_source stop;
    ServerToPcJob job(Context(), m_state, {"big.dl"});
    // The roles are swapped against the previous test: the job runs on the second thread and the
    // stop comes from this one. The log must name the user's abort and not a lost connection.
    std::thread runner([&] { ExecuteJob(job, stop.get_token(), SilentProgress()); });
    AwaitWritingInto(Store("VARDEX-II/Datalogger"));
    stop.request_stop();
    runner.join();
    EXPECT_EQ(job.FilesDownloaded(), 0);
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/big.dl")));
    EXPECT_TRUE(LoggedStartingWith("User abort when writing file "));
}

// The reserved .invalid domain does not resolve, and libcurl reports a host it cannot resolve as
// code 6.
TEST_F(ServerTest, TheShippedExampleAddressGivesTheInternetError) {
    WriteServerXml("ftp.invalid", "vardex2");
    Browse("VARDEX-II");
    ASSERT_FALSE(m_prompts.Boxes().empty());
    EXPECT_NE(m_prompts.Boxes().back().text.find("T362 6"), std::string::npos);
}

// The expectations are written out by hand: each byte outside letters, digits and "-._~" as "%"
// and two upper-case hexadecimal digits, segment by segment.
TEST(PercentEncodedPathTest, EachSegmentIsEncodedAsItIs) {
    // A percent sign in a name is itself encoded, so 100%41 becomes 100%2541; left alone, the
    // server would be asked for 100A. Slashes stay as separators, and the two UTF-8 bytes of an
    // accented letter give two escapes.
    const std::pair<const char*, const char*> paths[] = {
        {"/a#b.dl", "/a%23b.dl"},
        {"/100%41.dl", "/100%2541.dl"},
        {"/my log.dl", "/my%20log.dl"},
        {"/w?x.dl", "/w%3Fx.dl"},
        {"/My Plans/p;1.dl", "/My%20Plans/p%3B1.dl"},
        {"/Data-logger/LOG_1.a~b", "/Data-logger/LOG_1.a~b"},
        {"/caf\xC3\xA9+&=", "/caf%C3%A9%2B%26%3D"},
        {"", ""},
    };
    for (const auto& [path, encoded] : paths)
        EXPECT_EQ(PercentEncodedPath(path), encoded) << path;
}

TEST(FtpListingTest, SizesBeyondSixtyFourBitsAreLeftOutAndReportedOnce) {
    // 18446744073709551615 is 2^64 - 1, the largest size that fits, and is kept; one more is
    // already left out. The three oversized entries, from both layouts, share one message with
    // their count and the first name, over.dl. The control character in the last name is written
    // out as \x1B, so the raw byte does not reach the log.
    const std::string listing =
        "-rw-r--r--   1 ftp ftp 18446744073709551615 Jan 01 12:00 max.dl\r\n"
        "-rw-r--r--   1 ftp ftp 18446744073709551616 Jan 01 12:00 over.dl\r\n"
        "-rw-r--r--   1 ftp ftp 1111111111111111111111111 Jan 01 12:00 huge.dl\r\n"
        "01-31-24  09:15AM  99999999999999999999999 dos.dl\r\n"
        "-rw-r--r--   1 ftp ftp        3 Jan 01 12:00 bad\x1b[2Jname\r\n";
    ListingLeftOut leftOut;
    const std::vector<FtpEntry> entries = ParseFtpListing(listing, &leftOut);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "max.dl");
    EXPECT_EQ(entries[0].length, UINT64_MAX);
    EXPECT_EQ(leftOut, (ListingLeftOut{
                           "Server entries left out, not a plain file name : 1, the first : "
                           "bad\\x1B[2Jname",
                           "Server entries left out, a size beyond 64 bits : 3, the first : "
                           "over.dl",
                       }));
}

// Beside each name stands the file its unescaped address would reach instead.
TEST_F(ServerTest, NamesThatNeedEscapingDownloadTheirOwnBytes) {
    const std::pair<const char*, const char*> wanted[] = {
        {"a#b.dl", "hash"},
        {"100%41.dl", "percent"},
        {"my log.dl", "blank"},
        {"w?x.dl", "question"},
        {"My Plans/p.dl", "in a folder with a blank"}};
    for (const auto& [name, content] : wanted)
        Put(std::string("VARDEX-II/Escapes/") + name, content);
    // In an address "#" would start a fragment, so an unescaped a#b.dl would fetch "a", and %41
    // would be decoded to the letter A and fetch 100A.dl. Distinct contents show which file really
    // came.
    Put("VARDEX-II/Escapes/a", "decoy of a#b");
    Put("VARDEX-II/Escapes/100A.dl", "decoy of 100%41");
    Browse("VARDEX-II");
    Browse("Escapes");
    EXPECT_EQ(Download({"a#b.dl", "100%41.dl", "my log.dl", "w?x.dl"}), 4) << WholeLog();
    Browse("My Plans");
    EXPECT_EQ(m_state.serverPath, "/Escapes/My Plans");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"..", "p.dl"}));
    EXPECT_EQ(Download({"p.dl"}), 1);
    for (const auto& [name, content] : wanted)
        EXPECT_EQ(ReadText(Store(std::string("VARDEX-II/Escapes/") + name)), content) << name;
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Escapes/a")));
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Escapes/100A.dl")));
}

// Names as long as the file system takes them download; a name of the program's temporaries is
// no name a server may give a file (start-up would remove it as a leftover).
TEST_F(ServerTest, TheLongestLegalNamesDownloadAndTemporaryNamesAreNotListed) {
    // 255 bytes is the usual Linux limit for a single name, so a temporary name made by adding to
    // the target's name would not fit. The second name, 246 + 3 = 249 bytes, does the same check
    // with an extension close to that limit.
    const std::string longest(255, 'n');
    const std::string dotted = std::string(246, 'm') + ".dl";
    Put("VARDEX-II/Long/" + longest, "longest");
    Put("VARDEX-II/Long/" + dotted, "dotted");
    Put("VARDEX-II/Long/.velmora3-temporary-1-1", "decoy");
    Browse("VARDEX-II");
    Browse("Long");
    const std::vector<std::string> listed = m_view->Texts(ResourcePane::Server);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ".velmora3-temporary-1-1"), 0);
    EXPECT_EQ(Download({longest, dotted}), 2) << WholeLog();
    EXPECT_EQ(ReadText(Store("VARDEX-II/Long/" + longest)), "longest");
    EXPECT_EQ(ReadText(Store("VARDEX-II/Long/" + dotted)), "dotted");
}

// A hostile server: a size of 25 digits, a listing without end, a file sent past its listed size.
class HostileServerTest : public ServerTest {
protected:
    // What lies on disk is not what gets listed: huge.dl holds one byte, yet the tests expect a
    // listed size beyond 64 bits, and Endless is an empty folder whose listing does not end.
    void SetUp() override {
        ServerTest::SetUp();
        Put("VARDEX-II/Hostile/huge.dl", "h");
        Put("VARDEX-II/Hostile/overlong.dl", "0123456789");
        Put("VARDEX-II/Hostile/fine.dl", "fine");
        fs::create_directories(m_serverRoot + "/VARDEX-II/Endless");
    }
    // Changes just the two listing limits in the current table, so stall and deadline values set
    // earlier in a test stay in force.
    void Bound(int bytes, int entries) {
        LinkTiming timing = CurrentLinkTiming();
        timing.ftpListingMaxBytes = bytes;
        timing.ftpListingMaxEntries = entries;
        SetLinkTiming(timing);
    }
};

TEST_F(HostileServerTest, AnEntryTooLargeIsLeftOutAndLoggedOnce) {
    Browse("VARDEX-II");
    Browse("Hostile");
    Browse("..");
    Browse("Hostile");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server),
              (std::vector<std::string>{"..", "fine.dl", "overlong.dl"}));
    const std::string line =
        "Server entries left out, a size beyond 64 bits : 1, the first : huge.dl<-->";
    const std::string log = WholeLog();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The folder was opened twice, so the line could have been logged twice; the first and the
    // last position being equal proves that it stands there once.
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

TEST_F(HostileServerTest, AFileSentPastItsListedSizeStopsThereAndIsNotKept) {
    Browse("VARDEX-II");
    Browse("Hostile");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Download({"overlong.dl"}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(m_prompts.Boxes().back().text, "T368");
    EXPECT_TRUE(Logged("Error reading file : " + Store("VARDEX-II/Hostile/overlong.dl")));
    for (const auto& entry : fs::directory_iterator(Store("VARDEX-II/Hostile")))
        ADD_FAILURE() << entry.path();
    EXPECT_EQ(Download({"fine.dl"}), 1); // the account still serves
}

TEST_F(HostileServerTest, AListingWithoutEndEndsAtItsBoundAsAnInternetError) {
    // In each round one limit is out of reach so that the other must act: 65536 bytes cannot hold
    // a million entries, and 500 entries come long before 16 MiB. Code 63 is libcurl's for a
    // transfer over its size limit.
    const std::pair<int, int> bounds[] = {{64 * 1024, 1'000'000}, {16 * 1024 * 1024, 500}};
    for (const auto& [bytes, entries] : bounds) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(entries) + " entries");
        Bound(bytes, entries);
        Browse("VARDEX-II");
        const size_t boxes = m_prompts.Boxes().size();
        Browse("Endless");
        ASSERT_EQ(m_prompts.Boxes().size(), boxes + 1);
        const std::string box = m_prompts.Boxes().back().text;
        EXPECT_NE(box.find("The server listing passes"), std::string::npos) << box;
        EXPECT_NE(box.find("T362 63"), std::string::npos) << box;
        EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"Server"}));
        EXPECT_TRUE(m_view->ControlsEnabled());
        Browse("Hostile"); // the connection still lists
        EXPECT_EQ(m_view->Texts(ResourcePane::Server).size(), 3u);
    }
}

// A listing that never falls silent for long enough to count as stalled ends at the deadline of
// the timing table, as a connection that timed out, and the connection still lists afterwards.
TEST_F(HostileServerTest, AListingThatDripsWithoutEndEndsAtItsDeadline) {
    fs::create_directories(m_serverRoot + "/VARDEX-II/Dripping");
    LinkTiming timing = CurrentLinkTiming();
    timing.ftpStallMs = 60000;
    timing.ftpDeadlineMs = 1500;
    SetLinkTiming(timing);
    Bound(16 * 1024 * 1024, 300); // without the deadline the listing would end here, after a minute
    Browse("VARDEX-II");
    const size_t boxes = m_prompts.Boxes().size();
    const auto start = std::chrono::steady_clock::now();
    Browse("Dripping");
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 100 ms of slack below the 1500 ms deadline and shows that the listing
    // was not cut off for some earlier reason. The upper bound lies well under the 60 s stall
    // time, so that cannot have ended it.
    EXPECT_GE(took, std::chrono::milliseconds(1400));
    EXPECT_LT(took, std::chrono::seconds(30));
    ASSERT_EQ(m_prompts.Boxes().size(), boxes + 1);
    EXPECT_EQ(m_prompts.Boxes().back().text, "T143");
    EXPECT_TRUE(Logged("Connection timed out or problem with internet connectivity"));
    EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"Server"}));
    Browse("Hostile"); // the connection still lists
    EXPECT_EQ(m_view->Texts(ResourcePane::Server).size(), 3u);
}

// A server that falls silent in the middle of a listing or a download: the user's stop ends the
// transfer at once, not at libcurl's next look at the transfer (once a second while nothing comes).
TEST_F(HostileServerTest, AStopEndsAStalledListingOrDownloadAtOnce) {
    Put("VARDEX-II/Stalls/stalling.dl", std::string(100000, 's'));
    fs::create_directories(m_serverRoot + "/VARDEX-II/Stalls/Stalling");
    LinkTiming timing = CurrentLinkTiming();
    timing.ftpStallMs = 60000; // only the stop may end the transfer
    timing.ftpDeadlineMs = 60000;
    SetLinkTiming(timing);
    // This file in the server's root marks the moment the server has fallen silent. It is removed
    // before each round, or the second round would take the first one's marker for its own.
    const fs::path stalled = fs::path(m_serverRoot) / "stalled";
    // The jobs are built by functions because a job copies m_state when it is constructed; built
    // here, both would hold the state from before the browsing.
    const std::pair<const char*, std::function<std::unique_ptr<Job>()>> transfers[] = {
        {"listing",
         [this] { return std::make_unique<ServerBrowseJob>(Context(), m_state, "Stalling"); }},
        {"download", [this] {
             return std::make_unique<ServerToPcJob>(Context(), m_state,
                                                    std::vector<std::string>{"stalling.dl"});
         }}};
    for (const auto& [what, makeJob] : transfers) {
        SCOPED_TRACE(what);
        m_state = {};
        Browse("VARDEX-II");
        Browse("Stalls");
        fs::remove(stalled);
        const std::unique_ptr<Job> job = makeJob();
        std::stop_source stop;
        // Atomic because this thread polls it while the runner sets it; 0 means that the runner
        // has not started. The plain variable "ended" needs no such care, as it is read after the
        // join.
        std::atomic<pid_t> runnerThread{0};
        ThreadMoment ended;
        std::thread runner([&] {
            runnerThread = ::gettid();
            ExecuteJob(*job, stop.get_token(), SilentProgress());
            ended = ThreadMoment::Now();
        });
        EXPECT_TRUE(AwaitCondition([&] { return fs::exists(stalled) && runnerThread != 0; }));
        // Well into the silence: past libcurl's first look after the last bytes (200 ms).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const ThreadMoment stopped = ThreadMoment::Now(runnerThread);
        stop.request_stop();
        runner.join();
        // In the transfer's own time: libcurl's next look would come a second after its last.
        EXPECT_LT(OwnTimeBetween(stopped, ended), std::chrono::milliseconds(500));
    }
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Stalls/stalling.dl")));
}

// A VARDEX-HD video folder of 40000 entries opens as any other, and a stop that comes once its
// listing has arrived ends the job at once.
TEST_F(HostileServerTest, AStopEndsTheOpeningOfALargeVideoFolderAtOnce) {
    fs::create_directories(m_serverRoot + "/VARDEX-HD/VideoFlood");
    Browse("VARDEX-HD");
    Browse("VideoFlood");
    const std::vector<std::string> shown = m_view->Texts(ResourcePane::Server);
    // 40000 entries make 20000 pairs, each shown as its video alone, and ".." adds one.
    ASSERT_EQ(shown.size(), 20001u);
    EXPECT_EQ(shown[1], "clip0.ts");

    Browse("..");
    const size_t rangesBefore = m_view->RangesAndPeaks().size();
    ServerBrowseJob job(Context(), m_state, "VideoFlood");
    std::stop_source stop;
    std::atomic<pid_t> runnerThread{0};
    ThreadMoment ended;
    std::thread runner([&] {
        runnerThread = ::gettid();
        ExecuteJob(job, stop.get_token(), SilentProgress());
        ended = ThreadMoment::Now();
    });
    // The view already holds ranges from the earlier browses, so only a range added after
    // rangesBefore counts. A peak of 40 or more in it is taken as the sign that the listing has
    // arrived.
    const auto listed = [&] {
        const auto ranges = m_view->RangesAndPeaks();
        return ranges.size() > rangesBefore && ranges.back().second >= 40;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventBoundMs);
    while (!listed() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const ThreadMoment stopped = ThreadMoment::Now(runnerThread);
    stop.request_stop();
    runner.join();
    // The loop above also ends when its time runs out, so the condition is checked again to tell
    // the two apart.
    EXPECT_TRUE(listed());
    // In the job's own time: a busy machine delays the thread, not the stop.
    EXPECT_LT(OwnTimeBetween(stopped, ended), std::chrono::milliseconds(500 * kSanitizerSlowdown));
}

// A size the server lists that the download limit or the local free space cannot take is
// refused before anything is asked for or written; the server would send without end. Should a
// refusal fail, the file-size limit spares the disk.
TEST_F(HostileServerTest, AListedSizeBeyondTheLimitOrTheFreeSpaceIsRefusedBeforeWriting) {
    Put("VARDEX-II/Hostile/giant.dl", "999999999999");
    Put("VARDEX-II/Hostile/giant-too.dl", "999999999999999999");
    // 8 << 20 is 8 MiB, far below both listed sizes.
    const ScopedFileSizeLimit spareTheDisk(8 << 20);
    const struct {
        const char* name;
        int64_t limit;
        std::string box;
        std::string logLine;
    } cases[] = {
        {"giant.dl", int64_t{1} << 30,
         "The server lists 999999999999 bytes, more than the download limit of 1073741824 T362 63",
         "The server lists 999999999999 bytes, more than the download limit of 1073741824 T362 "
         "63"},
        {"giant-too.dl", INT64_MAX, "T367",
         "Not enough free space for " + Store("VARDEX-II/Hostile/giant-too.dl") +
             " : 999999999999999999 bytes listed, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkTiming timing = CurrentLinkTiming();
        timing.downloadLimitBytes = c.limit;
        SetLinkTiming(timing);
        Browse("VARDEX-II");
        Browse("Hostile");
        EXPECT_EQ(Download({c.name}), 0);
        EXPECT_EQ(m_prompts.Boxes().back().text, c.box);
        EXPECT_TRUE(LoggedStartingWith(c.logLine)) << WholeLog();
        EXPECT_EQ(m_view->RangesAndPeaks().back().second, 0) << "bytes came";
        for (const auto& entry : fs::directory_iterator(Store("VARDEX-II/Hostile")))
            ADD_FAILURE() << entry.path();
        EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"Server"}));
    }
    EXPECT_EQ(Download({"fine.dl"}), 1); // the account still serves
}

// A server that keeps sending, but too slowly, fails the download at the minimum rate of
// downloads, as an internet error; it never falls silent long enough to count as stalled.
TEST_F(HostileServerTest, ADownloadBelowTheMinimumRateFailsAndLeavesNothing) {
    Put("VARDEX-II/Hostile/trickling.dl", std::string(100000, 't'));
    LinkTiming timing = CurrentLinkTiming();
    // 100 bytes a second over a window of 500 ms comes to 50 bytes per window. The stall time of
    // 60 s is kept out of the way so that the rate alone ends the download; 28 is libcurl's code
    // for a timeout.
    timing.downloadMinimumBytesPerSecond = 100;
    timing.downloadRateWindowMs = 500;
    timing.ftpStallMs = 60000;
    SetLinkTiming(timing);
    Browse("VARDEX-II");
    Browse("Hostile");
    EXPECT_EQ(Download({"trickling.dl"}), 0);
    EXPECT_EQ(m_prompts.Boxes().back().text, "the server sends too slowly T362 28");
    EXPECT_TRUE(Logged("Internet connection down while downloading " +
                       Store("VARDEX-II/Hostile/trickling.dl")));
    for (const auto& entry : fs::directory_iterator(Store("VARDEX-II/Hostile")))
        ADD_FAILURE() << entry.path();
}

// Listing pairs videos by the first folder of the path, but the index comes with
// a video only in a folder whose last part is "video".
TEST_F(ServerTest, AnHdVideoBringsItsIndexFromAFolderNamedVideo) {
    Put("VARDEX-HD/Clips/Video/c.ts", "clip");
    Put("VARDEX-HD/Clips/Video/c.tsi", "clip index");
    Put("VARDEX-HD/Videos/Other/d.ts", "other");
    Put("VARDEX-HD/Videos/Other/d.tsi", "other index");
    // Under Clips the listing is not paired, since the first part is no video folder, yet the
    // index still comes with c.ts because the last part is Video. Videos/Other is the opposite
    // case: the listing is paired, but d.ts arrives without its index.
    Browse("VARDEX-HD");
    Browse("Clips");
    Browse("Video");
    EXPECT_EQ(Download({"c.ts"}), 1);
    EXPECT_EQ(ReadText(Store("VARDEX-HD/Clips/Video/c.tsi")), "clip index");
    Browse("..");
    Browse("..");
    Browse("Videos");
    Browse("Other");
    EXPECT_EQ(Download({"d.ts"}), 1);
    EXPECT_EQ(ReadText(Store("VARDEX-HD/Videos/Other/d.ts")), "other");
    EXPECT_FALSE(fs::exists(Store("VARDEX-HD/Videos/Other/d.tsi")));
}

// The window's pane state may change while a road runs (Exit resets the panes): the road works on
// the copy it started with.
TEST_F(ServerTest, ARoadKeepsTheStateItStartedWith) {
    m_server.reset();
    StartServer(200000);
    Put("VARDEX-II/Datalogger/LOG2.dl", std::string(3000, 'c'));
    Browse("VARDEX-II");
    Browse("Datalogger");
    ServerToPcJob job(Context(), m_state, {"big.dl", "LOG2.dl"});
    std::thread runner([&] { Run(job); });
    // The job took its copy when it was constructed, before the thread began, so it does not
    // matter how far the run has come when the state is cleared. LOG2.dl is there because it
    // starts after big.dl: it needs the path and the connection once more, from the job's copy
    // alone.
    m_state = {};
    runner.join();
    EXPECT_EQ(job.FilesDownloaded(), 2);
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/LOG2.dl")), std::string(3000, 'c'));
}
