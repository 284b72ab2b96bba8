/*
 * Gives plan tests a running simulated instrument on an open serial port. SetUp prepares settings,
 * timing and folders; a test then calls StartInstrument, adds files or faults, and runs the plan
 * code.
 */
#pragma once
// The plan logic against the simulated instrument on a pseudo-terminal, with a fast link timing.
#include "PlanTestFixture.h"

#include "core/Settings.h"
#include "link/EquipmentCommands.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "support/InstrumentSimulator.h"
#include "support/SimulatorIdentity.h"
#include "support/SimulatorTiming.h"

#include <memory>

class PlanSimFixture : public PlanTestFixture {
protected:
    void SetUp() override {
        PlanTestFixture::SetUp();
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {}));
        SetLinkTiming(TimingForSimulator(30));
        std::filesystem::create_directories(g_strUserFolder + "/BrantixFile/TEMP");
    }

    void TearDown() override {
        // Closing comes first, while the simulator at the other end still exists.
        g_SerialPort.Close();
        m_sim.reset();
        PlanTestFixture::TearDown();
    }

    InstrumentSimulator& StartInstrument(SimProfile profile = VardexIIProfile()) {
        // A repeated call replaces the simulator and opens the port on the new one's path.
        m_sim = std::make_unique<InstrumentSimulator>(profile);
        EXPECT_TRUE(m_sim->IsRunning());
        m_sim->SetXonIntervalMs(10);
        g_pEquipmentInfo->SetIdentity(SimulatorIdentity(*m_sim));
        CEquipmentCommands().OpenPort(m_sim->SlavePath());
        return *m_sim;
    }

    std::unique_ptr<InstrumentSimulator> m_sim;
};
