/*
 * Works out the data, program and template folders from the environment, the executable's path and
 * fixed install prefixes. FindTemplateFolder first collects the candidates in order of preference
 * and then takes the first that IsTemplateFolder accepts; TemplateNotFoundText turns the same list
 * into a message. The functions return their results and leave the two globals alone, so setting
 * those is up to the start-up code. A folder that cannot be determined is an empty string, not an
 * exception.
 */
#include "core/Folders.h"

#include "core/FileNames.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

std::string g_strUserFolder;
std::string g_strProgramFolder;

namespace {

const char* const kTemplateSubfolder = "share/ZORVIK/Velmora3";
const char* const kTemplateFiles[] = {"Client.xml", "Selected.xml", "Resource.xml"};

std::string EnvironmentText(const char* name) {
    // getenv gives null for an unset variable, which must not reach the string constructor;
    // callers see unset and empty alike.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A bare folder (a current directory that merely exists) would give a data folder without
// settings. A template that lacks a file still counts: the refresh keeps the user's copy then.
bool IsTemplateFolder(const std::string& path) {
    // An empty path would otherwise test "/Client.xml" and so on in the root folder.
    return !path.empty() &&
           std::any_of(std::begin(kTemplateFiles), std::end(kTemplateFiles),
                       [&](const char* name) { return IsFile(path + "/" + name); });
}

// "/opt/app/bin" gives "/opt/app", "/bin" gives "/", and a text without a slash gives an empty
// string.
std::string ParentFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string CurrentFolder() {
    // With the error code, a current directory that has been removed gives an empty path, which
    // IsTemplateFolder turns down.
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // Equal lengths are also what keeps b[i] in range in the loop below.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string DefaultUserFolder() {
    const std::string data = EnvironmentText("VELMORA3_DATA");
    if (!data.empty()) {
        return data;
    }
    const std::string home = EnvironmentText("HOME");
    if (home.empty()) {
        return std::string();
    }
    // "/home/u" and "/home/u/" both give "/home/u/Velmora3".
    return (home.back() == '/' ? home : home + "/") + "Velmora3";
}

std::string ExecutableFolder() {
    std::error_code error;
    // On Linux this link names the program file of the running process, so the result does not
    // depend on the current directory or on how the program was called.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : ParentFolder(exe.string());
}

TemplateSearch FindTemplateFolder(const std::string& programFolder) {
    TemplateSearch search;
    std::vector<std::string>& candidates = search.searched;
    const std::string fromEnvironment = EnvironmentText("VELMORA3_TEMPLATE");
    if (!fromEnvironment.empty()) {
        candidates.push_back(fromEnvironment);
    }
    // "/opt/app/lib/velmora3" gives "/opt/app". An empty program folder gives an empty prefix,
    // which the loop skips.
    const std::string programPrefix = ParentFolder(ParentFolder(programFolder));
    for (const std::string& prefix :
         {programPrefix, std::string("/usr/local"), std::string("/usr")}) {
        // The root prefix becomes empty here, or the path would start with two slashes. For a
        // program in "/usr/lib/velmora3" the first and the last prefix give the same candidate,
        // and the second one is dropped.
        const std::string candidate = (prefix == "/" ? "" : prefix) + "/" + kTemplateSubfolder;
        // An install under /usr or /usr/local is tried once.
        if (!prefix.empty() &&
            std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
            candidates.push_back(candidate);
        }
    }
    candidates.push_back(CurrentFolder());
    // The list is complete before the first test, so after a hit `searched` also holds the
    // candidates behind it.
    for (const std::string& candidate : candidates) {
        if (IsTemplateFolder(candidate)) {
            search.folder = candidate;
            break;
        }
    }
    return search;
}

TemplateSearch FindTemplateFolder() {
    return FindTemplateFolder(ExecutableFolder());
}

std::string TemplateNotFoundText(const TemplateSearch& search) {
    std::string text =
        "No template folder (one with Client.xml, Selected.xml or Resource.xml) was found. "
        "Folders searched:";
    for (const std::string& folder : search.searched) {
        text += "\n  " + folder;
    }
    return text;
}

bool FileExistsInFolder(const std::string& folder, const std::string& fileName) {
    const std::string folderPath = std::string(TrimWhitespace(folder));
    const std::string name = std::string(TrimWhitespace(fileName));
    // The prefix ends in a slash so that an entry's name can be appended directly for stat.
    const std::string prefix =
        (!folderPath.empty() && folderPath.back() == '/') ? folderPath : folderPath + "/";
    DIR* listing = ::opendir(prefix.c_str());
    if (!listing) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (!EqualNoCase(entry->d_name, name)) {
            continue;
        }
        struct stat info {};
        // The entry's own spelling is used, since the path has to match the disk. A folder of that
        // name does not end the loop: another entry may differ from it only in case and be a file.
        if (::stat((prefix + entry->d_name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}
