#include "update/Unpacker.h"

#include "core/JobStop.h"
#include "core/TemporaryNames.h"
#include "core/TemporaryPlaces.h"
#include "link/LinkTiming.h"
#include "support/EventBound.h"
#include "support/OwnTime.h"
#include "support/ProcessState.h"
#include "support/TestFolders.h"
#include "support/ZipBuilder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Set in a child process only: after this many renames that leave a folder under a new name, the
// child tells the test through the pipe and waits to be killed.
std::atomic<int> g_holdPipe{-1};
std::atomic<int> g_folderRenamesBeforeHold{0};

} // namespace

// Every rename of the test program passes here, so that a crash can be put between two of them.
extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    struct stat moved {};
    if (result == 0 && g_holdPipe >= 0 && ::lstat(to, &moved) == 0 && S_ISDIR(moved.st_mode) &&
        --g_folderRenamesBeforeHold == 0) {
        [[maybe_unused]] const ssize_t told = ::write(g_holdPipe, "h", 1);
        for (;;)
            ::pause();
    }
    return result;
}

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

    // The names in the folder of the output folder: the output folder itself once unpacked, and
    // nothing else (no temporary folder).
    std::vector<std::string> OutFolderEntries() const {
        std::vector<std::string> names;
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(fs::path(m_out).parent_path(), missing))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const ProcessStateGuard m_processState;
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
        ZipFile("../x", "x"),
        ZipFile("/abs", "x"),
        ZipFile("a/../../x", "x"),
        ZipFile("..\\x", "x"),
        ZipFile("C:\\x", "x"),
        ZipLink("link", "/etc/passwd"),
        // Start-up would take it for a leftover of a killed run and remove it.
        ZipFile("pkg/.velmora3-temporary-1-1/FW.ini", "x"),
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

// The longest names the file system takes, for the folder unpacked into and for an entry.
TEST_F(UnpackerTest, TheLongestLegalNamesUnpack) {
    const std::string longName(255, 'L');
    const std::string folder = m_root + "/out/" + longName;
    const std::string archive = Archive({ZipFile(longName, "long"), ZipFile("a/" + longName, "a")});
    for (int round = 0; round < 2; ++round) { // into a new folder, then over the old one
        const UnpackResult result = UnpackArchive(archive, folder);
        ASSERT_TRUE(result) << result.reason;
        EXPECT_EQ(ReadText(folder + "/" + longName), "long");
        EXPECT_EQ(ReadText(folder + "/a/" + longName), "a");
        EXPECT_EQ(TemporariesIn(m_root + "/out"), std::vector<std::string>{});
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
        EXPECT_EQ(UnpackArchive(archive, m_out).status, status) << archive;
        EXPECT_EQ(OutFolderEntries(), std::vector<std::string>{}) << archive;
    }
}

