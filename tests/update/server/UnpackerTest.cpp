#include "update/Unpacker.h"

#include "support/TestFolders.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

class UnpackerTest : public ::testing::Test {
protected:
    std::string Archive(const std::vector<ZipEntrySpec>& entries,
                        const std::string& name = "a.zip") {
        const std::string path = m_root + "/" + name;
        EXPECT_TRUE(WriteZip(path, entries));
        return path;
    }

    // Every path under the output folder, relative, sorted.
    std::vector<std::string> Written() const {
        std::vector<std::string> paths;
        if (!fs::exists(m_out))
            return paths;
        for (const auto& entry : fs::recursive_directory_iterator(m_out))
            paths.push_back(fs::relative(entry.path(), m_out).string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    TestFolders m_folders{"unpack"};
    const std::string m_root = m_folders.Root().string();
    const std::string m_out = m_root + "/out/FW";
};

TEST_F(UnpackerTest, NestedFoldersReplacedFilesAndEntryTimes) {
    WriteText(m_out + "/pkg/FW.ini", "old text that is longer than the new one");
    ZipEntrySpec notes = ZipFile("notes.txt", "n");
    notes.year = 2019;
    notes.month = 7;
    notes.day = 4;
    notes.hour = 8;
    notes.minute = 30;
    notes.second = 12;
    notes.stored = true;
    const std::string archive = Archive({
        ZipFolder("pkg/"),
        ZipFile("pkg/FW.ini", "[Update]\r\n"),
        ZipFile("pkg\\images\\main.s19", std::string(300'000, 'S')),
        notes,
        ZipFile("empty.bin"),
    });

    const UnpackResult result = UnpackArchive(archive, m_out);

    ASSERT_TRUE(result) << result.reason;
    EXPECT_EQ(result.files, 4u);
    EXPECT_EQ(Written(), (std::vector<std::string>{"empty.bin", "notes.txt", "pkg", "pkg/FW.ini",
                                                   "pkg/images", "pkg/images/main.s19"}));
    EXPECT_EQ(ReadText(m_out + "/pkg/FW.ini"), "[Update]\r\n");
    EXPECT_EQ(ReadText(m_out + "/pkg/images/main.s19"), std::string(300'000, 'S'));
    EXPECT_EQ(ReadText(m_out + "/empty.bin"), "");
    std::tm expected{};
    expected.tm_year = 119;
    expected.tm_mon = 6;
    expected.tm_mday = 4;
    expected.tm_hour = 8;
    expected.tm_min = 30;
    expected.tm_sec = 12;
    expected.tm_isdst = -1;
    struct stat info {};
    ASSERT_EQ(::stat((m_out + "/notes.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, std::mktime(&expected));
}

TEST_F(UnpackerTest, AnUnsafeEntryRefusesTheWholeArchiveBeforeAnythingIsWritten) {
    const std::vector<ZipEntrySpec> unsafe = {
        ZipFile("../x", "x"),  ZipFile("/abs", "x"),  ZipFile("a/../../x", "x"),
        ZipFile("..\\x", "x"), ZipFile("C:\\x", "x"), ZipLink("link", "/etc/passwd"),
    };
    for (const ZipEntrySpec& bad : unsafe) {
        // The bad entry comes last: nothing before it may have been written either.
        const std::string archive = Archive({ZipFile("good.txt", "g"), bad});
        const UnpackResult result = UnpackArchive(archive, m_out);
        EXPECT_EQ(result.status, UnpackStatus::UnsafeEntry) << bad.name;
        EXPECT_EQ(result.entry, bad.name);
        EXPECT_TRUE(Written().empty()) << bad.name;
        EXPECT_FALSE(fs::exists(m_root + "/x")) << bad.name;
        EXPECT_FALSE(fs::exists("/abs"));
    }
}

TEST_F(UnpackerTest, DamagedArchivesFailWithoutHalfWrittenFiles) {
    std::string noise(400'000, '\0');
    std::mt19937 generator(3);
    for (char& c : noise)
        c = static_cast<char>(generator() & 0xFF);
    const std::string whole = Archive({ZipFile("big.bin", noise)}, "whole.zip");
    const std::string bytes = ReadText(whole);

    WriteText(m_root + "/truncated.zip", bytes.substr(0, bytes.size() / 2));
    // Damage inside the compressed data of the one entry, headers intact.
    std::string flipped = bytes;
    for (size_t i = 1000; i < 1100; ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    WriteText(m_root + "/flipped.zip", flipped);
    ZipEntrySpec tampered = ZipFile("bad.txt", "tampered");
    tampered.badCrc = true;
    const std::string badCrc = Archive({ZipFile("ok.txt", "fine"), tampered}, "crc.zip");
    WriteText(m_root + "/text.zip", "this is not an archive");

    const std::vector<std::pair<std::string, UnpackStatus>> cases = {
        {m_root + "/truncated.zip", UnpackStatus::NotAnArchive},
        {m_root + "/flipped.zip", UnpackStatus::Corrupt},
        {badCrc, UnpackStatus::Corrupt},
        {m_root + "/text.zip", UnpackStatus::NotAnArchive},
        {m_root + "/missing.zip", UnpackStatus::NotAnArchive},
    };
    for (const auto& [archive, status] : cases) {
        fs::remove_all(m_out);
        EXPECT_EQ(UnpackArchive(archive, m_out).status, status) << archive;
        for (const std::string& path : Written()) {
            EXPECT_NE(path, "bad.txt") << archive;
            EXPECT_NE(path, "big.bin") << archive;
            EXPECT_EQ(path.find(".tmp"), std::string::npos) << archive;
        }
    }
}

} // namespace
