// tovimar: starts the driver-package installer that lies beside it and matches the kernel's word
// size, waits for it and reports. Arguments are ignored. Exit codes: 0 the installer ran (its own
// code is only printed), 1 out of memory, 2 a step failed.
#include "detector/ConsoleText.h"
#include "detector/Installer.h"
#include "detector/WordSize.h"

#include <cstdio>
#include <new>

namespace {

// Prints the outcome of one run; false when a step failed.
bool RunInstaller(const InstallerLocation& location, const char* name) {
    const StartedInstaller started = StartInstaller(location, name);
    if (started.error != 0) {
        PrintLastError(kStartCall, started.error);
        Print(kNoProcessLine);
        return false;
    }
    Print(kCreatedLine);
    const FinishedInstaller finished = WaitForInstaller(started.pid);
    if (finished.error != 0) {
        PrintLastError(kWaitCall, finished.error);
        return false;
    }
    Print(kFinishedLine);
    Print(ExitCodeLines(finished.exitCode));
    return true;
}

// End of input ends the pause at once, so a run without a terminal never hangs here.
int PauseAfterFailure() {
    Print(kPromptLines);
    std::getchar();
    return 2;
}

int Run() {
    Print(kStartLine);
    const int is64Bit = IsWindows64Bit();
    Print(WordSizeLine(is64Bit));
    const char* name = InstallerName(is64Bit);
    Print(UsingFileLine(name));
    const InstallerLocation location = LocateInstaller(name);
    return RunInstaller(location, name) ? 0 : PauseAfterFailure();
}

} // namespace

int main() {
    try {
        return Run();
    } catch (const std::bad_alloc&) {
        Print(kOutOfMemoryLine);
        return 1;
    }
}
