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
        EXPECT_TRUE(WriteZip(archive, entries));
        Server().Serve("/fw/FW_2.30.ZIP", HttpTestReply::File(archive));
        return Server().Url("/fw/FW_2.30.ZIP");
    }
};

TEST_F(FirmwareDownloadTest, FamilyFoldersAreCreatedAndTheInstrumentsOneReturned) {
    EXPECT_EQ(GetFirmwareFolder(), g_strUserFolder + "/Firmware/VARDEX-II");
    for (const char* family : {"VARDEX", "VARDEX-II", "VARDEX-HD"})
        EXPECT_TRUE(fs::is_directory(g_strUserFolder + "/Firmware/" + family)) << family;
    SetFamily(10);
    EXPECT_EQ(GetFirmwareFolder(), g_strUserFolder + "/Firmware/VARDEX");
    SetFamily(30);
    EXPECT_EQ(GetFirmwareFolder(), "");
    EXPECT_TRUE(Logged("Wrong family ID. found while downloading firmware file from the server"));
}

TEST_F(FirmwareDownloadTest, ArchiveIsFetchedAndUnpackedBesideItself) {
    const std::string address =
        ServeArchive({ZipFile("FW_2.30/FW.ini", "[Update]"), ZipFile("FW_2.30/FW.pro", "END")});
    const std::string target = GetFirmwareFolder() + "/" + ArchiveFileName(address);
    Downloader download(address, target);

    EXPECT_EQ(DownloadFirmware(download), "SUCCEESS");
    EXPECT_EQ(ReadText(UnpackFolder(target) + "/FW_2.30/FW.ini"), "[Update]");
    EXPECT_EQ(UnpackFolder(target), g_strUserFolder + "/Firmware/VARDEX-II/FW_2.30");
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"Unzipping the downloaded firmware file",
                                                      "Unzipping successful"}));
}

TEST_F(FirmwareDownloadTest, FailuresGiveErrorWithTheirLogLine) {
    const std::string target = GetFirmwareFolder() + "/FW_2.30.ZIP";
    const std::string unsafe = ServeArchive({ZipFile("ok.txt", "x"), ZipFile("../evil", "x")});
    Downloader slip(unsafe, target);
    EXPECT_EQ(DownloadFirmware(slip), "ERROR");
    EXPECT_TRUE(Logged("Error in Unzipping"));
    EXPECT_FALSE(fs::exists(UnpackFolder(target)));
    EXPECT_FALSE(fs::exists(g_strUserFolder + "/Firmware/VARDEX-II/evil"));

    Downloader missing(Server().Url("/fw/none.zip"), target + ".2");
    EXPECT_EQ(DownloadFirmware(missing), "ERROR");
    EXPECT_TRUE(Logged("Error in downloading firmware file from Server to PC"));

    Downloader empty("", target);
    EXPECT_EQ(DownloadFirmware(empty), "ERROR");
}

} // namespace
