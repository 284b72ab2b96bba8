#pragma once
// The program's package list INI.xml: which entry belongs to the connected instrument.
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The child elements of one entry, in document order: element name and first text.
using IniEntry = std::vector<std::pair<std::string, std::string>>;

// Walks the entries; a child named exactly "Name" or "ID" sets the remembered text, and the
// remembered texts carry over from one entry to the next. After each child the remembered name
// must equal the model name and the remembered id, read as hexadecimal, the model id. The first
// entry in which that held gives the name text remembered at its end.
std::optional<std::string> MatchIniEntries(const std::vector<IniEntry>& entries,
                                           const std::string& modelName, int modelId);

// The entries of an INI.xml file (root element INI). A missing or malformed file takes the
// XML reader's fatal path.
std::vector<IniEntry> LoadIniEntries(const std::string& path);
