#pragma once
// The languages offered in the Language menu: the element names below the Language element of
// Language/Language.xml in the program folder, in file order.
#include <string>
#include <vector>

inline constexpr int kMaxLanguages = 25;

// At most 25 names. A missing or malformed file takes the fatal XML path.
std::vector<std::string> ReadLanguageList(const std::string& programFolder);
