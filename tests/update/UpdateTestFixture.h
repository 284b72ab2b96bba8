#pragma once
// Fresh data, program and package folders per test (the shipped Equipment.xml in the program
// folder), language texts "T<n>", a scaled-down link
// timing table, a progress recorder on the manual-update page and, on request, a simulated
// instrument whose port is open. The day log is read back as entries. The state of the process is
// put back after each test.
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/UpdateProgress.h"
#include "core/XmlTree.h"
#include "link/EquipmentCommands.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "support/InstrumentSimulator.h"
#include "support/ProcessState.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedPrompts.h"
#include "support/SimulatorTiming.h"
#include "support/TestFolders.h"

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
        std::filesystem::create_directories(m_root / "data" / "GetResource");
        std::filesystem::create_directories(m_root / "package");
        m_package = (m_root / "package").string() + "/";
        // Firmware is sent only after the name check, which reads the program's entries.
        std::filesystem::copy_file(std::string(VELMORA3_SOURCE_DIR) + "/data/program/Equipment.xml",
                                   g_strProgramFolder + "/Equipment.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        SetLinkTiming(TimingForSimulator(kTimingDivisor));
        g_pEquipmentInfo->SetTexts(NumberedTexts(700));
        g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
        g_strActionWord.Set("ManualUpdate");
        g_bTransferRunning = true;
        g_nUpdateProgress = 0;
        g_nUpdateStatus = 9;
    }

    // The port closes before its instrument goes away.
    void TearDown() override {
        g_SerialPort.Close();
        m_simulator.reset();
    }

    // Starts a simulated instrument, enters it in the instrument record and opens the port.
    InstrumentSimulator& StartInstrument(SimProfile profile = VardexIIProfile()) {
        m_simulator = std::make_unique<InstrumentSimulator>(profile);
        EXPECT_TRUE(m_simulator->IsRunning());
        // Idle XONs come well within the scaled XON time-out, also on a busy machine.
        m_simulator->SetXonIntervalMs(10);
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

    void WritePackageFile(const std::string& name, const std::string& text) const {
        WriteText(m_package + name, text);
    }

    // First, so that it is put back after everything else of the fixture has gone.
    const ProcessStateGuard m_processState;
    TestFolders m_folders{"update"};
    const std::filesystem::path m_root = m_folders.Root();
    std::string m_package;
    std::unique_ptr<InstrumentSimulator> m_simulator;
    RecordingProgress m_progress;
    ScriptedPrompts m_prompts;
};
