#pragma once
// Finding, starting and waiting for the driver-package installer.
#include <string>

#include <sys/types.h>

// The installer is looked for only beside the real file of tovimar (the folder of
// /proc/self/exe), so a link to tovimar from bin/ still finds it. Nothing else is searched: a
// file of the same name in the current folder or on the path never runs.
struct InstallerLocation {
    std::string path;
    int error = 0; // errno when tovimar's own folder cannot be found
};
InstallerLocation LocateInstaller(const char* name);

// 0 when path is a regular file the caller may execute; ENOENT when nothing is there; EACCES for
// a link, folder, device or a file without the right to execute it.
int RefusalOf(const std::string& path);

struct StartedInstaller {
    pid_t pid = -1;
    int error = 0; // errno or posix_spawn's result; 0 once started
};
// Starts the installer with its bare name as the only argument, the caller's environment and
// current folder, and no descriptor beyond 0-2. Its path is checked just before, and there is no
// shell fallback for a file the system cannot execute.
StartedInstaller StartInstaller(const InstallerLocation& location, const char* name);

struct FinishedInstaller {
    unsigned exitCode = 0;
    int error = 0; // errno of a failed wait
};
// Waits without a time limit.
FinishedInstaller WaitForInstaller(pid_t pid);

// The exit status, or 128 + the signal number for a process a signal ended (the shell's way).
unsigned ExitCodeOfStatus(int waitStatus);
