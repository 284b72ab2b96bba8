#pragma once
// File access of update packages. Packages are made on Windows, so names are matched without
// regard to case, and every name that comes from a package must be one plain file name.
#include <optional>
#include <string>
#include <vector>

// The folder's entries (files and folders, without "." and ".."), sorted by name without regard
// to case (ASCII letters), then by bytes.
std::vector<std::string> SortedFolderEntries(const std::string& folder);
// Folder and name joined by one "/".
std::string JoinPath(const std::string& folder, const std::string& name);
// The path of the folder's regular file of that name, matched without regard to case (an
// exact match wins); nothing for a name that is not plain or not there.
std::optional<std::string> FindFileInFolder(const std::string& folder, const std::string& name);
// The lines of an 8-bit text file: a line ends at a line feed, a carriage return before it is
// dropped, a last line without line feed counts. Nothing when the file cannot be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);
// ReadTextLines for package text (descriptions, scripts), decoded from Windows-1252.
std::optional<std::vector<std::string>> ReadPackageTextLines(const std::string& path);
// The number of lines as ReadTextLines counts them, without keeping them.
std::optional<int> CountTextLines(const std::string& path);
// The system's text for the last failure of a file operation (errno).
std::string SystemErrorText();
