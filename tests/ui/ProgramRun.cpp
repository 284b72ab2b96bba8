/*
 * Runs a program as a child process and reports how it ended, what it wrote and when. RunProgram
 * builds the argument and environment arrays and spawns the child with both output streams in one
 * file; WaitForExit then polls until the child ends or the bound runs out. The file is read only
 * after that, so nothing the child wrote is missed.
 */
#include "ui/ProgramRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A child stuck on something nobody answers is ended and reported as not ending.
std::optional<int> WaitForExit(pid_t child, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // A child past the bound is killed and then waited for once more, so that it does not
        // remain as a zombie.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A signal comes back negated, so death by SIGKILL gives -9 while exit(3) gives 3.
    if (!WIFEXITED(status))
        return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

long long MonotonicNowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

ProgramRun RunProgram(const std::vector<std::string>& command,
                      const std::map<std::string, std::string>& environment,
                      const std::filesystem::path& outputFile, std::chrono::seconds bound) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers lead into the strings of entries, so that vector must be complete by now; a
    // later push_back could move them.
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added: standard output already leads to the file when standard
    // error is made its copy.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << command[0];
    ProgramRun run;
    if (spawned != 0)
        return run;
    run.exitStatus = WaitForExit(child, bound);
    run.endedAtMs = MonotonicNowMs();
    run.output = ReadWhole(outputFile);
    return run;
}
