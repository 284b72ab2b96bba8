#pragma once
// A fresh data folder and program folder per test, with the process-wide folders pointed at them
// and XML read failures thrown instead of ending the process.
#include "core/Folders.h"
#include "core/XmlTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

class DataFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static int testNumber = 0;
        m_root = std::filesystem::temp_directory_path() /
                 ("velmora3-settings-" + std::to_string(::getpid()) + "-" +
                  std::to_string(++testNumber));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "data");
        std::filesystem::create_directories(m_root / "program");
        m_savedUser = g_strUserFolder;
        m_savedProgram = g_strProgramFolder;
        g_strUserFolder = (m_root / "data").string();
        g_strProgramFolder = (m_root / "program").string();
        m_savedHandler = SetXmlFatalHandler(
            [](const XmlParseFailure& failure) { throw std::runtime_error(failure.message); });
    }
    void TearDown() override {
        SetXmlFatalHandler(m_savedHandler);
        g_strUserFolder = m_savedUser;
        g_strProgramFolder = m_savedProgram;
        std::filesystem::remove_all(m_root);
    }

    std::string Data(const std::string& name) const { return g_strUserFolder + "/" + name; }
    std::string Program(const std::string& name) const { return g_strProgramFolder + "/" + name; }

    static void WriteText(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // A configuration file as shipped: declaration, document element, one key per line.
    static std::string ConfigText(const std::string& element,
                                  const std::vector<std::pair<std::string, std::string>>& keys) {
        std::string text = "<?xml version=\"1.0\"?>\n<" + element + ">\n";
        for (const auto& [key, value] : keys) {
            text += "\t<" + key + ">" + value + "</" + key + ">\n";
        }
        return text + "</" + element + ">\n";
    }

    std::filesystem::path m_root;

private:
    std::string m_savedUser;
    std::string m_savedProgram;
    XmlFatalHandler m_savedHandler;
};
