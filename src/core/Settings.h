#pragma once
// Accessors of the small XML configuration files. Every call reads the whole file; a setter
// rewrites it; a key the file lacks reads as empty and is not created by a setter.
#include <string>

std::string GetClientSetting(const std::string& key);
void SetClientSetting(const std::string& value, const std::string& key);
void SetStartUpSetting(const std::string& value);
std::string GetResourceSetting(const std::string& key);
void SetResourceSetting(const std::string& value, const std::string& key);
std::string GetServerSetting(const std::string& key);
std::string GetSelectedLanguage();
// Stores the language and loads its texts into the instrument record.
void SetSelectedLanguage(const std::string& language);

// Start-up, in this order.
// The data folder (also stored in g_strUserFolder), or "Error" when there is no home for it.
std::string SetupUserDataFolder();
// For the existing data folder of g_strUserFolder.
void RefreshUserConfigFiles(const std::string& templateFolder);
void ReadLinkTimeouts();
void InitResourceDefaults();
void CreateUserFolders();
void CreateResourceTreeVardex(const std::string& root);
void CreateResourceTreeVardexII(const std::string& root);
void CreateResourceTreeVardexHD(const std::string& root);
void CreateResourceTree(const std::string& root);
