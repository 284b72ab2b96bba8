#pragma once
// A simulated instrument with the instrument record pointing at it, language texts "T<n>", a
// link timing a tenth of the real one and a fresh data folder; the process state is put back
// after each test.
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "link/JobExecution.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "measure/MonitorRun.h"
#include "support/InstrumentSimulator.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/SimulatorTiming.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

// The page as a run sees it: counts the unlocks and records the panels.
class RecordingMonitorView : public IMonitorView {
public:
    void EnablePage() override { ++m_unlocks; }
    bool OpenPanel(const PanelChoice& choice) override {
        std::lock_guard lock(m_mutex);
        m_panels.push_back(choice);
        return true;
    }
    int Unlocks() const { return m_unlocks; }
    std::vector<PanelChoice> Panels() const {
        std::lock_guard lock(m_mutex);
        return m_panels;
    }

private:
    std::atomic<int> m_unlocks{0};
    mutable std::mutex m_mutex;
    std::vector<PanelChoice> m_panels;
};

class MonitorSimFixture : public ::testing::Test {
protected:
    static constexpr int kTimingDivisor = 10;

    void SetUp() override {
        std::filesystem::create_directories(m_folders.Root() / "data");
        SetLinkTiming(TimingForSimulator(kTimingDivisor));
        g_pEquipmentInfo->SetTexts(NumberedTexts(700));
        g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {}));
    }

    void TearDown() override {
        g_SerialPort.Close();
        m_sim.reset();
    }

    // A fresh simulator, and a complete instrument record for it.
    InstrumentSimulator& StartInstrument(SimProfile profile = VardexIIProfile()) {
        g_SerialPort.Close();
        m_sim = std::make_unique<InstrumentSimulator>(std::move(profile));
        EXPECT_TRUE(m_sim->IsRunning());
        m_sim->SetXonIntervalMs(10);
        const SimProfile running = m_sim->Profile();
        EquipmentIdentity identity;
        identity.name = running.name;
        identity.version = running.version;
        identity.port = m_sim->SlavePath();
        identity.commandType = running.commandType;
        identity.modelId = 1;
        identity.familyId = running.familyId;
        identity.baudRate = running.baud;
        g_pEquipmentInfo->SetIdentity(identity);
        return *m_sim;
    }

    // Runs a Monitor run to its end on this thread.
    void RunMonitor(const std::string& frequency, MonitorMode mode = MonitorMode::AutoIdentify) {
        MonitorRunJob job(m_view, frequency, mode);
        ExecuteJob(job, {}, SilentProgress());
        m_failed = job.Failed();
    }

    const ProcessStateGuard m_processState;
    TestFolders m_folders{"measure"};
    ScriptedPrompts m_prompts;
    std::shared_ptr<RecordingMonitorView> m_view = std::make_shared<RecordingMonitorView>();
    std::unique_ptr<InstrumentSimulator> m_sim;
    bool m_failed = false;
};
