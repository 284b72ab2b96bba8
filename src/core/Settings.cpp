#include "core/Settings.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileLock.h"
#include "core/FileStamp.h"
#include "core/Folders.h"
#include "core/Numbers.h"
#include "core/ReplaceFile.h"
#include "core/UserPrompts.h"
#include "core/XmlTree.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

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

// The keys of one settings file in file order: the document element's children with their
// texts. Plain strings, so that every thread may read them.
using SettingsKeys = std::vector<std::pair<std::string, std::string>>;

SettingsKeys KeysOf(const XmlTreeNode& document, const ConfigFile& file) {
    SettingsKeys keys;
    const XmlTreeNode element = DocumentElement(document, file);
    for (int i = 0; i < element.ChildCount(); ++i) {
        const XmlTreeNode key = XmlTreeNode::ChildAt(element, i);
        keys.emplace_back(key.Name(), key.Text());
    }
    return keys;
}

// A read that fails goes the fatal way of every failed settings read.
XmlTreeNode ReadDocument(const ConfigFile& file, FileStamp& stamp) {
    XmlReadResult result = ReadXmlFile(file.path, {}, &stamp);
    return result.code == kXmlNoError ? std::move(result.node) : XmlTreeNode::OpenFile(file.path);
}

// Each settings file is read once and again only after it changed on disk. A file changed in the
// same tick of the file system's clock as it was read may change again without a new time, so
// such a read is not kept: the next call reads the file again.
class SettingsCache {
public:
    // What select makes of the file's keys.
    template <typename Select> std::string Read(const ConfigFile& file, Select select) {
        if (const std::optional<FileStamp> stamp = StampOfFile(file.path)) {
            std::lock_guard lock(m_mutex);
            auto found = m_entries.find(file.path);
            if (found != m_entries.end() && found->second.stamp == *stamp)
                return select(found->second.keys);
        }
        FileStamp stamp;
        const XmlTreeNode document = ReadDocument(file, stamp);
        SettingsKeys keys = KeysOf(document, file);
        std::string selected = select(keys);
        std::lock_guard lock(m_mutex);
        if (IsRecent(stamp))
            m_entries.erase(file.path);
        else
            m_entries[file.path] = {stamp, std::move(keys)};
        return selected;
    }

private:
    struct Entry {
        FileStamp stamp;
        SettingsKeys keys;
    };

    static bool IsRecent(const FileStamp& stamp) {
        constexpr int64_t kClockTickMarginNs = 50'000'000;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        return nowNs - stamp.modifiedNs < kClockTickMarginNs;
    }

    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
};

SettingsCache& Cache() {
    static SettingsCache cache;
    return cache;
}

std::string ReadKey(const ConfigFile& file, const std::string& key) {
    return Cache().Read(file, [&key](const SettingsKeys& keys) {
        for (const auto& [name, text] : keys)
            if (XmlNamesEqual(name, key))
                return text;
        return std::string();
    });
}

// The whole read-change-write runs under the file's lock, which other processes honour too, so
// two setters never lose a change; the writer replaces the file whole or not at all.
enum class MissingKey { Skip, Add };

ReplaceResult WriteKeyLocked(const ConfigFile& file, const std::string& key,
                             const std::string& value, MissingKey missing) {
    const FileLock lock = LockFile(file.path);
    FileStamp stamp;
    const XmlTreeNode document = ReadDocument(file, stamp);
    const XmlTreeNode settings = DocumentElement(document, file);
    XmlTreeNode element = XmlTreeNode::ChildByName(settings, key);
    if (!element && settings && missing == MissingKey::Add)
        element = XmlTreeNode::AddChild(settings, key);
    XmlTreeNode::SetText(element, value);
    return ReplaceFileContents(file.path, XmlFileBytes(document));
}

// A full disk fails every write that follows: the user hears of it once, and again only after a
// write has succeeded in between. The day log may be on the same full disk, so the report also
// goes to standard error.
std::atomic<bool> g_lostWriteReported{false};

void ReportLostWrite(const std::string& path, const ReplaceResult& failure) {
    WriteLog("Unable to save " + path + " : " + failure.reason);
    if (g_lostWriteReported.exchange(true))
        return;
    const std::string text = "Velmora3 could not save its settings in " + path + ": " +
                             (failure.error != 0 ? std::strerror(failure.error) : failure.reason) +
                             ". The change is lost.";
    std::fprintf(stderr, "%s\n", text.c_str());
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

// The box is shown once the file's lock is released: other writers never wait for the user.
void WriteKey(const ConfigFile& file, const std::string& key, const std::string& value,
              MissingKey missing = MissingKey::Skip) {
    const ReplaceResult written = WriteKeyLocked(file, key, value, missing);
    if (written)
        g_lostWriteReported = false;
    else
        ReportLostWrite(file.path, written);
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

// VELMORA3_SERVER stands in for the update server's address, so that a demo or test server can
// be used without touching Client.xml.
std::string GetClientSetting(const std::string& key) {
    if (key == "Server_Location")
        if (const char* server = std::getenv("VELMORA3_SERVER"); server && *server)
            return server;
    return ReadKey(ClientFile(), key);
}

void SetClientSetting(const std::string& value, const std::string& key) {
    WriteKey(ClientFile(), key, value);
}

void SetClientSettingAddingKey(const std::string& value, const std::string& key) {
    WriteKey(ClientFile(), key, value, MissingKey::Add);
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
    return Cache().Read(SelectedFile(), [](const SettingsKeys& keys) {
        return keys.empty() ? std::string() : keys.front().second;
    });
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
