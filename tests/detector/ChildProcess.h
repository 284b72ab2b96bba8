#pragma once
// A program started with its standard input and output on pipes, for the runs of tovimar. The
// child also gets descriptor 42 open, so a test can see whether it reaches the installer.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

class ChildProcess {
public:
    static constexpr int kExtraDescriptor = 42;

    // command[0] is a path or a name looked up on the path; the child runs in folder.
    ChildProcess(const std::vector<std::string>& command,
                 const std::vector<std::string>& environment, const std::filesystem::path& folder);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int StartError() const { return m_startError; }

    void Write(std::string_view text);
    void CloseInput();
    // Reads until the output ends with ending, or until it closes when ending is empty; false
    // when that takes longer than 30 seconds.
    bool ReadUntil(std::string_view ending = {});
    bool Running();
    // The exit code, or minus the signal number that ended the child.
    int Wait();

    const std::string& Output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_startError = 0;
    int m_input = -1;
    int m_outputPipe = -1;
    std::string m_output;
    bool m_reaped = false;
    int m_status = 0;
};

// The process's environment with the given "NAME=value" entries put in or replaced.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries);
