#pragma once
// The list separator of the user's regional settings, for CSV files read and written.
#include <string>

// Linux has no such setting, so it follows from the user's numeric locale (from the environment,
// LC_ALL, then LC_NUMERIC, then LANG; never the program's "C"): ";" where the decimal mark is a
// comma, else ",", so that a number's comma never reads as a separator.
std::string ListSeparator();
// The same rule for a locale name ("de_DE.UTF-8"); "," when the locale is not installed.
std::string ListSeparatorForLocale(const std::string& localeName);
