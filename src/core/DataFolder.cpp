#include "core/DayLog.h"
#include "core/FileLock.h"
#include "core/Folders.h"
#include "core/ReplaceFile.h"
#include "core/Settings.h"
#include "core/TemporaryPlaces.h"
#include "core/UserPrompts.h"
#include "core/WholeFileRead.h"
#include "core/XmlTree.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The configuration set this program expects; a data folder of another set is refreshed.
const char* const kConfigurationVersion = "3.16";
const char* const kSettingsFiles[] = {"Client.xml", "Resource.xml", "Selected.xml"};
const char* const kConfigFiles[] = {"Generic_Config.xml", "ICT_Config.xml", "Nimbo_Config.xml",
                                    "TDT_Config.xml"};

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// The copies that failed in this start, each "target : reason".
std::vector<std::string> g_failedCopies;

// The template's bytes, or why they cannot be had.
std::optional<std::string> ReadTemplate(const std::string& from, std::string& failure) {
    WholeFileRead file = ReadWholeFile(from, kXmlMaxFileBytes);
    failure = file.failure;
    return failure.empty() ? std::optional<std::string>(std::move(file.bytes)) : std::nullopt;
}

// The copy lands under a temporary name first: a full disk leaves no half file, and the next start
// copies again what is still missing.
void CopyWithoutOverwriting(const std::string& from, const std::string& to) {
    if (Exists(to))
        return;
    std::string failure;
    if (const std::optional<std::string> bytes = ReadTemplate(from, failure))
        if (const ReplaceResult copied = ReplaceFileContents(to, *bytes); !copied)
            failure = copied.error ? std::strerror(copied.error) : copied.reason;
    if (failure.empty())
        return;
    WriteLog("Unable to copy " + from + " to " + to + " : " + failure);
    g_failedCopies.push_back(to + " : " + failure);
}

// The copies the user must learn of, in one box.
void TellFailedCopies() {
    if (g_failedCopies.empty())
        return;
    std::string text = "The data folder could not be completed from the template; the next start "
                       "tries again.";
    for (const std::string& failure : g_failedCopies)
        text += "\n" + failure;
    g_failedCopies.clear();
    Prompts().ShowMessage(text, "Error", BoxKind::Error, BoxButtons::Ok);
}

// The copy lands under a temporary name first, so the old file stays until the new one is whole.
bool ReplaceFromTemplate(const std::string& from, const std::string& to) {
    const FileLock lock = LockFile(to);
    std::string failure;
    const std::optional<std::string> bytes = ReadTemplate(from, failure);
    if (!bytes) {
        WriteLog("Unable to replace " + to + " from " + from + " : " + failure);
        return false;
    }
    const ReplaceResult result = ReplaceFileContents(to, *bytes);
    if (!result) {
        WriteLog("Unable to replace " + to + " from " + from + " : " + result.reason);
    }
    return static_cast<bool>(result);
}

void CopyConfigFiles(const std::string& templateFolder, const std::string& dataFolder) {
    for (const char* name : kConfigFiles) {
        CopyWithoutOverwriting(templateFolder + "/ConfigFiles/" + name,
                               dataFolder + "/ConfigFiles/" + name);
    }
}

void CopyFromTemplate(const std::string& templateFolder, const std::string& name) {
    CopyWithoutOverwriting(templateFolder + "/" + name, g_strUserFolder + "/" + name);
}

void ReplaceClientAndResource(const std::string& templateFolder) {
    const std::string client = templateFolder + "/Client.xml";
    const std::string resource = templateFolder + "/Resource.xml";
    // Without both copies in the template the user's files are all there is; keep them.
    if (!Exists(client) || !Exists(resource)) {
        WriteLog("The template folder " + templateFolder +
                 " lacks Client.xml or Resource.xml; the settings are kept");
        return;
    }
    if (ReplaceFromTemplate(client, g_strUserFolder + "/Client.xml")) {
        ReplaceFromTemplate(resource, g_strUserFolder + "/Resource.xml");
    }
}

} // namespace

DataFolderSetup SetupUserDataFolder() {
    const std::string dataFolder = DefaultUserFolder();
    if (dataFolder.empty()) {
        return {"", "No data folder could be chosen: neither VELMORA3_DATA nor HOME is set"};
    }
    const TemplateSearch templateSearch = FindTemplateFolder();
    // Without a template the installation is broken; no data folder is made from nothing.
    if (templateSearch.folder.empty()) {
        return {"", TemplateNotFoundText(templateSearch)};
    }
    const std::string& templateFolder = templateSearch.folder;
    g_strUserFolder = dataFolder;
    std::error_code error;
    if (fs::is_directory(dataFolder, error)) {
        RemoveLeftTemporaries(dataFolder);
        RefreshUserConfigFiles(templateFolder);
        ::mkdir((dataFolder + "/ConfigFiles").c_str(), 0777);
        CopyConfigFiles(templateFolder, dataFolder);
        TellFailedCopies();
        return {dataFolder, ""};
    }
    if (!fs::create_directories(dataFolder, error) && !fs::is_directory(dataFolder)) {
        return {dataFolder,
                "The data folder " + dataFolder + " cannot be created : " + error.message()};
    }
    ::mkdir((dataFolder + "/ConfigFiles").c_str(), 0777);
    for (const char* name : kSettingsFiles) {
        CopyFromTemplate(templateFolder, name);
    }
    CopyConfigFiles(templateFolder, dataFolder);
    TellFailedCopies();
    return {dataFolder, ""};
}

void RefreshUserConfigFiles(const std::string& templateFolder) {
    CopyFromTemplate(templateFolder, "Selected.xml");
    CopyFromTemplate(templateFolder, "Resource.xml");
    if (!Exists(g_strUserFolder + "/Client.xml")) {
        CopyFromTemplate(templateFolder, "Client.xml");
        return;
    }
    if (GetResourceSetting("4") != kConfigurationVersion) {
        ReplaceClientAndResource(templateFolder);
    }
}
