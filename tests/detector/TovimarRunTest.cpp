/*
 * Runs the built tovimar as a child process and compares its output and exit code with the full
 * expected text. Fake installers placed around the program record how they were started, so a test
 * can tell which one ran, and a missing record shows that one did not. Tests usually go through
 * Run; those that must watch the child while it waits, or control the signals it inherits, use
 * ChildProcess directly.
 */
#include "TovimarFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/personality.h>

namespace fs = std::filesystem;

namespace {

// The hexadecimal numbers are Linux errno values: 0x2 is ENOENT and, below, 0xD (13) is EACCES.
const std::string kNotFound = "ERROR: CreateProcess(): 0x2: No such file or directory\n";
const std::string kRefused = "ERROR: CreateProcess(): 0xD: Permission denied\n";

// Children started while it lives inherit an ignored SIGCHLD.
class IgnoredChildSignal {
public:
    // An ignored signal stays ignored across exec, whereas a handler would be reset to the
    // default. That is how the setting reaches the child.
    IgnoredChildSignal() { m_saved = std::signal(SIGCHLD, SIG_IGN); }
    ~IgnoredChildSignal() { std::signal(SIGCHLD, m_saved); }
    IgnoredChildSignal(const IgnoredChildSignal&) = delete;
    IgnoredChildSignal& operator=(const IgnoredChildSignal&) = delete;

private:
    void (*m_saved)(int) = SIG_DFL;
};

} // namespace

using Tovimar = TovimarFolder;

// A script cannot see its own argument vector (the kernel gives the interpreter the script's
// path instead), so a copy of the shell plays the installer here: fed its commands on the
// standard input it shares with tovimar, its $0 is the name tovimar passed.
TEST_F(Tovimar, CleanRunPrintsEveryLineAndStartsTheInstallerByItsBareName) {
    // copy_file also copies the permissions, so the copy can be executed. The "exit 0" in the
    // input ends this shell after it has written its record.
    fs::copy_file("/bin/sh", ProgramFolder() / "dpinstx64.exe");
    const TovimarRun run = Run({}, RecordingCommands("ran-x64") + "exit 0\n");

    EXPECT_EQ(run.output, CleanRunOutput(true, "0x0"));
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> expected = {"dpinstx64.exe", "0", CallerFolder().string(),
                                               "seen by the installer", "descriptor 42 closed"};
    EXPECT_EQ(Recorded("ran-x64"), expected);
}

TEST_F(Tovimar, A32BitPersonalityTakesThe32BitInstaller) {
    // The test may itself run without address-space randomisation (the thread sanitizer's
    // lane); the personality tovimar gets keeps that flag.
    std::vector<std::string> command = {"setarch", "i686"};
    // The argument 0xffffffff only asks for the current personality and changes nothing.
    if ((::personality(0xffffffff) & ADDR_NO_RANDOMIZE) != 0) {
        command.push_back("-R");
    }
    // Tries the same setarch command with "true" first, so a system that lacks the tool or forbids
    // the change skips the test instead of failing it.
    std::vector<std::string> probe = command;
    probe.push_back("true");
    ChildProcess setarch(probe, MarkedEnvironment(), CallerFolder());
    if (setarch.StartError() != 0 || setarch.Wait() != 0) {
        GTEST_SKIP() << "a 32-bit personality cannot be set here (setarch i686 failed)";
    }
    WriteInstaller(ProgramFolder() / "dpinstx86.exe", "ran-x86");
    WriteInstaller(ProgramFolder() / "dpinstx64.exe", "ran-x64");
    command.push_back(Program().string());
    const TovimarRun run = Run(command);

    EXPECT_EQ(run.output, CleanRunOutput(false, "0x0"));
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(Recorded("ran-x86").empty());
    // For a script, $0 is the path the kernel passed to the interpreter, so this shows that the
    // file beside the program was the one started.
    EXPECT_EQ(Recorded("ran-x86")[0], (ProgramFolder() / "dpinstx86.exe").string());
    EXPECT_FALSE(Ran("ran-x64"));
}

