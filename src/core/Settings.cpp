#include "core/Settings.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileLock.h"
#include "core/Folders.h"
#include "core/Numbers.h"
#include "core/XmlTree.h"

#include <algorithm>
#include <climits>

namespace {

struct ConfigFile {
    std::string path;
    const char* documentElement;
};

ConfigFile ClientFile() {
    return {g_strUserFolder + "/Client.xml", "Client"};
}
ConfigFile ResourceFile() {
    return {g_strUserFolder + "/Resource.xml", "Resource"};
}
ConfigFile SelectedFile() {
    return {g_strUserFolder + "/Selected.xml", "Selected"};
}
ConfigFile ServerFile() {
    return {g_strProgramFolder + "/Server.xml", "Server"};
}

XmlTreeNode DocumentElement(const XmlTreeNode& document, const ConfigFile& file) {
    return XmlTreeNode::ChildByName(document, file.documentElement);
}

std::string ReadKey(const ConfigFile& file, const std::string& key) {
    const XmlTreeNode document = XmlTreeNode::OpenFile(file.path);
    return XmlTreeNode::ChildByName(DocumentElement(document, file), key).Text();
}

// The whole read-change-write runs under the file's lock, so two setters never lose a change;
// the writer replaces the file whole or not at all.
void WriteKey(const ConfigFile& file, const std::string& key, const std::string& value) {
    const std::unique_lock lock = LockFile(file.path);
    const XmlTreeNode document = XmlTreeNode::OpenFile(file.path);
    XmlTreeNode::SetText(XmlTreeNode::ChildByName(DocumentElement(document, file), key), value);
    const int code = XmlTreeNode::WriteFile(file.path, document);
    if (code != kXmlNoError) {
        WriteLog("Unable to save " + file.path + " : " + XmlErrorText(code));
    }
}

// Seconds as atoi reads them; a huge number of seconds stops at the largest wait, and anything
// but a positive number gives the default.
int TimeoutMs(const std::string& key, int defaultMs) {
    const std::string seconds = GetClientSetting(key);
    const long long ms = static_cast<long long>(AtoiLeading(seconds)) * 1000;
    if (ms > 0) {
        return static_cast<int>(std::min<long long>(ms, INT_MAX));
    }
    if (!seconds.empty()) {
        WriteLog(key + " of Client.xml is not a positive number of seconds : " + seconds +
                 ". The default of " + std::to_string(defaultMs) + " ms is used.");
    }
    return defaultMs;
}

} // namespace

std::string GetClientSetting(const std::string& key) {
    return ReadKey(ClientFile(), key);
}

void SetClientSetting(const std::string& value, const std::string& key) {
    WriteKey(ClientFile(), key, value);
}

void SetStartUpSetting(const std::string& value) {
    SetClientSetting(value, "StartUp");
}

std::string GetResourceSetting(const std::string& key) {
    return ReadKey(ResourceFile(), key);
}

void SetResourceSetting(const std::string& value, const std::string& key) {
    WriteKey(ResourceFile(), key, value);
}

std::string GetServerSetting(const std::string& key) {
    return ReadKey(ServerFile(), key);
}

std::string GetSelectedLanguage() {
    const ConfigFile file = SelectedFile();
    const XmlTreeNode document = XmlTreeNode::OpenFile(file.path);
    return XmlTreeNode::ChildAt(DocumentElement(document, file), 0).Text();
}

void SetSelectedLanguage(const std::string& language) {
    WriteKey(SelectedFile(), "Select", language);
    LoadLanguageTexts(*g_pEquipmentInfo, language);
}

void ReadLinkTimeouts(int defaultXonMs, int defaultAckMs) {
    g_nXonTimeoutMs.store(TimeoutMs("XON_Timeout", defaultXonMs));
    g_nAckTimeoutMs.store(TimeoutMs("ACK_Timeout", defaultAckMs));
}

void InitResourceDefaults() {
    if (GetResourceSetting("1").empty()) {
        SetResourceSetting("Binary", "1");
    }
    if (GetResourceSetting("2").empty()) {
        SetResourceSetting(g_strUserFolder, "2");
    }
}
