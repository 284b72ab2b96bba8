#pragma once
// Accessors of the small XML configuration files. A getter sees the file as it is on disk: the
// file is read whole once and again whenever it changed (size, times or file number). A setter
// reads, changes and rewrites it under a lock that other processes honour too; a key the file
// lacks reads as empty and is not created by a setter.
#include <string>

std::string GetClientSetting(const std::string& key);
void SetClientSetting(const std::string& value, const std::string& key);
// For the program's own keys, which a Client.xml from before them lacks: a missing key is added.
void SetClientSettingAddingKey(const std::string& value, const std::string& key);
void SetStartUpSetting(const std::string& value);
std::string GetResourceSetting(const std::string& key);
void SetResourceSetting(const std::string& value, const std::string& key);
std::string GetServerSetting(const std::string& key);
std::string GetSelectedLanguage();
// Stores the language and loads its texts into the instrument record.
void SetSelectedLanguage(const std::string& language);

// What preparing the data folder came to.
struct DataFolderSetup {
    std::string folder;  // the folder chosen; empty when none could be chosen
    std::string failure; // empty when the folder is ready; else why not, in English
};

// Start-up, in this order.
// Chooses, creates or refreshes the data folder and stores it in g_strUserFolder; stops at the
// first failure.
DataFolderSetup SetupUserDataFolder();
// For the existing data folder of g_strUserFolder.
void RefreshUserConfigFiles(const std::string& templateFolder);
// The link time-outs, XON_Timeout and ACK_Timeout of Client.xml in whole seconds (leading digits,
// as atoi reads them), into g_nXonTimeoutMs and g_nAckTimeoutMs: the waits the port then uses. A
// value that is not a positive number (empty, "0", "abc", "-2") gives the default; one that is
// not empty is logged once here. A test passes the defaults of its scaled timing table.
inline constexpr int kDefaultXonTimeoutMs = 3000;
inline constexpr int kDefaultAckTimeoutMs = 15000;
void ReadLinkTimeouts(int defaultXonMs = kDefaultXonTimeoutMs,
                      int defaultAckMs = kDefaultAckTimeoutMs);
void InitResourceDefaults();
void CreateUserFolders();
void CreateResourceTreeVardex(const std::string& root);
void CreateResourceTreeVardexII(const std::string& root);
void CreateResourceTreeVardexHD(const std::string& root);
void CreateResourceTree(const std::string& root);
