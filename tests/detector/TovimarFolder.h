#pragma once
// A fresh temporary folder per test holding a copy of tovimar as built (program/) and a folder
// the runs start in (caller/). Fake installers are shell scripts that record how they were
// started into a file of this folder and end as the test asks. Nothing is written outside it.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

struct TovimarRun {
    std::string output;
    int exitCode = -1;
};

class TovimarFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path ProgramFolder() const { return m_root / "program"; }
    std::filesystem::path Program() const { return ProgramFolder() / "tovimar"; }
    std::filesystem::path CallerFolder() const { return m_root / "caller"; }

    // Shell commands that record how the shell running them was started, into the file record
    // of the folder: its $0, its argument count, its current folder, the variable TOVIMAR_MARK
    // and whether descriptor 42 reached it.
    std::string RecordingCommands(const std::string& record) const;
    // A script with a "#!" line, mode 0755, that records and then runs ending ("exit 3").
    void WriteInstaller(const std::filesystem::path& path, const std::string& record,
                        const std::string& ending = "exit 0");
    // The lines recorded under that name; empty when nothing ran.
    std::vector<std::string> Recorded(const std::string& record) const;
    bool Ran(const std::string& record) const;

    // Runs command (tovimar itself by default) in the caller folder with the environment marked,
    // writes input and closes standard input, and collects the output and the exit code.
    TovimarRun Run(const std::vector<std::string>& command = {}, const std::string& input = "\n",
                   const std::vector<std::string>& environment = {});
    std::vector<std::string> MarkedEnvironment(const std::vector<std::string>& more = {}) const;

    static constexpr const char* kMark = "TOVIMAR_MARK=seen by the installer";

private:
    std::filesystem::path m_root;
};

// The first three lines of every run.
std::string OpeningLines(bool is64Bit);
// The whole output of a run that reaches the installer, for the given word size and code.
std::string CleanRunOutput(bool is64Bit, const std::string& hexCode);
// The whole output of a run whose installer could not be started.
std::string FailedStartOutput(bool is64Bit, const std::string& errorLine);
