// A replaced file is either the old one or the new one, whatever happens on the way.
#include "core/ReplaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test works in an empty folder of its own, so a temporary file left behind by a write shows
// up as one entry too many in Entries().
class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_folder = fs::temp_directory_path() / ("velmora3-replace-" + std::to_string(::getpid()));
        // Clears what an aborted run with the same process id may have left, since its TearDown
        // never ran.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    static std::string Content(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Counts direct children only; a subfolder or a link counts as one, whatever is behind it.
    size_t Entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_folder), {}));
    }

    fs::path m_folder;
};

} // namespace

TEST_F(ReplaceFileTest, AReplacedFileKeepsItsPermissionsAndLeavesNoTemporaryFile) {
    const std::string target = Path("Client.xml");
    std::ofstream(target) << "old";
    // Read and write for the owner alone differs from what a new file gets under the usual umask
    // 022 (rw-r--r--), so a replacement that merely creates a file would fail below.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(ReplaceFileContents(target, "new content"));
    EXPECT_EQ(Content(target), "new content");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFileTest, AnUncommittedFileLeavesTheOldOneAndNothingElse) {
    const std::string target = Path("logo.bmp");
    std::ofstream(target) << "old";
    {
        PendingFile file(target);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(file.Write("half of the new"));
        // The new bytes are not visible under the target's name while the write is pending. The
        // scope then ends without a commit, so the destructor has to discard them.
        EXPECT_EQ(Content(target), "old");
    }
    EXPECT_EQ(Content(target), "old");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFileTest, OnlyPlainFilesAreReplaced) {
    fs::create_directories(Path("folder"));
    const ReplaceResult result = ReplaceFileContents(Path("folder"), "x");
    EXPECT_EQ(result.status, ReplaceStatus::CannotOpen);
    EXPECT_NE(result.reason.find("not a plain file"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    // A missing parent folder is an error and is not created: the one entry counted next is
    // "folder".
    EXPECT_EQ(ReplaceFileContents(Path("missing/x.txt"), "x").status, ReplaceStatus::CannotOpen);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFileTest, ALinkIsWrittenThrough) {
    const std::string real = Path("real.xml");
    std::ofstream(real) << "old";
    fs::create_symlink(real, Path("link.xml"));
    ASSERT_TRUE(ReplaceFileContents(Path("link.xml"), "new"));
    EXPECT_TRUE(fs::is_symlink(Path("link.xml")));
    EXPECT_EQ(Content(real), "new");
}

// A name the file system takes can be saved, new and over an old file alike.
TEST_F(ReplaceFileTest, TheLongestLegalNameIsSaved) {
    // 255 bytes is the usual Linux limit for one name. A temporary name made by appending to the
    // target's name would exceed it, and even at 250 only five bytes are left.
    for (const size_t length : {250u, 255u}) {
        const std::string target = Path(std::string(length, 'n'));
        ASSERT_TRUE(ReplaceFileContents(target, "first")) << length;
        const ReplaceResult replaced = ReplaceFileContents(target, "second");
        ASSERT_TRUE(replaced) << length << ": " << replaced.reason;
        EXPECT_EQ(Content(target), "second");
        fs::remove(target);
        EXPECT_EQ(Entries(), 0u);
    }
}
