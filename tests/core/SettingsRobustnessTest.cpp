// Settings files under a second copy of the program, a big file, and the leftovers of a write
// that was killed.
#include "core/Settings.h"

#include "core/DataFolderFixture.h"
#include "core/ReplaceFile.h"
#include "core/TemporaryNames.h"
#include "core/TemporaryPlaces.h"
#include "support/CpuTime.h"
#include "support/EventBound.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SettingsRobustnessTest : public DataFolderFixture {
protected:
    // Runs the body in a child process; true when it ended normally with status 0.
    template <typename Body> static pid_t Spawn(Body body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int status = 1;
            try {
                status = body() ? 0 : 1;
            } catch (...) {
                status = 2;
            }
            std::_Exit(status);
        }
        return pid;
    }

    static bool EndedWell(pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Sets the file's times well into the past, as for a file written long before the start.
    static void AgeFile(const std::string& path, int secondsAgo) {
        const timespec past{::time(nullptr) - secondsAgo, 0};
        const timespec times[2] = {past, past};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    // A data folder of the current configuration set and its template, for a start.
    std::string PrepareStart() {
        const std::string templateFolder = (m_root / "template").string();
        const std::string dataFolder = (m_root / "home" / "Velmora3").string();
        ::setenv("VELMORA3_TEMPLATE", templateFolder.c_str(), 1);
        ::setenv("VELMORA3_DATA", dataFolder.c_str(), 1);
        for (const char* name : {"Client.xml", "Selected.xml"})
            WriteText(templateFolder + "/" + name, ConfigText("Client", {}));
        WriteText(templateFolder + "/Resource.xml", ConfigText("Resource", {{"4", "3.16"}}));
        fs::create_directories(dataFolder + "/Log");
        for (const char* name : {"Client.xml", "Selected.xml", "Resource.xml"})
            fs::copy_file(templateFolder + "/" + name, dataFolder + "/" + name);
        return dataFolder;
    }

    // The start-up's data folder step; its failure text.
    static std::string Start() {
        const DataFolderSetup setup = SetupUserDataFolder();
        ::unsetenv("VELMORA3_TEMPLATE");
        ::unsetenv("VELMORA3_DATA");
        return setup.failure;
    }

    // The process id of a process that has ended.
    static pid_t EndedProcess() {
        const pid_t pid = ::fork();
        if (pid == 0)
            std::_Exit(0);
        ::waitpid(pid, nullptr, 0);
        return pid;
    }
};

} // namespace

// Two running copies of the program (the autostarted one and one started by hand) each
// read-modify-write Client.xml: neither may put back a value the other has just changed.
TEST_F(SettingsRobustnessTest, TwoProcessesSettingDifferentKeysNeverLoseAChange) {
    WriteText(Data("Client.xml"), ConfigText("Client", {{"To", ""}, {"From", ""}}));
    constexpr int kChanges = 300;
    auto writer = [](const std::string& key) {
        return [key] {
            for (int i = 1; i <= kChanges; ++i)
                SetClientSetting(key + std::to_string(i), key);
            return true;
        };
    };
    const pid_t to = Spawn(writer("To"));
    const pid_t from = Spawn(writer("From"));
    EXPECT_TRUE(EndedWell(to));
    EXPECT_TRUE(EndedWell(from));
    EXPECT_EQ(GetClientSetting("To"), "To300");
    EXPECT_EQ(GetClientSetting("From"), "From300");
    EXPECT_TRUE(fs::exists(Data("Client.xml.lock")));
}

