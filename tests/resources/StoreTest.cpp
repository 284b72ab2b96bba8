/*
 * Checks how resource kinds, models and families map to folder codes, extensions and version
 * limits, and which folder tree the store keeps on disk. The first three tests pass fixed inputs
 * to lookup functions and compare the answers. The remaining tests share a fixture that writes a
 * settings file naming the user folder as the download root before each test. Two of them then
 * damage the tree or the setting and call EnsureResourceFolders to see what it restores, while the
 * last checks which video files are listed.
 */
#include "core/Folders.h"
#include "core/Settings.h"
#include "resources/FolderCode.h"
#include "resources/PcToEquipmentJob.h"
#include "resources/ResourceStore.h"
#include "support/ProcessState.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One expected result for a kind and model. The model matters only to the extension: the Image
// rows share code 06 but differ in extension. Ter and Sat are the rows whose read-only and
// read-write codes differ.
struct KindRow {
    const char* kind;
    const char* model;
    const char* extension;
    const char* readOnlyCode;
    const char* readWriteCode;
};

} // namespace

TEST(ResourceStoreTest, KindsGiveTheirFolderCodesAndExtensions) {
    const KindRow rows[] = {
        {"Ter", "VARDEX", ".can", "01", "02"},
        {"Sat", "VARDEX-HD", ".can", "04", "05"},
        {"Image", "VARDEX-II", ".fim", "06", "06"},
        {"Image", "vardex-hd", ".m1v", "06", "06"},
        {"Image", "VARDEX", "", "06", "06"},
        {"Datalogger", "VARDEX", ".dl", "0A", "0A"},
        {"Skins", "VARDEX-II", ".ski", "11", "11"},
        {"Video", "VARDEX-HD", ".ts", "12", "12"},
        {"Spectrum", "VARDEX-II", ".sp.csv", "14", "14"},
        {"Constellation", "VARDEX-II", ".con.csv", "15", "15"},
        {"Carrier", "VARDEX-II", ".cr.csv", "16", "16"},
        {"Generic", "VARDEX-II", ".gen.csv", "17", "17"},
        {"PrintScreen", "VARDEX-II", ".bmp", "18", "18"},
        {"Language", "VARDEX-HD", "", "19", "19"},
        {"ChannelPlan", "VARDEX-HD", "", "", ""},
        {"Backup", "VARDEX-HD", "", "", ""},
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(ExtensionForKind(row.kind, row.model), row.extension);
        EXPECT_EQ(FolderCodeForKind(row.kind, true), row.readOnlyCode);
        EXPECT_EQ(FolderCodeForKind(row.kind, false), row.readWriteCode);
    }
    // The access text picks between the two codes of a kind: R gives the read-only 01, RW the
    // read-write 02.
    EXPECT_EQ(FolderCodeForEntry("Ter", "R"), "01");
    EXPECT_EQ(FolderCodeForEntry("Ter", "RW"), "02");
    EXPECT_EQ(FolderCodeForEntry("Sat", ""), "05");
    EXPECT_EQ(ModelFolderForFamily(10), "VARDEX");
    EXPECT_EQ(ModelFolderForFamily(60), "VARDEX-HD");
    // An unknown family gives the text Error and does not throw, so callers that build paths from
    // the result have to compare for it.
    EXPECT_EQ(ModelFolderForFamily(-1), "Error");
    // Vector equality also fixes the order of the kinds; the two checks below fix only how many
    // there are.
    EXPECT_EQ(KindsForFamily(10), (std::vector<std::string>{"ChannelPlan", "Datalogger"}));
    EXPECT_EQ(KindsForFamily(60).size(), 11u);
    EXPECT_EQ(KindsForFamily(20).size(), 10u);
}

// Versions order like decimal fractions, not part by part: 1.19 ranks below 1.2 and is refused,
// although 19 is greater than 2. Limits differ by kind, since 1.21 is enough for Carrier but not
// for Generic. Text that is no number is refused as well.
TEST(ResourceStoreTest, VersionGatesAreStrictAndOnlyForTheSecondFamily) {
    struct Gate {
        int family;
        const char* kind;
        const char* version;
        bool refused;
    };
    const Gate gates[] = {
        {20, "Spectrum", "1.2", false},     {20, "Spectrum", "1.19", true},
        {20, "Carrier", "1.21", false},     {20, "Generic", "1.21", true},
        {20, "PrintScreen", "1.22", false}, {20, "Constellation", "abc", true},
        {60, "Generic", "0.5", false},      {10, "Spectrum", "0.1", false},
        {20, "Datalogger", "0.1", false},
    };
    for (const Gate& gate : gates) {
        SCOPED_TRACE(std::string(gate.kind) + " " + gate.version);
        EXPECT_EQ(SendRefusedByVersion(gate.family, gate.kind, gate.version), gate.refused);
    }
}