// Entries of an earlier unpack never mix with the new archive's: the new folder replaces the old
// one whole. A damaged archive (its third entry's data flipped) leaves the old folder as it was,
// and where there was none, no folder at all.
TEST_F(UnpackerTest, ANewArchiveReplacesTheOldFolderWholeAndADamagedOneLeavesItAlone) {
    WriteText(m_out + "/V9.INI", "PATCHFILE=V9.PRO");
    WriteText(m_out + "/V9.HEX", ":00000001FF");
    std::string image(50'000, '\0');
    std::mt19937 generator(5);
    for (char& c : image)
        c = static_cast<char>(generator() & 0xFF);
    const std::string v10 =
        Archive({ZipFile("V10.INI", "PATCHFILE=V10.PRO"), ZipFile("V10.PRO", "SENDHEX V10.HEX"),
                 ZipFile("V10.HEX", image)});
    ASSERT_TRUE(UnpackArchive(v10, m_out));
    EXPECT_EQ(Written(), (std::vector<std::string>{"V10.HEX", "V10.INI", "V10.PRO"}));
    EXPECT_EQ(OutFolderEntries(), std::vector<std::string>{"FW"});

    std::string bytes = ReadText(v10);
    const size_t third = bytes.find("V10.HEX") + 7; // the local header's name, then the data
    for (size_t i = third + 100; i < third + 200; ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    WriteText(m_root + "/damaged.zip", bytes);
    const UnpackResult damaged = UnpackArchive(m_root + "/damaged.zip", m_out);
    EXPECT_EQ(damaged.status, UnpackStatus::Corrupt);
    EXPECT_EQ(damaged.entry, "V10.HEX");
    EXPECT_EQ(Written(), (std::vector<std::string>{"V10.HEX", "V10.INI", "V10.PRO"}));
    EXPECT_EQ(ReadText(m_out + "/V10.HEX"), image);

    fs::remove_all(m_out);
    EXPECT_FALSE(UnpackArchive(m_root + "/damaged.zip", m_out));
    EXPECT_EQ(OutFolderEntries(), std::vector<std::string>{});
}

// What an archive may write is bounded by what its entries declare (the sum, and each entry
// against its compressed size), and no entry may write more than it declared.
TEST_F(UnpackerTest, ArchivesBeyondTheBoundsAreRefusedAndLeaveNothing) {
    LinkTiming timing = CurrentLinkTiming();
    timing.unpackLimitBytes = 1 << 20;
    timing.unpackRatioLimit = 200;
    timing.unpackRatioFloorBytes = 64 << 10;
    SetLinkTiming(timing);
    const std::string zeros(600 << 10, '\0');
    ZipEntrySpec grows = ZipFile("grows.bin", std::string(4096, 'g'));
    grows.declaredSize = 16;
    struct Case {
        const char* what;
        std::vector<ZipEntrySpec> entries;
        UnpackStatus status;
    };
    const std::vector<Case> cases = {
        {"the sum",
         {ZipFile("a.bin", std::string(500 << 10, 'a')), ZipFile("b.bin", zeros)},
         UnpackStatus::TooLarge},
        {"the ratio", {ZipFile("zeros.bin", zeros)}, UnpackStatus::TooLarge},
        {"more than declared", {ZipFile("ok.txt", "fine"), grows}, UnpackStatus::Corrupt},
        {"a small entry of any ratio",
         {ZipFile("small.bin", std::string(60 << 10, '\0'))},
         UnpackStatus::Unpacked},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_out);
        const UnpackResult result = UnpackArchive(Archive(c.entries), m_out);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.reason;
        if (c.status != UnpackStatus::Unpacked) {
            EXPECT_EQ(OutFolderEntries(), std::vector<std::string>{}) << c.what;
        }
    }
    EXPECT_FALSE(fs::exists(m_out + "/grows.bin"));
}

// A stop request of the job between chunks ends the unpack and leaves nothing.
TEST_F(UnpackerTest, AStopLeavesNoFolder) {
    const std::string archive = Archive({ZipFile("big.bin", std::string(2'000'000, 'b'))});
    std::stop_source stop;
    stop.request_stop();
    const ScopedJobStop scope(stop.get_token());
    EXPECT_EQ(UnpackArchive(archive, m_out).status, UnpackStatus::Stopped);
    EXPECT_EQ(OutFolderEntries(), std::vector<std::string>{});
}

} // namespace

namespace {

// An archive of folder entries only ("d0/", "d1/", ...): no entry has data, so nothing but the
// walk over the entries looks at a stop.
std::vector<ZipEntrySpec> FolderEntries(int count) {
    std::vector<ZipEntrySpec> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(ZipFolder("d" + std::to_string(i) + "/"));
    return entries;
}

} // namespace

