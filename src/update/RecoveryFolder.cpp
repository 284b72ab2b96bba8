/*
 * Turns a configured path, written with either kind of slash, into a folder below the program
 * folder where the case of names on disk may differ. The path is split into components and each is
 * matched against the entries of the folder reached so far, so one step's result is the next
 * step's parent. Nothing is created, and the resulting folder need not exist.
 */
#include "update/RecoveryFolder.h"

#include "core/FolderFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace {

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // The added slash closes the last component, so "\Recovery\AB" gives "Recovery" and "AB"
    // without a second push after the loop.
    for (const char c : path + "/") {
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    return parts;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string MatchingFolder(const std::string& parent, const std::string& name) {
    const std::vector<std::string> entries = SortedFolderEntries(parent);
    // An exact name is taken whatever kind of entry it is; the folder test applies to the matches
    // that differ in case.
    if (std::ranges::find(entries, name) != entries.end())
        return name;
    std::error_code error;
    for (const std::string& entry : entries)
        if (SameIgnoringCase(entry, name) &&
            std::filesystem::is_directory(JoinPath(parent, entry), error))
            return entry;
    return name;
}

} // namespace

std::string ResolveRecoveryFolder(const std::string& programFolder,
                                  const std::string& recoveryPath) {
    std::string folder = programFolder;
    for (const std::string& part : Components(recoveryPath)) {
        // One ".." refuses the whole path, so the result cannot climb above programFolder.
        if (part == "..")
            return {};
        folder = JoinPath(folder, MatchingFolder(folder, part));
    }
    return folder;
}
