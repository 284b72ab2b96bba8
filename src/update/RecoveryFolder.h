#pragma once
// The BOOT-mode recovery package's folder: Equipment.xml "RecoveryFilePath" is a path below the
// program folder written with backslashes ("\Recovery\VARDEX-II\").
#include <string>

// The folder under programFolder; each component matches an existing folder without regard to
// case (an exact match wins) and is kept as written when none matches. Empty and "."
// components are dropped; a path with a ".." component gives an empty text.
std::string ResolveRecoveryFolder(const std::string& programFolder,
                                  const std::string& recoveryPath);
