/*
 * Builds the temporary folder each test works in, writes the fake installers, runs tovimar there
 * and puts together the output expected of it. A fake installer leaves its findings in a record
 * file under the root, which Recorded and Ran look up after the run. SetUp has to succeed before
 * the paths mean anything, as they all derive from m_root.
 */
#include "TovimarFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void TovimarFolder::SetUp() {
    if (sizeof(void*) != 8) {
        GTEST_SKIP() << "the runs expect the 64-bit kernel that a 64-bit test program needs";
    }
    // mkdtemp overwrites the six X's in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "tovimar-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Compared with what the kernel reports as tovimar's path, so no link may stay in it.
    m_root = fs::canonical(pattern);
    fs::create_directory(ProgramFolder());
    fs::create_directory(CallerFolder());
    fs::copy_file(TOVIMAR_PROGRAM, Program());
}

void TovimarFolder::TearDown() {
    // Still empty when SetUp skipped or failed early, and then there is nothing to remove.
    if (!m_root.empty()) {
        fs::remove_all(m_root);
    }
}

std::string TovimarFolder::RecordingCommands(const std::string& record) const {
    // Writes five lines in a fixed order, which the tests index: [0] is $0 and [1] the argument
    // count. A missing TOVIMAR_MARK is recorded as "unset".
    return "{\n"
           "  printf '%s\\n' \"$0\" \"$#\" \"$(pwd -P)\" \"${TOVIMAR_MARK-unset}\"\n"
           "  if [ -e /proc/$$/fd/42 ]; then echo 'descriptor 42 open'; "
           "else echo 'descriptor 42 closed'; fi\n"
           "} > '" +
           (m_root / record).string() + "'\n";
}

void TovimarFolder::WriteInstaller(const fs::path& path, const std::string& record,
                                   const std::string& ending) {
    std::ofstream script(path);
    script << "#!/bin/sh\n" << RecordingCommands(record) << ending << "\n";
    // Closed before the script is started: the text must be on disk, and Linux refuses to execute
    // a file that is still open for writing.
    script.close();
    fs::permissions(path, fs::perms(0755));
}

std::vector<std::string> TovimarFolder::Recorded(const std::string& record) const {
    std::ifstream file(m_root / record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool TovimarFolder::Ran(const std::string& record) const {
    return fs::exists(m_root / record);
}

std::vector<std::string>
TovimarFolder::MarkedEnvironment(const std::vector<std::string>& more) const {
    std::vector<std::string> entries = more;
    entries.emplace_back(kMark);
    return EnvironmentWith(entries);
}

TovimarRun TovimarFolder::Run(const std::vector<std::string>& command, const std::string& input,
                              const std::vector<std::string>& environment) {
    ChildProcess child(command.empty() ? std::vector<std::string>{Program().string()} : command,
                       MarkedEnvironment(environment), CallerFolder());
    EXPECT_EQ(child.StartError(), 0);
    child.Write(input);
    // Gives the child an end of input, so a read beyond the given text returns instead of
    // blocking.
    child.CloseInput();
    // The output is drained before Wait; a child stuck on a full pipe would never exit.
    EXPECT_TRUE(child.ReadUntil()) << "no end of output in time:\n" << child.Output();
    return {child.Output(), child.Wait()};
}

std::string OpeningLines(bool is64Bit) {
    std::ostringstream lines;
    lines << "Running dpinst depending on the underlying platform\n"
          << (is64Bit ? "We are on a 64 bit OS.\n" : "We are on a 32 bit OS.\n") << "  Using file "
          << (is64Bit ? "dpinstx64.exe" : "dpinstx86.exe") << ".\n";
    return lines.str();
}

std::string CleanRunOutput(bool is64Bit, const std::string& hexCode) {
    // The same code is expected on both lines, for the process and for its thread.
    return OpeningLines(is64Bit) + "CreateProcess succeeded\nProcess finished.\n" +
           "Process exit code = " + hexCode + "\nThread exit code = " + hexCode + "\n";
}

// errorLine must bring its own line break, as none is added after it.
std::string FailedStartOutput(bool is64Bit, const std::string& errorLine) {
    return OpeningLines(is64Bit) + errorLine + "No process created\n\nHit enter to exit.\n";
}