// Every getter used to read the whole file again. Now it is read once, and again only when it
// changed on disk: in place (size, time) or replaced by another process (file number).
TEST_F(SettingsRobustnessTest, ABigFileIsReadOnceAndAgainOnlyWhenItChanges) {
    const std::string filler(2 << 20, 'x');
    WriteText(Data("Client.xml"),
              ConfigText("Client", {{"Filler", filler}, {"From", "first"}, {"To", "t"}}));
    AgeFile(Data("Client.xml"), 60);

    // In the processor time of this thread, which a busy machine does not lengthen.
    const double start = CpuSeconds(RUSAGE_THREAD);
    EXPECT_EQ(GetClientSetting("From"), "first");
    const double firstRead = CpuSeconds(RUSAGE_THREAD) - start;
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(GetClientSetting("To"), "t");
    const double laterReads = CpuSeconds(RUSAGE_THREAD) - start - firstRead;
    // 200 reads of the whole file would take 200 times the first; one stat each takes nothing.
    EXPECT_LT(laterReads, 20 * firstRead);

    // Rewritten in place with a value of the same size, at another time.
    WriteText(Data("Client.xml"),
              ConfigText("Client", {{"Filler", filler}, {"From", "secnd"}, {"To", "t"}}));
    AgeFile(Data("Client.xml"), 30);
    EXPECT_EQ(GetClientSetting("From"), "secnd");

    // Changed by another process.
    EXPECT_TRUE(EndedWell(Spawn([] {
        SetClientSetting("third", "From");
        return true;
    })));
    EXPECT_EQ(GetClientSetting("From"), "third");
}

// A file changed twice within one tick of the file system's clock may keep its time and size;
// a fresh file is therefore not trusted to stay as it was read.
TEST_F(SettingsRobustnessTest, AFileChangedJustNowIsReadAgain) {
    for (const char* value : {"aaaa", "bbbb", "cccc"}) {
        WriteText(Data("Client.xml"), ConfigText("Client", {{"From", value}}));
        EXPECT_EQ(GetClientSetting("From"), value);
    }
}

// A killed write, download or unpack leaves its temporary file or folder, anywhere in the data
// folder; start-up removes those of this program's own naming whose writer is gone, and logs it.
// Anything else stays (the user's files whose names merely look like a temporary among them), and
// links are neither followed nor removed.
TEST_F(SettingsRobustnessTest, StartUpRemovesTheTemporariesOfKilledWrites) {
    const std::string dataFolder = PrepareStart();
    const std::string gone = std::to_string(EndedProcess()) + "-k2";
    const std::string temporary(kTemporaryPrefix);
    const std::vector<std::string> staleFiles = {temporary + gone + "-1",
                                                 "Log/" + temporary + gone + "-27",
                                                 "Firmware/VARDEX-II/" + temporary + gone + "-3",
                                                 "BrantixFile/Skins/" + temporary + gone + "-8"};
    const std::string staleFolder = "Firmware/VARDEX-II/" + temporary + gone + "-4";
    const std::vector<std::string> kept = {
        // its writer may still be at it
        fs::path(TemporaryPathFor(dataFolder + "/Client.xml")).filename().string(),
        temporary + gone + "-", // not this program's naming
        temporary + gone + "-1x",
        temporary + "x" + gone + "-1",
        "Client.xml" + temporary + gone + "-1",
        "Client.xml.tmp" + gone + "-1",
        "Resource/VARDEX-HD/Video/Holiday clips.tmp3999999-1/clip.ts",
        "GetResource/LOGO.tmp77777-2",
        "Firmware/VARDEX-II/Demo-VARDEX-II/Package.INI",
        "Client.xml.new"};
    for (const std::string& name : staleFiles)
        WriteText(dataFolder + "/" + name, "partial");
    WriteText(dataFolder + "/" + staleFolder + "/image.hex", "partial");
    WriteText(dataFolder + "/" + staleFolder + "/sub/image.pro", "partial");
    for (const std::string& name : kept)
        WriteText(dataFolder + "/" + name, "mine");
    // A link named like a stale temporary, to a folder outside the data folder.
    WriteText((m_root / "outside" / "precious.txt").string(), "keep");
    const std::string link = dataFolder + "/Firmware/" + temporary + gone + "-5";
    fs::create_directory_symlink(m_root / "outside", link);

    ASSERT_EQ(Start(), "");
    for (const std::string& name : staleFiles) {
        EXPECT_FALSE(fs::exists(dataFolder + "/" + name)) << name;
        EXPECT_TRUE(Logged("Removed a temporary file left by an interrupted write : " + dataFolder +
                           "/" + name))
            << name;
    }
    EXPECT_FALSE(fs::exists(dataFolder + "/" + staleFolder));
    EXPECT_TRUE(Logged("Removed a temporary folder left by an interrupted write : " + dataFolder +
                       "/" + staleFolder));
    EXPECT_FALSE(LoggedStartingWith("Removed a temporary file left by an interrupted write : " +
                                    dataFolder + "/" + staleFolder + "/"))
        << "a removed folder's files are not listed one by one";
    for (const std::string& name : kept)
        EXPECT_EQ(ReadText(dataFolder + "/" + name), "mine") << name;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(m_root / "outside" / "precious.txt"));
}

