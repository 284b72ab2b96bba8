#include "resources/FtpListing.h"
#include "resources/ResourceFixture.h"
#include "resources/ResourceStore.h"
#include "resources/ServerJobs.h"
#include "support/EventBound.h"
#include "support/FtpTestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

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
    EXPECT_TRUE(IsHdVideoFolder("/VIDEOS/x", true));
    EXPECT_TRUE(IsHdVideoFolder("/video", true));
    EXPECT_FALSE(IsHdVideoFolder("/Image/video", true));
    EXPECT_FALSE(IsHdVideoFolder("/Video", false));
}

TEST(FtpAddressTest, HostWithOrWithoutPort) {
    EXPECT_EQ(ParseFtpAddress("ftp.example.com")->port, 21);
    EXPECT_EQ(ParseFtpAddress(" 127.0.0.1:2121 ")->port, 2121);
    EXPECT_EQ(ParseFtpAddress("127.0.0.1:2121")->host, "127.0.0.1");
    EXPECT_FALSE(ParseFtpAddress("host:"));
    EXPECT_FALSE(ParseFtpAddress("host:99999"));
    EXPECT_FALSE(ParseFtpAddress(":21"));
    EXPECT_FALSE(ParseFtpAddress(""));
}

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
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventBoundMs);
        while (!writing() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void StartServer(int writeLimit) {
        m_server = std::make_unique<FtpTestServer>(m_serverRoot, writeLimit);
        if (!m_server->IsRunning())
            GTEST_SKIP() << "no Python interpreter with pyftpdlib";
        WriteServerXml(m_server->Address(), "vardex2");
    }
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
    void Browse(const std::string& text) {
        ServerBrowseJob job(Context(), m_session, text);
        Run(job);
    }
    int Download(std::vector<std::string> names) {
        ServerToPcJob job(Context(), m_session, std::move(names));
        Run(job);
        return job.FilesDownloaded();
    }

    std::string m_serverRoot;
    std::unique_ptr<FtpTestServer> m_server;
    std::shared_ptr<ServerSession> m_session = std::make_shared<ServerSession>();
};

TEST_F(ServerTest, ModelRootsHideTheirSystemFoldersAndFilesDownloadWhole) {
    Browse("VARDEX-II");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"..", "Datalogger"}));
    Browse("Datalogger");
    EXPECT_EQ(m_session->serverPath, "/Datalogger");
    EXPECT_EQ(m_view->PathLabel(ResourcePane::Server), "VARDEX-II/Datalogger");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server).size(), 4u);
    EXPECT_EQ(Download({"LOG1.dl"}), 1);
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/LOG1.dl")), std::string(2049, 'a'));
    EXPECT_EQ(m_view->Refreshes().back(),
              Store("VARDEX-II/Datalogger") + "|VARDEX-II/Datalogger|.dl|VARDEX-II");
    EXPECT_TRUE(Logged("File download success :LOG1.dl"));
    Browse("..");
    EXPECT_EQ(m_session->serverPath, "");
    Browse("..");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server).size(), 4u); // the model list
}

TEST_F(ServerTest, AFileListedLongerThanItIsFailsAndKeepsTheLocalFile) {
    Browse("VARDEX-II");
    Browse("Datalogger");
    EnsureResourceFolders();
    WriteText(Store("VARDEX-II/Datalogger/misreported.dl"), "old local");
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    EXPECT_EQ(Download({"misreported.dl"}), 0);
    EXPECT_EQ(m_prompts.Boxes().back().text, "T368");
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/misreported.dl")), "old local");
    EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"Server"}));
}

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
    EXPECT_NE(m_prompts.Boxes().back().text.find("T362 67"), std::string::npos)
        << m_prompts.Boxes().back().text;
    EXPECT_EQ(m_view->Texts(ResourcePane::Server), (std::vector<std::string>{"Server"}));
    EXPECT_FALSE(m_session->connection);
}

TEST_F(ServerTest, AStaleStopDoesNotStopTheNextRoad) {
    Browse("VARDEX-II");
    Browse("Datalogger");
    m_activity->serverStop = true;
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
    ServerToPcJob job(Context(), m_session, {"big.dl"});
    std::thread runner([&] { ExecuteJob(job, stop.get_token(), SilentProgress()); });
    AwaitWritingInto(Store("VARDEX-II/Datalogger"));
    stop.request_stop();
    runner.join();
    EXPECT_EQ(job.FilesDownloaded(), 0);
    EXPECT_FALSE(fs::exists(Store("VARDEX-II/Datalogger/big.dl")));
    EXPECT_TRUE(LoggedStartingWith("User abort when writing file "));
}

TEST_F(ServerTest, TheShippedExampleAddressGivesTheInternetError) {
    WriteServerXml("ftp.invalid", "vardex2");
    Browse("VARDEX-II");
    ASSERT_FALSE(m_prompts.Boxes().empty());
    EXPECT_NE(m_prompts.Boxes().back().text.find("T362 6"), std::string::npos);
}
