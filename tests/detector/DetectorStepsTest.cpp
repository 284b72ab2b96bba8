/*
 * Checks two pure steps of tovimar without starting a process: choosing the installer from the
 * machine name, and turning a wait status into an exit code.
 */
#include "detector/Installer.h"
#include "detector/WordSize.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>

#include <sys/wait.h>

TEST(TovimarWordSize, TheKernelsMachineNameDecides) {
    // The match is exact: an empty name, a trailing space or a capital X all count as 32-bit.
    const std::pair<const char*, int> machines[] = {
        {"x86_64", 1}, {"aarch64", 1}, {"ppc64le", 1}, {"s390x", 1},   {"riscv64", 1},
        {"i686", 0},   {"armv7l", 0},  {"", 0},        {"x86_64 ", 0}, {"X86_64", 0}};
    for (const auto& [machine, is64Bit] : machines) {
        EXPECT_EQ(IsMachine64Bit(machine), is64Bit) << '"' << machine << '"';
    }
    EXPECT_STREQ(InstallerName(1), "dpinstx64.exe");
    EXPECT_STREQ(InstallerName(0), "dpinstx86.exe");
}

TEST(TovimarExitCodes, StatusesAndSignalsMapAsTheShellDoes) {
    // W_EXITCODE(code, signal) builds a raw wait status. SIGKILL is 9, so its code is 128 + 9 =
    // 137, or 0x89.
    const std::pair<int, unsigned> statuses[] = {
        {W_EXITCODE(0, 0), 0u},
        {W_EXITCODE(3, 0), 3u},
        {W_EXITCODE(255, 0), 0xFFu},
        {W_EXITCODE(0, SIGKILL), 0x89u},
        // A core dump sets a flag beside the signal number; the code is still 128 + signal.
        {W_EXITCODE(0, SIGSEGV) | WCOREFLAG, 128u + SIGSEGV}};
    for (const auto& [status, code] : statuses) {
        EXPECT_EQ(ExitCodeOfStatus(status), code) << "status " << status;
    }
}