// A download saved where the user chose is killed half-way: its temporary lies outside the data
// folder, and the next start still finds and removes it, and nothing else there.
TEST_F(SettingsRobustnessTest, StartUpRemovesTheTemporaryOfAWriteKilledOutsideTheDataFolder) {
    const std::string dataFolder = PrepareStart();
    const fs::path downloads = m_root / "Downloads";
    WriteText((downloads / "installer.bin").string(), "the older installer");
    WriteText((downloads / "notes.tmp24471-2").string(), "mine");
    const pid_t writer = ::fork();
    if (writer == 0) {
        g_strUserFolder = dataFolder;
        PendingFile file((downloads / "installer.bin").string(), Durability::Cached);
        file.Write("the first half of the new installer");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = TemporariesIn(downloads.string());
    ASSERT_EQ(left.size(), 1u) << "the killed write left its temporary";

    ASSERT_EQ(Start(), "");
    EXPECT_EQ(TemporariesIn(downloads.string()), std::vector<std::string>{});
    EXPECT_TRUE(Logged("Removed a temporary file left by an interrupted write : " +
                       (downloads / left.front()).string()));
    EXPECT_EQ(ReadText((downloads / "installer.bin").string()), "the older installer");
    EXPECT_EQ(ReadText((downloads / "notes.tmp24471-2").string()), "mine");
    EXPECT_FALSE(fs::exists(dataFolder + "/" + kTemporaryFoldersRecord))
        << "a folder is forgotten once nothing of the program is left in it";
}

namespace {

// Runs the body as the first process of a new pid namespace, as a container runs the program:
// its exit status (128 and the signal when killed), or nothing when no namespace may be made here.
std::optional<int> RunAsFirstProcessOfNewPidNamespace(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWPID) != 0)
            std::_Exit(77);
        const pid_t first = ::fork();
        if (first == 0)
            std::_Exit(::getpid() == 1 ? body() : 76);
        int status = 0;
        ::waitpid(first, &status, 0);
        std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return std::nullopt;
    return WEXITSTATUS(status);
}

