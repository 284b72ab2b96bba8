#include "core/Folders.h"

#include "core/FileNames.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

std::string g_strUserFolder;
std::string g_strProgramFolder;

namespace {

const char* const kTemplateSubfolder = "share/ZORVIK/Velmora3";

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ParentFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string CurrentFolder() {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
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
    return (home.back() == '/' ? home : home + "/") + "Velmora3";
}

std::string ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : ParentFolder(exe.string());
}

std::string TemplateFolder() {
    const std::string fromEnvironment = EnvironmentText("VELMORA3_TEMPLATE");
    if (IsFolder(fromEnvironment)) {
        return fromEnvironment;
    }
    // Installed layout: <prefix>/lib/velmora3/velmora3 beside <prefix>/share/ZORVIK/Velmora3.
    const std::string prefix = ParentFolder(ParentFolder(ExecutableFolder()));
    for (const std::string& root : {prefix, std::string("/usr/local"), std::string("/usr")}) {
        if (root.empty()) {
            continue;
        }
        const std::string candidate = (root == "/" ? "" : root) + "/" + kTemplateSubfolder;
        if (IsFolder(candidate)) {
            return candidate;
        }
    }
    return CurrentFolder();
}

bool FileExistsInFolder(const std::string& folder, const std::string& fileName) {
    const std::string folderPath = std::string(TrimWhitespace(folder));
    const std::string name = std::string(TrimWhitespace(fileName));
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
        if (::stat((prefix + entry->d_name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}
