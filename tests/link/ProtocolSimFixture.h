#pragma once
// A simulated instrument on a pseudo-terminal, with the instrument record pointing at it.
#include "ProtocolTestFixture.h"

#include "core/AppFlags.h"
#include "link/LinkSession.h"
#include "support/EventBound.h"
#include "support/InstrumentSimulator.h"
#include "support/SimulatorTiming.h"

#include <functional>
#include <memory>

// SendQueryWithAnswer writes before it reads its XON: the instrument's XON must be waiting.
inline void AwaitReadyXon() {
    g_SerialPort.WaitForEvent(kEventBoundMs);
}

class ProtocolSimFixture : public ProtocolTestFixture {
protected:
    // Starts a fresh simulator (closing the port first), points the record at it and names its
    // port to the link, as a job does before it speaks to the instrument. `prepare` sets the
    // simulator up before the port opens: an instrument made silent only afterwards may already
    // have sent its idle XON.
    InstrumentSimulator&
    StartSimulator(SimProfile profile = VardexIIProfile(),
                   const std::function<void(InstrumentSimulator&)>& prepare = {}) {
        g_SerialPort.Close();
        m_sim.reset();
        m_sim = std::make_unique<InstrumentSimulator>(std::move(profile));
        EXPECT_TRUE(m_sim->IsRunning());
        m_sim->SetXonIntervalMs(10);
        if (prepare)
            prepare(*m_sim);
        const SimProfile running = m_sim->Profile();
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = m_sim->SlavePath();
            identity.baudRate = running.baud;
            identity.commandType = running.commandType;
        });
        LinkSession::Instance().OpenAtRecord();
        return *m_sim;
    }

    void TearDown() override {
        g_SerialPort.Close();
        m_sim.reset();
        ProtocolTestFixture::TearDown();
    }

    std::unique_ptr<InstrumentSimulator> m_sim;
};

// A transfer under way (g_bTransferRunning set; the state guard lowers it again) on a link timing
// a thirtieth of the real one, the simulator's handshake waits excepted.
class TransferSimFixture : public ProtocolSimFixture {
protected:
    void SetUp() override {
        ProtocolSimFixture::SetUp();
        SetLinkTiming(TimingForSimulator(30));
        g_bTransferRunning = true;
    }
};
