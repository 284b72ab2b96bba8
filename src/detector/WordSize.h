#pragma once
// Which driver-package installer tovimar starts. Driver packages go into the kernel, so the
// kernel's machine decides, not the word size tovimar itself was built for.
#include <string_view>

// 1 when uname's machine name is that of a 64-bit kernel, else 0 (unknown names included).
int IsMachine64Bit(std::string_view machine);

// 1 on a 64-bit kernel, else 0, also when the kernel cannot be asked. A 32-bit personality
// (setarch i686) makes a 64-bit kernel answer as a 32-bit one: the caller chose that road.
int IsWindows64Bit();

// "dpinstx64.exe" for 1, "dpinstx86.exe" for 0.
const char* InstallerName(int is64Bit);
