/*
 * Maps the machine name that uname reports to 1 or 0 and that number to an installer's file name.
 */
#include "detector/WordSize.h"

#include <algorithm>
#include <array>

#include <sys/utsname.h>

int IsMachine64Bit(std::string_view machine) {
    static constexpr std::array<std::string_view, 11> machines64 = {
        "x86_64",      "aarch64", "ppc64",   "ppc64le", "s390x", "riscv64",
        "loongarch64", "mips64",  "sparc64", "alpha",   "ia64"};
    // Whole names are compared, with regard to case: x86_64 gives 1, i686 gives 0.
    return std::find(machines64.begin(), machines64.end(), machine) != machines64.end() ? 1 : 0;
}

int IsWindows64Bit() {
    utsname system{};
    if (::uname(&system) != 0) {
        return 0;
    }
    return IsMachine64Bit(system.machine);
}

const char* InstallerName(int is64Bit) {
    static constexpr const char* names[2] = {"dpinstx86.exe", "dpinstx64.exe"};
    return names[is64Bit == 1 ? 1 : 0];
}
