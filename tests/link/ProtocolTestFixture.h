#pragma once
// A fresh data and program folder per test, language texts "T<n>", a scaled-down link timing
// table, an empty instrument record and a closed port; the day log read back as entries. The
// state of the process is put back after each test.
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "support/ProcessState.h"
#include "support/SimulatorTiming.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class ProtocolTestFixture : public ::testing::Test {
protected:
    // Every duration of the link a tenth of the real one, the waits for the simulator's handshake
    // bytes excepted.
    static constexpr int kTimingDivisor = 10;

    void SetUp() override {
        std::filesystem::create_directories(m_root / "data" / "GetResource");
        SetLinkTiming(TimingForSimulator(kTimingDivisor));
        g_pEquipmentInfo->SetTexts(NumberedTexts(700));
        g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
        WriteClientXml({});
    }

    static void WriteClientXml(const std::vector<std::pair<std::string, std::string>>& keys) {
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", keys));
    }

    static void SetCommandType(int commandType) {
        g_pEquipmentInfo->ModifyIdentity(
            [&](EquipmentIdentity& identity) { identity.commandType = commandType; });
    }

    // First, so that it is put back after everything else of the fixture has gone.
    const ProcessStateGuard m_processState;
    TestFolders m_folders{"link"};
    const std::filesystem::path m_root = m_folders.Root();
};
