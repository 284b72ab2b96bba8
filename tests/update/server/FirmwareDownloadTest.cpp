/*
 * Checks the steps that bring firmware to disk: choosing the family's folder, fetching the
 * archive, unpacking it and logging the outcome. GetFirmwareFolder supplies the target's folder,
 * DownloadFirmware runs a Downloader the test has built, and UnzipFirmware then works on the saved
 * target, so the calls have to come in that order. The log lines are compared as well, since they
 * tell a failure from a stop.
 */
#include "update/FirmwareDownload.h"

#include "ServerFixture.h"
#include "support/ZipBuilder.h"
#include "update/ServerRules.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class FirmwareDownloadTest : public ServerFixture {
protected:
    std::string ServeArchive(const std::vector<ZipEntrySpec>& entries) {
        const std::string archive = m_root + "/served.zip";
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(WriteZip(archive, entries));
        Server().Serve("/fw/FW_2.30.ZIP", HttpTestReply::File(archive));
        return Server().Url("/fw/FW_2.30.ZIP");
    }
};

TEST_F(FirmwareDownloadTest, FamilyFoldersAreCreatedAndTheInstrumentsOneReturned) {
    EXPECT_EQ(GetFirmwareFolder(), g_strUserFolder + "/Firmware/VARDEX-II");
    // One call creates the folders of all three families, not just the one it returns.
    for (const char* family : {"VARDEX", "VARDEX-II", "VARDEX-HD"})
        EXPECT_TRUE(fs::is_directory(g_strUserFolder + "/Firmware/" + family)) << family;
    SetFamily(10);
    EXPECT_EQ(GetFirmwareFolder(), g_strUserFolder + "/Firmware/VARDEX");
    // Family 10 selects VARDEX and 20 VARDEX-II, while 30 matches no folder and yields an empty
    // path plus a log line.
    SetFamily(30);
    EXPECT_EQ(GetFirmwareFolder(), "");
    EXPECT_TRUE(Logged("Wrong family ID. found while downloading firmware file from the server"));
}

TEST_F(FirmwareDownloadTest, ArchiveIsFetchedAndUnpackedBesideItself) {
    const std::string address =
        ServeArchive({ZipFile("FW_2.30/FW.ini", "[Update]"), ZipFile("FW_2.30/FW.pro", "END")});
    const std::string target = GetFirmwareFolder() + "/" + ArchiveFileName(address);
    Downloader download(address, target);

    EXPECT_EQ(DownloadFirmware(download).status, DownloadStatus::Downloaded);
    const UnpackResult unpacked = UnzipFirmware(target);
    EXPECT_EQ(unpacked.status, UnpackStatus::Unpacked);
    EXPECT_EQ(unpacked.files, 2u);
    EXPECT_EQ(ReadText(UnpackFolder(target) + "/FW_2.30/FW.ini"), "[Update]");
    // Only the last extension is dropped: FW_2.30.ZIP becomes FW_2.30, not FW_2. The archive has a
    // top folder of the same name, hence the doubled FW_2.30 in the path read above.
    EXPECT_EQ(UnpackFolder(target), g_strUserFolder + "/Firmware/VARDEX-II/FW_2.30");
    // The list is exact: a successful download adds no line of its own.
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"Unzipping the downloaded firmware file",
                                                      "Unzipping successful"}));
}

// Each failure keeps its type and writes its line with the reason; a stop writes nothing.
TEST_F(FirmwareDownloadTest, FailuresKeepTheirKindAndLogTheirReason) {
    const std::string target = GetFirmwareFolder() + "/FW_2.30.ZIP";
    // The harmless entry comes first, so the missing unpack folder below shows that one bad name
    // rejects the whole archive.
    const std::string unsafe = ServeArchive({ZipFile("ok.txt", "x"), ZipFile("../evil", "x")});
    Downloader slip(unsafe, target);
    ASSERT_TRUE(DownloadFirmware(slip));
    EXPECT_EQ(UnzipFirmware(target).status, UnpackStatus::UnsafeEntry);
    EXPECT_TRUE(Logged("Error in Unzipping : ../evil : unsafe entry name"));
    EXPECT_FALSE(fs::exists(UnpackFolder(target)));
    // Here "../evil" would have landed, one level above the unpack folder.
    EXPECT_FALSE(fs::exists(g_strUserFolder + "/Firmware/VARDEX-II/evil"));

    Downloader missing(Server().Url("/fw/none.zip"), target + ".2");
    const DownloadResult notFound = DownloadFirmware(missing);
    EXPECT_EQ(notFound.status, DownloadStatus::HttpError);
    EXPECT_EQ(notFound.httpStatus, 404);
    EXPECT_TRUE(Logged("Error in downloading firmware file from Server to PC : the server answered "
                       "404"));

    Downloader empty("", target);
    EXPECT_EQ(DownloadFirmware(empty).status, DownloadStatus::Failed);

    // Counted after the earlier failures have written their lines, so any further line would come
    // from the stopped download.
    const size_t lines = LogEntries().size();
    Server().Serve("/fw/slow.zip", HttpTestReply::Text(std::string(100'000, 'x')).Throttled(64, 5));
    Downloader stopped(Server().Url("/fw/slow.zip"), target + ".3");
    // Aborting before the start must hold: Run does not clear the request.
    stopped.Abort();
    EXPECT_EQ(DownloadFirmware(stopped).status, DownloadStatus::Aborted);
    EXPECT_EQ(LogEntries().size(), lines);
}

} // namespace
