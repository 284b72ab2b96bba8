#pragma once
// Checks for names that come from outside (instruments, packages, servers) before they become
// local paths.
#include <string_view>

// One plain file name: not empty, not "." or "..", no separator of either system, no NUL.
bool IsPlainFileName(std::string_view name);

// The text without white space (blank, tab, CR, LF, VT, FF) at either end.
std::string_view TrimWhitespace(std::string_view text);
