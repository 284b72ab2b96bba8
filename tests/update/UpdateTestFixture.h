#pragma once
// Fresh data, program and package folders per test, language texts "T<n>", a scaled-down link
// timing table, a progress recorder on the manual-update page and, on request, a simulated
// instrument whose port is open. The day log is read back as entries.
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/UpdateProgress.h"
#include "core/XmlTree.h"
#include "link/EquipmentCommands.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "support/InstrumentSimulator.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

class UpdateTestFixture : public ::testing::Test {
protected:
    static constexpr int kTimingDivisor = 20;

    void SetUp() override {
        static int testNumber = 0;
        m_root =
            std::filesystem::temp_directory_path() /
            ("velmora3-update-" + std::to_string(::getpid()) + "-" + std::to_string(++testNumber));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "data" / "GetResource");
        std::filesystem::create_directories(m_root / "program");
        std::filesystem::create_directories(m_root / "package");
        g_strUserFolder = (m_root / "data").string();
        g_strProgramFolder = (m_root / "program").string();
        m_package = (m_root / "package").string() + "/";
        SetXmlFatalHandler(
            [](const XmlParseFailure& failure) { throw std::runtime_error(failure.message); });
        SetLinkTiming(LinkTiming::Scaled(kTimingDivisor));
        LanguageTable texts;
        for (int number = 0; number < 700; ++number)
            texts.Append("T" + std::to_string(number));
        g_pEquipmentInfo->SetTexts(texts);
        g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
        g_strActionWord.Set("ManualUpdate");
        g_bTransferRunning = true;
        g_nUpdateProgress = 0;
        g_nUpdateStatus = 9;
    }

    void TearDown() override {
        g_SerialPort.Close();
        m_simulator.reset();
        g_bTransferRunning = false;
        g_strActionWord.Set("");
        g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
        SetLinkTiming(LinkTiming{});
        SetXmlFatalHandler({});
        std::filesystem::remove_all(m_root);
    }

    // Starts a simulated instrument, enters it in the instrument record and opens the port.
    InstrumentSimulator& StartInstrument(SimProfile profile = VardexIIProfile()) {
        m_simulator = std::make_unique<InstrumentSimulator>(profile);
        EXPECT_TRUE(m_simulator->IsRunning());
        EquipmentIdentity identity;
        identity.name = profile.name;
        identity.port = m_simulator->SlavePath();
        identity.baudRate = profile.baud;
        identity.commandType = profile.commandType;
        identity.familyId = profile.familyId;
        identity.modelId = 0x1A;
        g_pEquipmentInfo->SetIdentity(identity);
        CEquipmentCommands().OpenPort(identity.port);
        return *m_simulator;
    }

    void SetModel(const std::string& name, int modelId) {
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.name = name;
            identity.modelId = modelId;
        });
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

    void WritePackageFile(const std::string& name, const std::string& text) const {
        WriteText(m_package + name, text);
    }

    // The messages of the day log, in order, without their times.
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

    static bool LoggedStartingWith(const std::string& prefix) {
        const std::vector<std::string> entries = LogEntries();
        return std::any_of(entries.begin(), entries.end(),
                           [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
    }

    std::filesystem::path m_root;
    std::string m_package;
    std::unique_ptr<InstrumentSimulator> m_simulator;
    RecordingProgress m_progress;
    ScriptedPrompts m_prompts;
};
