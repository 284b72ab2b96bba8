#pragma once
// Files of a folder looked up as on the system the files were made on: names that users,
// packages or instruments may spell in another case are matched without regard to case.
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
