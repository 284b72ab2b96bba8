#pragma once
// Where temporaries may be left. The data folder is searched whole at start-up; a folder outside
// it (a program download saved where the user chose) is written down in the data folder before a
// temporary is made there, so that the next start finds what a killed run left in it.
#include <cstddef>
#include <string>

// The record of those folders in the data folder: their paths, each ended by a NUL byte (a folder
// name may hold a line break).
inline constexpr const char* kTemporaryFoldersRecord = "TemporaryFolders.dat";
// The most folders it keeps: downloads go to the few folders a user picks.
inline constexpr size_t kMaxTemporaryFolders = 64;

// Writes the folder into the record unless it lies in the data folder or is listed already.
// Nothing is remembered while no data folder is set. A record that cannot be written is logged;
// the write that needs the temporary goes on; so is a folder beyond kMaxTemporaryFolders.
void RememberTemporaryFolder(const std::string& folder);

// Start-up: removes the temporaries whose writer has ended, anywhere in the data folder and in
// each remembered folder, and logs each. Symbolic links are neither followed nor removed. A
// remembered folder is forgotten once none of the program's temporaries is left in it. A folder
// that an interrupted unpack moved aside is put back when its place is empty (it is the only copy).
// A record that is not a regular file within its bound is told (TellUnreadFile) and replaced.
void RemoveLeftTemporaries(const std::string& dataFolder);