TEST(ResourceStoreTest, NamesSplitAtTheirFirstDot) {
    EXPECT_EQ(SplitFileName("x.cr.csv").base, "x");
    EXPECT_EQ(SplitFileName("x.cr.csv").extension, "CR.CSV");
    // A comma ends the extension too, so ",old" is dropped, and the result is upper case whatever
    // the file name used.
    EXPECT_EQ(SplitFileName("clip.ts,old").extension, "TS");
    EXPECT_EQ(SplitFileName("PLAIN").extension, "");
}

class ResourceFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteText(g_strUserFolder + "/Resource.xml",
                  ConfigText("Resource", {{"1", "Binary"}, {"2", g_strUserFolder}}));
    }
    // Members are destroyed in reverse order, so the state guard is built before the test folders
    // and outlives them.
    const ProcessStateGuard m_state;
    TestFolders m_folders{"store"};
};

TEST_F(ResourceFoldersTest, EnsureRebuildsWhatIsMissing) {
    EXPECT_EQ(EnsureResourceFolders(), g_strUserFolder);
    const std::string resource = g_strUserFolder + "/Resource";
    for (const char* folder :
         {"VARDEX/ChannelPlan/Ter", "VARDEX/Datalogger", "VARDEX-II/PrintScreen",
          "VARDEX-HD/Language", "VARDEX-HD/ChannelPlan/Sat"})
        EXPECT_TRUE(fs::is_directory(resource + "/" + folder)) << folder;
    EXPECT_FALSE(fs::exists(resource + "/VARDEX/Video"));

    // One folder is removed and a file is put in another: the second call has to create the first
    // again without emptying the second.
    fs::remove_all(resource + "/VARDEX-II/Spectrum");
    WriteText(resource + "/VARDEX-II/Video/keep.ts", "x");
    EnsureResourceFolders();
    EXPECT_TRUE(fs::is_directory(resource + "/VARDEX-II/Spectrum"));
    EXPECT_TRUE(fs::exists(resource + "/VARDEX-II/Video/keep.ts"));

    fs::remove_all(resource);
    EnsureResourceFolders();
    EXPECT_TRUE(fs::is_directory(resource + "/VARDEX-HD/Video"));
}

// Tries a path that does not exist and a path that leads to a file, among others. The fallback
// must also replace the stored setting, or the bad path would still be there on the next read.
TEST_F(ResourceFoldersTest, AMissingDownloadFolderFallsBackToTheDataFolder) {
    for (const std::string& bad :
         {g_strUserFolder + "/gone", g_strUserFolder + "/Resource.xml", std::string()}) {
        SetResourceSetting(bad, "2");
        EXPECT_EQ(StoreRoot(), g_strUserFolder);
        EXPECT_EQ(EnsureResourceFolders(), g_strUserFolder);
        EXPECT_EQ(GetResourceSetting("2"), g_strUserFolder);
    }
    const std::string other = m_folders.Root().string() + "/elsewhere";
    fs::create_directories(other);
    SetResourceSetting(other, "2");
    EXPECT_EQ(EnsureResourceFolders(), other);
    EXPECT_TRUE(fs::is_directory(other + "/Resource/VARDEX/Datalogger"));
}

// On the HD model a .ts file is listed only when its .tsi index lies beside it, and the index
// itself is not listed. The pair b.TS and b.TSI shows that upper-case extensions have to match as
// well.
TEST_F(ResourceFoldersTest, VideoPairsListOnlyWithTheirIndex) {
    const std::string folder = m_folders.Root().string() + "/video";
    WriteText(folder + "/a.ts", "a");
    WriteText(folder + "/b.TS", "b");
    WriteText(folder + "/b.TSI", "i");
    WriteText(folder + "/c.ts", "c");
    WriteText(folder + "/c.tsi", "i");
    EXPECT_FALSE(IsVideoFileListed("a.ts", folder, "VARDEX-HD"));
    EXPECT_TRUE(IsVideoFileListed("b.TS", folder, "VARDEX-HD"));
    EXPECT_TRUE(IsVideoFileListed("c.ts", folder, "VARDEX-HD"));
    EXPECT_FALSE(IsVideoFileListed("c.tsi", folder, "VARDEX-HD"));
    EXPECT_TRUE(IsVideoFileListed("a.ts", folder, "VARDEX-II"));
    EXPECT_FALSE(IsVideoFileListed("c.tsi", folder, "VARDEX-II"));
    EXPECT_FALSE(IsVideoFileListed("a.ts", folder, "VARDEX"));
}
