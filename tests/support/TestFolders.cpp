/*
 * Gives a test its own folders by redirecting the global folder strings, and supplies helpers for
 * files, configuration text and the day log. The log helpers read through g_strUserFolder, so they
 * see the log of the fixture now in force. Each fixture saves the globals and the XML handler it
 * finds and puts them back, so nested fixtures must end in reverse order.
 */
#include "support/TestFolders.h"

#include "core/TemporaryNames.h"

#include "core/Folders.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

TestFolders::TestFolders(const std::string& prefix) {
    static int folderNumber = 0;
    // Process id and counter keep names apart between parallel processes and between fixtures of
    // one process: the second fixture "log" in process 812 gets "velmora3-log-812-2".
    m_root = std::filesystem::temp_directory_path() /
             ("velmora3-" + prefix + "-" + std::to_string(::getpid()) + "-" +
              std::to_string(++folderNumber));
    // Process ids are reused, so a folder left by an earlier run may bear this name.
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root / "data");
    std::filesystem::create_directories(m_root / "program");
    m_savedUserFolder = g_strUserFolder;
    m_savedProgramFolder = g_strProgramFolder;
    g_strUserFolder = (m_root / "data").string();
    g_strProgramFolder = (m_root / "program").string();
    m_savedHandler = SetXmlFatalHandler(
        [](const XmlParseFailure& failure) { throw std::runtime_error(failure.message); });
}

TestFolders::~TestFolders() {
    SetXmlFatalHandler(m_savedHandler);
    g_strUserFolder = m_savedUserFolder;
    g_strProgramFolder = m_savedProgramFolder;
    // Removal with an error code does not throw for file system errors; an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps line ends as given. The temporary stream closes at the end of the
    // statement, so the text is flushed before the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> TemporariesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    // With the error code a missing folder yields no entries; RegularFileNames throws in that
    // case.
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        if (TemporaryOwner(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> RegularFileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as empty text, so a log not yet written has no entries.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ConfigText(const std::string& element,
                       const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string text = "<?xml version=\"1.0\"?>\n<" + element + ">\n";
    // Keys and values go in unescaped, so they must already be valid XML text.
    for (const auto& [key, value] : keys)
        text += "\t<" + key + ">" + value + "</" + key + ">\n";
    return text + "</" + element + ">\n";
}

LanguageTable NumberedTexts(int count) {
    LanguageTable texts;
    for (int number = 0; number < count; ++number)
        texts.Append("T" + std::to_string(number));
    return texts;
}

// Takes the text up to each "<-->" and skips the rest of that line:
// "Start<-->10:00\nStop<-->10:01\n" gives "Start" and "Stop". A message may span lines, and text
// after the last mark is left out.
std::vector<std::string> LogEntries() {
    std::string log = WholeLog();
    std::erase(log, '\r');
    std::vector<std::string> entries;
    size_t start = 0;
    for (size_t mark = log.find("<-->"); mark != std::string::npos;
         mark = log.find("<-->", start)) {
        entries.push_back(log.substr(start, mark - start));
        const size_t end = log.find('\n', mark);
        start = end == std::string::npos ? log.size() : end + 1;
    }
    return entries;
}

bool Logged(const std::string& entry) {
    const std::vector<std::string> entries = LogEntries();
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

bool LoggedStartingWith(const std::string& prefix) {
    const std::vector<std::string> entries = LogEntries();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
}

std::string WholeLog() {
    return ReadText(g_strUserFolder + "/Log/Day.log");
}