// What an archive makes on disk is bounded in files and folders, those its paths imply counted
// too, each folder once; an archive past the bound is refused before anything is made.
TEST_F(UnpackerTest, ArchivesThatMakeMoreFilesAndFoldersThanTheBoundAreRefusedWhole) {
    LinkTiming timing = CurrentLinkTiming();
    timing.unpackMaxEntries = 10;
    SetLinkTiming(timing);
    std::vector<ZipEntrySpec> elevenFiles;
    for (int i = 0; i < 11; ++i)
        elevenFiles.push_back(ZipFile("f" + std::to_string(i) + ".txt", "x"));
    std::vector<ZipEntrySpec> tenInOneFolder{ZipFolder("x/")};
    for (int i = 0; i < 9; ++i)
        tenInOneFolder.push_back(ZipFile("x/f" + std::to_string(i) + ".txt", "x"));
    struct Case {
        const char* what;
        std::vector<ZipEntrySpec> entries;
        UnpackStatus status;
    };
    const std::vector<Case> cases = {
        {"eleven files", elevenFiles, UnpackStatus::TooLarge},
        {"eleven folder entries", FolderEntries(11), UnpackStatus::TooLarge},
        {"one file ten folders deep",
         {ZipFile("a/b/c/d/e/f/g/h/i/j/k.txt", "k")},
         UnpackStatus::TooLarge},
        {"one file nine folders deep",
         {ZipFile("a/b/c/d/e/f/g/h/i/j.txt", "j")},
         UnpackStatus::Unpacked},
        {"a folder and nine files in it", tenInOneFolder, UnpackStatus::Unpacked},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_out);
        const UnpackResult result = UnpackArchive(Archive(c.entries), m_out);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.reason;
        if (c.status == UnpackStatus::TooLarge) {
            EXPECT_EQ(result.reason, "the archive makes more than 10 files and folders") << c.what;
            EXPECT_EQ(OutFolderEntries(), std::vector<std::string>{}) << c.what;
        }
    }
    EXPECT_EQ(ReadText(m_out + "/x/f8.txt"), "x");
}

// A stop ends the unpacking in whichever phase it comes, within the stop bound: before the entries
// are walked, and while their folders are made. What the stop leaves it no time to remove keeps
// its temporary name (which the next start-up removes), and the day log says so.
TEST_F(UnpackerTest, AStopEndsEveryPhaseWithinTheStopBound) {
    constexpr int kFolders = 60000;
    LinkTiming timing = CurrentLinkTiming();
    timing.unpackMaxEntries = kFolders;
    timing.stoppedCleanupMs = 20;
    SetLinkTiming(timing);
    const std::string archive = Archive(FolderEntries(kFolders));
    const fs::path parent = fs::path(m_out).parent_path();
    fs::create_directories(parent);
    // The moment to stop: at once, or once the temporary folder holds a few thousand folders.
    const auto thousandsMade = [&parent] {
        for (const std::string& name : TemporariesIn(parent.string()))
            if (fs::exists(parent / name / "d3000"))
                return true;
        return false;
    };
    const std::pair<const char*, std::function<bool()>> moments[] = {
        {"before the entries are walked", [] { return true; }},
        {"while the folders are made", thousandsMade},
    };
    for (const auto& [what, moment] : moments) {
        SCOPED_TRACE(what);
        std::stop_source stop;
        UnpackResult result;
        std::atomic<bool> ended{false};
        std::atomic<pid_t> unpackThread{0};
        ThreadMoment endedAt;
        std::thread unpack([&] {
            unpackThread = ::gettid();
            const ScopedJobStop scope(stop.get_token());
            result = UnpackArchive(archive, m_out);
            endedAt = ThreadMoment::Now();
            ended = true;
        });
        EXPECT_TRUE(AwaitCondition([&] { return unpackThread != 0; }));
        const auto giveUp =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventBoundMs);
        while (!ended && !moment() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const ThreadMoment stopped = ThreadMoment::Now(unpackThread);
        stop.request_stop();
        unpack.join();
        EXPECT_EQ(result.status, UnpackStatus::Stopped) << result.reason;
        // In the unpack's own time: a busy machine delays the thread, not the stop.
        EXPECT_LT(OwnTimeBetween(stopped, endedAt),
                  std::chrono::milliseconds(150 * kSanitizerSlowdown));
        EXPECT_FALSE(fs::exists(m_out));
        const std::vector<std::string> left = TemporariesIn(parent.string());
        EXPECT_EQ(OutFolderEntries(), left);
        for (const std::string& name : left)
            EXPECT_TRUE(Logged("A stopped unpack leaves its temporary folder to the next start : " +
                               (parent / name).string()));
        for (const std::string& name : left)
            fs::remove_all(parent / name);
    }
}

