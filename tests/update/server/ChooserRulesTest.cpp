/*
 * Checks the steps from a server's file-list reply to an archive address, and the lookup of a
 * recovery folder on disk. The reply is split into names, names that could lead out of a folder
 * are refused, and an accepted name is encoded into the address; each step is tested alone with
 * fixed input. The last two tests need the fixture, because they write Server.xml or create
 * folders in the program folder, and one also changes an environment variable.
 */
#include "update/PackageChooserRules.h"
#include "update/RecoveryFolder.h"

#include "ServerFixture.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct SplitCase {
    std::string reply;
    std::vector<std::string> names;
};

} // namespace

TEST(ChooserRules, FileListSplitsOnEveryRunOfDelimiters) {
    // Each of the three characters separates names by itself, not just the full "<*>", and a run
    // of them yields no empty name. A space belongs to the name.
    const std::vector<SplitCase> cases = {
        {"a.zip<*>b.zip<*>", {"a.zip", "b.zip"}},
        {"<*><*>", {}},
        {"", {}},
        {"only.zip", {"only.zip"}},
        {"a.zip<*><*>b.zip", {"a.zip", "b.zip"}},
        {"a.zip*b.zip>c.zip<", {"a.zip", "b.zip", "c.zip"}},
        {"fw 1.zip<*>", {"fw 1.zip"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitFileList(c.reply), c.names) << c.reply;
}

TEST(ChooserRules, OnlyPlainFileNamesAreListed) {
    const FileListNames names = ListableNames(
        {"a.zip", "../x.zip", "a/b.zip", "c\\d.zip", "..", ".", "fw 1.zip", "tab\t.zip"});
    EXPECT_EQ(names.listed, (std::vector<std::string>{"a.zip", "fw 1.zip"}));
    EXPECT_EQ(names.refused, (std::vector<std::string>{"../x.zip", "a/b.zip", "c\\d.zip", "..", ".",
                                                       "tab\t.zip"}));
}

TEST(ChooserRules, ArchiveAddressJoinsTheKeysAndEncodesTheName) {
    const ArchiveServer server{"https://downloads.example.com", "/velmora3/firmware/"};
    EXPECT_EQ(ArchiveAddressFor(server, "VARDEX-II_3.10.zip"),
              "https://downloads.example.com/velmora3/firmware/VARDEX-II_3.10.zip");
    EXPECT_EQ(ArchiveAddressFor(server, "fw 1.zip"),
              "https://downloads.example.com/velmora3/firmware/fw%201.zip");
    // Left raw, "#" would start a fragment and "?" a query, cutting the name short, and "%" would
    // read as the start of an escape.
    EXPECT_EQ(ArchiveAddressFor(server, "a#b?c%.zip"),
              "https://downloads.example.com/velmora3/firmware/a%23b%3Fc%25.zip");
}

class ChooserServerKeys : public ServerFixture {};

TEST_F(ChooserServerKeys, RootComesFromServerXmlUnlessTheServerIsOverridden) {
    WriteText(g_strProgramFolder + "/Server.xml",
              ConfigText("Server", {{"8", "downloads.example.com"},
                                    {"9", "/velmora3"},
                                    {"10", "/firmware/"},
                                    {"14", "https://"}}));
    ::unsetenv("VELMORA3_SERVER");
    EXPECT_EQ(ArchiveAddressFor(ConfiguredArchiveServer(), "a.zip"),
              "https://downloads.example.com/velmora3/firmware/a.zip");
    ::setenv("VELMORA3_SERVER", Server().BaseUrl().c_str(), 1);
    // The override replaces the scheme and host from keys 14 and 8, while the path from keys 9 and
    // 10 still applies. The configuration must be read anew on this second call.
    EXPECT_EQ(ArchiveAddressFor(ConfiguredArchiveServer(), "a.zip"),
              Server().BaseUrl() + "/velmora3/firmware/a.zip");
    ::unsetenv("VELMORA3_SERVER");
}

TEST_F(ChooserServerKeys, RecoveryFolderMatchesFoldersWithoutRegardToCase) {
    const fs::path program = g_strProgramFolder;
    fs::create_directories(program / "Recovery" / "Vardex-II");
    fs::create_directories(program / "Other" / "exact");
    fs::create_directories(program / "Other" / "EXACT");
    EXPECT_EQ(ResolveRecoveryFolder(program.string(), "\\RECOVERY\\VARDEX-II\\"),
              (program / "Recovery" / "Vardex-II").string());
    // "exact" exists as well, so an exact match must win over one that differs in case.
    EXPECT_EQ(ResolveRecoveryFolder(program.string(), "/Other/EXACT/"),
              (program / "Other" / "EXACT").string());
    EXPECT_EQ(ResolveRecoveryFolder(program.string(), "\\Missing\\Folder\\"),
              (program / "Missing" / "Folder").string());
    // Following the ".." parts would lead out of the program folder, so the result is empty,
    // whereas a folder that is merely missing still gets its path.
    EXPECT_EQ(ResolveRecoveryFolder(program.string(), "\\Recovery\\..\\..\\etc\\"), "");
}
