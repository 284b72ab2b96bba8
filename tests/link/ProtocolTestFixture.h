#pragma once
// A fresh data and program folder per test, language texts "T<n>", a scaled-down link timing
// table, an empty instrument record and a closed port; the day log read back as entries.
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/XmlTree.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

class ProtocolTestFixture : public ::testing::Test {
protected:
    // Every duration of the link a tenth of the real one.
    static constexpr int kTimingDivisor = 10;

    void SetUp() override {
        static int testNumber = 0;
        m_root =
            std::filesystem::temp_directory_path() /
            ("velmora3-link-" + std::to_string(::getpid()) + "-" + std::to_string(++testNumber));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "data" / "GetResource");
        std::filesystem::create_directories(m_root / "program");
        m_savedUserFolder = g_strUserFolder;
        m_savedProgramFolder = g_strProgramFolder;
        g_strUserFolder = (m_root / "data").string();
        g_strProgramFolder = (m_root / "program").string();
        SetXmlFatalHandler(
            [](const XmlParseFailure& failure) { throw std::runtime_error(failure.message); });
        SetLinkTiming(LinkTiming::Scaled(kTimingDivisor));
        LanguageTable texts;
        for (int number = 0; number < 700; ++number) {
            texts.Append("T" + std::to_string(number));
        }
        g_pEquipmentInfo->SetTexts(texts);
        g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
        WriteClientXml({});
    }

    void TearDown() override {
        g_SerialPort.Close();
        g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
        SetLinkTiming(LinkTiming{});
        SetXmlFatalHandler({});
        g_strUserFolder = m_savedUserFolder;
        g_strProgramFolder = m_savedProgramFolder;
        std::filesystem::remove_all(m_root);
    }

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

    static void WriteClientXml(const std::vector<std::pair<std::string, std::string>>& keys) {
        std::string text = "<?xml version=\"1.0\"?>\n<Client>\n";
        for (const auto& [key, value] : keys) {
            text += "\t<" + key + ">" + value + "</" + key + ">\n";
        }
        WriteText(g_strUserFolder + "/Client.xml", text + "</Client>\n");
    }

    static void SetCommandType(int commandType) {
        g_pEquipmentInfo->ModifyIdentity(
            [&](EquipmentIdentity& identity) { identity.commandType = commandType; });
    }

    // The messages of the day log, in order, without their times (CR LF read as LF).
    static std::vector<std::string> LogEntries() {
        std::string log = ReadText(g_strUserFolder + "/Log/Day.log");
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

    static bool Logged(const std::string& entry) {
        const std::vector<std::string> entries = LogEntries();
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }

    static std::string WholeLog() { return ReadText(g_strUserFolder + "/Log/Day.log"); }

    std::filesystem::path m_root;

private:
    std::string m_savedUserFolder;
    std::string m_savedProgramFolder;
};