TEST_F(Tovimar, TheInstallersCodeIsPrintedAndTovimarStillEndsWithZero) {
    // "exit 255" is the highest exit code, 0xFF. "kill -KILL $$" makes the script kill itself with
    // signal 9, which is printed as 128 + 9 = 0x89.
    const struct {
        const char* ending;
        const char* hexCode;
    } cases[] = {{"exit 3", "0x3"}, {"exit 255", "0xFF"}, {"kill -KILL $$", "0x89"}};
    for (const auto& code : cases) {
        SCOPED_TRACE(code.ending);
        WriteInstaller(ProgramFolder() / "dpinstx64.exe", "ran", code.ending);
        const TovimarRun run = Run();
        EXPECT_EQ(run.output, CleanRunOutput(true, code.hexCode));
        EXPECT_EQ(run.exitCode, 0);
    }
}

TEST_F(Tovimar, WithoutAnInstallerItReportsAndWaitsForEnter) {
    // Run would close standard input and so end the pause; here the pipe stays open, so the child
    // can be seen waiting.
    ChildProcess child({Program().string()}, MarkedEnvironment(), CallerFolder());
    ASSERT_TRUE(child.ReadUntil("\nHit enter to exit.\n")) << child.Output();
    EXPECT_EQ(child.Output(), FailedStartOutput(true, kNotFound));
    EXPECT_TRUE(child.Running());

    child.Write("\n");
    // Enter releases the pause, and the program then ends with 2, its code for a failed start.
    EXPECT_EQ(child.Wait(), 2);
}

TEST_F(Tovimar, SameNamedFilesInTheCurrentFolderOrOnThePathNeverRun) {
    // The decoys stand in the folder the run starts in and in the first folder of PATH, where a
    // lookup by bare name would find them. Nothing is placed beside the program, so the right
    // result is "not found".
    const fs::path pathFolder = Root() / "path";
    fs::create_directory(pathFolder);
    for (const char* name : {"dpinstx64.exe", "dpinstx86.exe"}) {
        WriteInstaller(CallerFolder() / name, "ran-from-current-folder");
        WriteInstaller(pathFolder / name, "ran-from-path");
    }
    // getenv gives null when PATH is unset, hence the fallback in the entry below.
    const char* path = std::getenv("PATH");
    // Standard input at its end: the pause after the failure must not wait for it.
    const TovimarRun run =
        Run({}, "", {"PATH=" + pathFolder.string() + ":" + (path ? path : "/usr/bin:/bin")});

    EXPECT_EQ(run.output, FailedStartOutput(true, kNotFound));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_FALSE(Ran("ran-from-current-folder"));
    EXPECT_FALSE(Ran("ran-from-path"));
}

TEST_F(Tovimar, OnlyAnExecutableRegularFileBesideItIsStarted) {
    const fs::path installer = ProgramFolder() / "dpinstx64.exe";
    // This script is valid and would write the record "ran". If the link to it were followed, Ran
    // would show it.
    WriteInstaller(Root() / "good-script", "ran");
    const struct {
        const char* what;
        std::function<void()> place;
        std::string errorLine;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(installer); }, kRefused},
        {"a link to a good script", [&] { fs::create_symlink(Root() / "good-script", installer); },
         kRefused},
        {"a script without the right to execute it",
         [&] {
             // Written as a working installer first and then stripped of its execute right, so the
             // mode is all that is wrong with it.
             WriteInstaller(installer, "ran");
             fs::permissions(installer, fs::perms(0644));
         },
         kRefused},
        // A shell would run this; the system cannot, and no shell is tried instead.
        {"a script without a \"#!\" line",
         [&] {
             std::ofstream(installer) << RecordingCommands("ran");
             fs::permissions(installer, fs::perms(0755));
         },
         "ERROR: CreateProcess(): 0x8: Exec format error\n"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.what);
        refused.place();
        const TovimarRun run = Run();
        EXPECT_EQ(run.output, FailedStartOutput(true, refused.errorLine));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_FALSE(Ran("ran"));
        // Clears the place for the next case: neither the folder nor the link could be created
        // over a file left there.
        fs::remove_all(installer);
    }
}

