#include "core/RegularFile.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

// A FIFO (whose open would wait for a writer for ever) and a device are refused without being
// opened; a regular file, also through a link, passes.
TEST(RegularFile, OnlyARegularFilePasses) {
    TestFolders folders("regular-file");
    const fs::path root = folders.Root();
    WriteText((root / "plan.CAN").string(), "bytes");
    fs::create_symlink(root / "plan.CAN", root / "link.CAN");
    ASSERT_EQ(::mkfifo((root / "fifo.CAN").c_str(), 0600), 0);
    const struct {
        fs::path path;
        std::string problem;
        int error;
    } cases[] = {
        {root / "plan.CAN", "", 0},
        {root / "link.CAN", "", 0},
        {root / "fifo.CAN", "Not a regular file", EINVAL},
        {"/dev/null", "Not a regular file", EINVAL},
        {root, "Is a directory", EISDIR},
        {root / "missing.CAN", "No such file or directory", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(RegularFileProblem(c.path.string()), c.problem);
        EXPECT_EQ(RegularFileError(c.path.string()), c.error);
    }
}
