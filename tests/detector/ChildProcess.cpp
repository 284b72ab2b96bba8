/*
 * Spawns a program with pipes on its standard input and output, then feeds it, collects what it
 * prints and waits for its end. The constructor keeps the parent's two pipe ends; ReadUntil
 * gathers output in m_output across calls. Running, Wait and the destructor share m_reaped and
 * m_status, because the system hands out an exit status only once.
 */
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers borrow the strings' own buffers, so texts must outlive the result and stay
// unchanged. The closing null marks the end of the list for posix_spawnp.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A write to a child that has gone gives EPIPE here instead of a SIGPIPE that ends the tests.
void WriteWithoutSigpipe(int fd, std::string_view text) {
    sigset_t pipeSignal;
    sigset_t saved;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocked before the write, so a SIGPIPE stays pending instead of being delivered.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
    const ssize_t written = ::write(fd, text.data(), text.size());
    const timespec noWait{};
    if (written < 0 && errno == EPIPE) {
        // Takes the pending signal away without waiting; otherwise it would arrive as soon as the
        // old mask is restored.
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::vector<std::string>& environment,
                           const std::filesystem::path& folder) {
    int input[2];
    int output[2];
    // Close-on-exec keeps the original pipe ends out of the child, while the dup2 copies stay
    // open. A child holding the write end of its own input would never see that input end.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipes for the child");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, kExtraDescriptor, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> arguments = Pointers(command);
    std::vector<char*> variables = Pointers(environment);
    m_startError =
        ::posix_spawnp(&m_pid, arguments[0], &actions, nullptr, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_outputPipe = output[0];
    // Without a child, m_pid may still be -1, and kill(-1, SIGKILL) in the destructor would reach
    // every process the user may signal. Counting as reaped prevents that and lets Wait return at
    // once.
    m_reaped = m_startError != 0;
}

ChildProcess::~ChildProcess() {
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        Wait();
    }
    CloseInput();
    ::close(m_outputPipe);
}

void ChildProcess::Write(std::string_view text) {
    WriteWithoutSigpipe(m_input, text);
}

void ChildProcess::CloseInput() {
    if (m_input >= 0) {
        ::close(m_input);
        m_input = -1;
    }
}

bool ChildProcess::ReadUntil(std::string_view ending) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // An empty ending never ends the loop by itself; then only the closed pipe or the deadline
    // does.
    while (ending.empty() || !m_output.ends_with(ending)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pollfd ready{m_outputPipe, POLLIN, 0};
        // Waits in slices of 100 ms so that the deadline is checked even when the child stays
        // silent.
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t count = ::read(m_outputPipe, buffer, sizeof buffer);
        if (count <= 0) {
            return ending.empty();
        }
        m_output.append(buffer, static_cast<size_t>(count));
    }
    return true;
}

bool ChildProcess::Running() {
    // Keeps the status when the child has ended, so that a later Wait can still return it.
    if (!m_reaped && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_reaped = true;
    }
    return !m_reaped;
}

int ChildProcess::Wait() {
    while (!m_reaped) {
        // An interrupted wait is repeated. Another error ends the loop too and leaves m_status as
        // it was.
        if (::waitpid(m_pid, &m_status, 0) == m_pid || errno != EINTR) {
            m_reaped = true;
        }
    }
    return WIFSIGNALED(m_status) ? -WTERMSIG(m_status) : WEXITSTATUS(m_status);
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
    std::vector<std::string> environment = entries;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view existing(*variable);
        // Compares whole names up to the "=", so an entry for PATH does not replace a variable
        // such as PATHEXT.
        const std::string_view name = existing.substr(0, existing.find('='));
        bool replaced = false;
        for (const std::string& entry : entries) {
            replaced = replaced || entry.substr(0, entry.find('=')) == name;
        }
        if (!replaced) {
            environment.emplace_back(existing);
        }
    }
    return environment;
}