TEST_F(Tovimar, ArgumentsChangeNothing) {
    WriteInstaller(ProgramFolder() / "dpinstx64.exe", "ran", "exit 5");
    const TovimarRun plain = Run();
    ASSERT_EQ(Recorded("ran").size(), 5u);
    EXPECT_EQ(Recorded("ran")[1], "0");
    // Without this, the record of the first run could pass for one of the second.
    fs::remove(Root() / "ran");

    // The argument with a space and the empty one would each raise the recorded count if tovimar
    // passed its arguments on; it has to stay 0.
    const TovimarRun withArguments = Run({Program().string(), "--x", "a b", ""});
    EXPECT_EQ(withArguments.output, plain.output);
    EXPECT_EQ(withArguments.exitCode, plain.exitCode);
    ASSERT_EQ(Recorded("ran").size(), 5u);
    EXPECT_EQ(Recorded("ran")[1], "0");
}

TEST_F(Tovimar, ReachedThroughALinkItFindsTheInstallerBesideTheRealFile) {
    const fs::path bin = Root() / "bin";
    fs::create_directory(bin);
    // A relative link target is resolved from the link's own folder, so this leads from bin/ to
    // program/tovimar.
    fs::create_symlink("../program/tovimar", bin / "tovimar");
    WriteInstaller(ProgramFolder() / "dpinstx64.exe", "ran-beside-program");
    WriteInstaller(bin / "dpinstx64.exe", "ran-beside-link");

    const TovimarRun run = Run({(bin / "tovimar").string()});

    EXPECT_EQ(run.output, CleanRunOutput(true, "0x0"));
    ASSERT_FALSE(Recorded("ran-beside-program").empty());
    EXPECT_EQ(Recorded("ran-beside-program")[0], (ProgramFolder() / "dpinstx64.exe").string());
    EXPECT_FALSE(Ran("ran-beside-link"));
}

// With SIGCHLD ignored (inherited from the caller) the system keeps no exit status to wait for.
TEST_F(Tovimar, AFailedWaitIsReportedAfterTheInstallerRan) {
    WriteInstaller(ProgramFolder() / "dpinstx64.exe", "ran");
    std::unique_ptr<ChildProcess> child;
    {
        // The scope ends right after the start, restoring SIGCHLD in the test itself. Otherwise
        // the system would discard tovimar's own status too, and the Wait at the end could not
        // return 2. The child cannot finish before that, as it pauses for Enter.
        IgnoredChildSignal ignored;
        child = std::make_unique<ChildProcess>(std::vector<std::string>{Program().string()},
                                               MarkedEnvironment(), CallerFolder());
    }
    child->Write("\n");
    child->CloseInput();
    ASSERT_TRUE(child->ReadUntil()) << child->Output();

    EXPECT_EQ(child->Output(), OpeningLines(true) +
                                   "CreateProcess succeeded\n"
                                   "ERROR: WaitForSingleObject: 0xA: No child processes\n"
                                   "\nHit enter to exit.\n");
    EXPECT_EQ(child->Wait(), 2);
    EXPECT_TRUE(Ran("ran"));
}

// Sent to a file, as in "tovimar > out.txt": the installer shares the file, and writes its line
// only once tovimar's line about its start is there (or after ten seconds, so a tovimar that
// holds its lines back shows up as lines out of order).
TEST_F(Tovimar, WrittenToAFileItsLinesAndTheInstallersStayInOrder) {
    const fs::path out = Root() / "out.txt";
    // The loop gives up after 200 rounds of 0.05 s, which is the ten seconds.
    WriteInstaller(ProgramFolder() / "dpinstx64.exe", "ran",
                   "i=0\n"
                   "until grep -q 'CreateProcess succeeded' '" +
                       out.string() +
                       "' || [ $i -ge 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                       "echo 'the installer speaks'\n"
                       "exit 0");
    // The shell takes the program as $0 and the file as $1. It redirects its output and is then
    // replaced by tovimar through exec, so the exit code is tovimar's own.
    const TovimarRun run =
        Run({"/bin/sh", "-c", "exec \"$0\" > \"$1\"", Program().string(), out.string()});

    EXPECT_EQ(run.exitCode, 0);
    std::ifstream file(out);
    const std::string written((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    std::string expected = CleanRunOutput(true, "0x0");
    const std::string started = "CreateProcess succeeded\n";
    // Inserts the installer's line right after the line about its start, so a line out of place,
    // missing or doubled makes the comparison fail.
    expected.insert(expected.find(started) + started.size(), "the installer speaks\n");
    EXPECT_EQ(written, expected);
}
