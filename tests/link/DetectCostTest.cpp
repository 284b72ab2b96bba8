// What detection costs with the real timing: wall time of the link and CPU time spent meanwhile.
#include "DetectRecordingView.h"
#include "ProtocolTestFixture.h"

#include "link/EquipmentDetector.h"
#include "support/InstrumentSimulator.h"
#include "support/OwnTime.h"
#include "support/ScriptedPrompts.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

namespace {

struct LinkCost {
    double wallMs = 0;
    double ownMs = 0; // the wall time less the calling thread's waits for a processor
    double cpuMs = 0; // of the calling thread, where the link runs (not the simulator's)
    double CpuShare() const { return wallMs > 0 ? cpuMs / wallMs : 0; }
};

double ThreadCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

LinkCost MeasureLinkCost(const std::function<void()>& work) {
    const double cpuBefore = ThreadCpuMs();
    const OwnTimer timer;
    work();
    LinkCost cost;
    cost.wallMs = timer.Wall().count();
    cost.ownMs = timer.Own().count();
    cost.cpuMs = ThreadCpuMs() - cpuBefore;
    return cost;
}

class DetectCostTest : public ProtocolTestFixture {
protected:
    void SetUp() override {
        ProtocolTestFixture::SetUp();
        std::filesystem::copy_file(std::string(VELMORA3_SOURCE_DIR) + "/data/program/Equipment.xml",
                                   g_strProgramFolder + "/Equipment.xml");
        SetLinkTiming(LinkTiming{});
    }
    void TearDown() override {
        g_SerialPort.Close();
        m_sims.clear();
        ::unsetenv("VELMORA3_PORTS");
        ProtocolTestFixture::TearDown();
    }

    void StartSimulators(size_t count, bool answering) {
        std::string ports;
        for (size_t i = 0; i < count; ++i) {
            m_sims.push_back(std::make_unique<InstrumentSimulator>(VardexIIProfile()));
            // A port where nothing is connected stays quiet: no idle XON either.
            m_sims.back()->SetNoXoff(!answering);
            m_sims.back()->SetNoXon(!answering);
            ports += (ports.empty() ? "" : ":") + m_sims.back()->SlavePath();
        }
        ::setenv("VELMORA3_PORTS", ports.c_str(), 1);
        WriteClientXml({{"ComPort", std::to_string(count)}});
    }

    DetectRecordingView m_view;
    ScriptedPrompts m_prompts;
    CEquipmentDetector m_detector{m_view};
    std::vector<std::unique_ptr<InstrumentSimulator>> m_sims;
};

TEST_F(DetectCostTest, AutoDetectionOfOneInstrument) {
    StartSimulators(1, true);
    m_view.SelectPortListEntry("Auto");
    bool detected = false;
    const LinkCost cost = MeasureLinkCost([&] { detected = m_detector.DetectEquipment(); });
    ASSERT_TRUE(detected);
    RecordProperty("wall_ms", static_cast<int>(cost.wallMs));
    RecordProperty("cpu_ms", static_cast<int>(cost.cpuMs));
    // The CPU figure is recorded only: besides waiting, detection reads XML files and writes the
    // log, which a sanitizer build makes several times dearer. Its steps take about 1.5 s; a wait
    // run out although its answer had come would add at least the XON time-out (3 s).
    EXPECT_LT(cost.ownMs, 3000) << "detection from Auto";
}

TEST_F(DetectCostTest, ScanOfSilentPortsCostsItsReadsAndNoMore) {
    StartSimulators(2, false);
    const LinkCost cost = MeasureLinkCost([&] { m_detector.ScanComPorts(); });
    // Every collected baud (one in the shipped file) of every free port: 21 reads of 150 ms.
    const LinkTiming timing = CurrentLinkTiming();
    const double allowedMs = 2.0 * 21 * (timing.shortReadPerByteMs + timing.shortReadConstantMs);
    RecordProperty("wall_ms", static_cast<int>(cost.wallMs));
    RecordProperty("cpu_ms", static_cast<int>(cost.cpuMs));
    EXPECT_GT(cost.wallMs, 0.9 * allowedMs);
    EXPECT_LT(cost.ownMs, 1.3 * allowedMs);
    EXPECT_LT(cost.CpuShare(), 0.05) << cost.cpuMs << " ms of CPU in " << cost.wallMs << " ms";
}

} // namespace
