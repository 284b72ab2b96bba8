#pragma once
// A fresh data folder and program folder per test, with the process-wide folders pointed at them
// and XML read failures thrown instead of ending the process; both are restored afterwards.
#include "core/EquipmentInfo.h"
#include "core/XmlTree.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class TestFolders {
public:
    // The folders live under the system's temporary folder, named after the prefix.
    explicit TestFolders(const std::string& prefix);
    ~TestFolders();
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::string m_savedUserFolder;
    std::string m_savedProgramFolder;
    XmlFatalHandler m_savedHandler;
};

void WriteText(const std::string& path, const std::string& text);
// The names of the program's temporary files and folders (TemporaryOwner) in a folder.
std::vector<std::string> TemporariesIn(const std::string& folder);
std::string ReadText(const std::string& path);
// The names of the regular files in a folder, sorted.
std::vector<std::string> RegularFileNames(const std::string& folder);

// A configuration file as shipped: declaration, document element, one key per line.
std::string ConfigText(const std::string& element,
                       const std::vector<std::pair<std::string, std::string>>& keys);

// Language texts "T0", "T1", ... so tests can tell which number a box or label used.
LanguageTable NumberedTexts(int count);

// The messages of the day log, in order, without their times (CR LF read as LF).
std::vector<std::string> LogEntries();
bool Logged(const std::string& entry);
bool LoggedStartingWith(const std::string& prefix);
std::string WholeLog();