// The package is killed between the renames that swap the old folder for the new one: after the
// first, the old folder lies aside and is the only copy; after the second, the new one stands. The
// next start-up keeps or puts back a whole folder and leaves no temporary.
TEST_F(UnpackerTest, AKillBetweenTheRenamesOfTheSwapLeavesAWholeFolderAfterStartUp) {
    const std::string archive = Archive({ZipFile("V10.INI", "PATCHFILE=V10.PRO")});
    struct Case {
        int folderRenames;
        bool placeEmptyAtTheKill;
        std::vector<std::string> afterStartUp;
    };
    for (const Case& test : {Case{1, true, {"V9.HEX", "V9.INI"}}, Case{2, false, {"V10.INI"}}}) {
        fs::remove_all(m_out);
        WriteText(m_out + "/V9.INI", "PATCHFILE=V9.PRO");
        WriteText(m_out + "/V9.HEX", ":00000001FF");
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t unpacker = ::fork();
        if (unpacker == 0) {
            ::close(pipe[0]);
            g_folderRenamesBeforeHold = test.folderRenames;
            g_holdPipe = pipe[1];
            UnpackArchive(archive, m_out);
            std::_Exit(1);
        }
        ::close(pipe[1]);
        char held = 0;
        const bool reached = ::read(pipe[0], &held, 1) == 1;
        ::close(pipe[0]);
        ::kill(unpacker, SIGKILL);
        ::waitpid(unpacker, nullptr, 0);
        ASSERT_TRUE(reached) << "the unpack ended before rename " << test.folderRenames;
        EXPECT_EQ(fs::exists(m_out), !test.placeEmptyAtTheKill) << test.folderRenames;
        EXPECT_EQ(OutFolderEntries().size(), 2u) << test.folderRenames;

        RemoveLeftTemporaries(m_root);
        EXPECT_EQ(Written(), test.afterStartUp) << test.folderRenames;
        EXPECT_EQ(OutFolderEntries(), std::vector<std::string>{"FW"}) << test.folderRenames;
    }
}

// Temporaries of an earlier run may carry the very names this run makes next (in a container
// every run may be the same process): the unpack passes them by and leaves them alone.
TEST_F(UnpackerTest, TemporariesOfAnEarlierRunWithTheSameNamesArePassedBy) {
    WriteText(m_out + "/V9.INI", "PATCHFILE=V9.PRO");
    const std::string archive = Archive({ZipFile("V10.INI", "PATCHFILE=V10.PRO")});
    const std::string last = fs::path(TemporaryPathFor(m_out)).filename().string();
    const std::string stem = last.substr(0, last.rfind('-') + 1);
    const unsigned next = static_cast<unsigned>(std::stoul(last.substr(last.rfind('-') + 1))) + 1;
    // The next name is free, for the unpacked folder; those after it are taken.
    std::vector<std::string> earlier;
    for (unsigned n = next + 1; n < next + 6; ++n) {
        earlier.push_back(stem + std::to_string(n));
        WriteText(m_root + "/out/" + earlier.back() + "/left.txt", "earlier");
    }

    const UnpackResult result = UnpackArchive(archive, m_out);
    ASSERT_TRUE(result) << UnpackFailureText(result);
    EXPECT_EQ(Written(), std::vector<std::string>{"V10.INI"});
    for (const std::string& name : earlier)
        EXPECT_EQ(ReadText(m_root + "/out/" + name + "/left.txt"), "earlier") << name;
}
