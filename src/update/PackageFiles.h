#pragma once
// File access of update packages. Packages spell their names in any case, so names are matched
// without regard to case, and every name that comes from a package must be one plain file name.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The largest package text file (description, script, firmware list): a few kilobytes, one
// command or name a line.
inline constexpr size_t kPackageTextMaxBytes = 16 << 20;

// The lines of an 8-bit text file: a line ends at a line feed, a carriage return before it is
// dropped, a last line without line feed counts. Nothing when the file cannot be read (a regular
// file within kPackageTextMaxBytes), errno saying why.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);
// ReadTextLines for package text (descriptions, scripts), decoded from Windows-1252.
std::optional<std::vector<std::string>> ReadPackageTextLines(const std::string& path);
// The number of lines as ReadTextLines counts them, without keeping them.
std::optional<int> CountTextLines(const std::string& path);
// The system's text for the last failure of a file operation (errno).
std::string SystemErrorText();