// The clock of process start times, as /proc/uptime gives it.
unsigned long long ClockTicksSinceBoot() {
    double seconds = 0;
    std::ifstream("/proc/uptime") >> seconds;
    return static_cast<unsigned long long>(seconds * static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

} // namespace

// In a container each run is process 1: the temporary of a killed run carries the id of the next
// run, which must still see that its writer has ended.
TEST_F(SettingsRobustnessTest, StartUpInAPidNamespaceRemovesTheTemporaryOfTheRunBefore) {
    const std::string dataFolder = PrepareStart();
    const std::string client = ReadText(dataFolder + "/Client.xml");
    const std::optional<int> ended = RunAsFirstProcessOfNewPidNamespace([&]() -> int {
        g_strUserFolder = dataFolder;
        PendingFile file(dataFolder + "/Client.xml");
        file.Write("the first half of new settings");
        // The first process of a namespace ignores its own SIGKILL: it ends as abruptly instead,
        // without a destructor, so the write's temporary stays.
        std::_Exit(3);
    });
    if (!ended)
        GTEST_SKIP() << "no pid namespace may be made here";
    ASSERT_EQ(*ended, 3);
    const std::vector<std::string> left = TemporariesIn(dataFolder);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(TemporaryOwner(left.front())->pid, 1);
    // A start time counts clock ticks: the next run is a later one only from the next tick on,
    // as any real run after a killed one is.
    ASSERT_TRUE(AwaitCondition(
        [&] { return ClockTicksSinceBoot() > TemporaryOwner(left.front())->started; }));

    EXPECT_EQ(RunAsFirstProcessOfNewPidNamespace([] { return Start().empty() ? 0 : 1; }), 0);
    g_strUserFolder = dataFolder; // the log the start wrote
    EXPECT_EQ(TemporariesIn(dataFolder), std::vector<std::string>{});
    EXPECT_TRUE(Logged("Removed a temporary file left by an interrupted write : " + dataFolder +
                       "/" + left.front()));
    EXPECT_EQ(ReadText(dataFolder + "/Client.xml"), client);
}

// A first start on a nearly full disk copies what fits whole, leaves no half file and no
// temporary, says which copies failed and why; the next start, with room again, completes them.
TEST_F(SettingsRobustnessTest, AFirstStartOnAFullDiskLeavesNoHalfFileAndTheNextCompletesIt) {
    const fs::path disk = m_root / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=40k") != 0)
        GTEST_SKIP() << "no tmpfs may be mounted here: " << std::strerror(errno);
    const std::unique_ptr<const char, void (*)(const char*)> unmount(
        disk.c_str(), [](const char* path) { ::umount2(path, MNT_DETACH); });
    const std::string templateFolder = (m_root / "template").string();
    const std::string dataFolder = (disk / "Velmora3").string();
    const std::string filler(9000, 'f');
    std::map<std::string, std::string> files = {
        {"Client.xml", ConfigText("Client", {{"Filler", filler}})},
        {"Selected.xml", ConfigText("Selected", {{"Filler", filler}})},
        {"Resource.xml", ConfigText("Resource", {{"4", "3.16"}, {"Filler", filler}})}};
    for (const char* name :
         {"Generic_Config.xml", "ICT_Config.xml", "Nimbo_Config.xml", "TDT_Config.xml"})
        files[std::string("ConfigFiles/") + name] = ConfigText("Config", {{"Filler", filler}});
    for (const auto& [name, text] : files)
        WriteText(templateFolder + "/" + name, text);
    const auto startOnTheDisk = [&] {
        ::setenv("VELMORA3_TEMPLATE", templateFolder.c_str(), 1);
        ::setenv("VELMORA3_DATA", dataFolder.c_str(), 1);
        return Start();
    };
    ScriptedPrompts prompts;

    ASSERT_EQ(startOnTheDisk(), "");
    int missing = 0;
    for (const auto& [name, text] : files) {
        if (fs::exists(dataFolder + "/" + name))
            EXPECT_EQ(ReadText(dataFolder + "/" + name), text) << name;
        else
            ++missing;
    }
    EXPECT_GT(missing, 0) << "the disk was not full";
    EXPECT_EQ(TemporariesIn(dataFolder), std::vector<std::string>{});
    EXPECT_EQ(TemporariesIn(dataFolder + "/ConfigFiles"), std::vector<std::string>{});
    std::vector<std::string> copyBoxes;
    for (const ShownBox& box : prompts.Boxes())
        if (box.text.starts_with("The data folder could not be completed from the template"))
            copyBoxes.push_back(box.text);
    ASSERT_EQ(copyBoxes.size(), 1u);
    EXPECT_NE(copyBoxes[0].find(" : No space left on device"), std::string::npos) << copyBoxes[0];

    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, "size=1m"), 0);
    ASSERT_EQ(startOnTheDisk(), "");
    for (const auto& [name, text] : files)
        EXPECT_EQ(ReadText(dataFolder + "/" + name), text) << name;
}
