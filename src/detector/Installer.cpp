/*
 * Builds the path of a program beside the running one, spawns it and waits for its end.
 * StartInstaller accepts a location that carries an error and hands that error on, so a caller
 * needs to check only the started result before it passes the pid to WaitForInstaller. Failures
 * travel as errno numbers, with 0 for success.
 */
#include "detector/Installer.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

InstallerLocation LocateInstaller(const char* name) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {{}, error.value()};
    }
    return {(program.parent_path() / name).string(), 0};
}

int RefusalOf(const std::string& path) {
    struct stat info {};
    // lstat looks at a link itself and not at its target, so a link fails the S_ISREG test below.
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? ENOENT : EACCES;
    }
    const bool executable = ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
    return S_ISREG(info.st_mode) && executable ? 0 : EACCES;
}

StartedInstaller StartInstaller(const InstallerLocation& location, const char* name) {
    if (location.error != 0) {
        return {-1, location.error};
    }
    if (const int refusal = RefusalOf(location.path)) {
        return {-1, refusal};
    }
    posix_spawn_file_actions_t actions;
    if (const int error = ::posix_spawn_file_actions_init(&actions)) {
        return {-1, error};
    }
    StartedInstaller started;
    started.error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char* const arguments[] = {const_cast<char*>(name), nullptr};
    if (started.error == 0) {
        started.error = ::posix_spawn(&started.pid, location.path.c_str(), &actions, nullptr,
                                      arguments, environ);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    return started;
}

FinishedInstaller WaitForInstaller(pid_t pid) {
    int status = 0;
    // A signal handler can interrupt the wait with EINTR while the child still runs, so that case
    // waits again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return {0, errno};
        }
    }
    return {ExitCodeOfStatus(status), 0};
}

unsigned ExitCodeOfStatus(int waitStatus) {
    // Signal 9, for example, gives 137.
    if (WIFSIGNALED(waitStatus)) {
        return 128u + static_cast<unsigned>(WTERMSIG(waitStatus));
    }
    return static_cast<unsigned>(WEXITSTATUS(waitStatus));
}
