// Runs a simulated instrument on a new pseudo-terminal until SIGINT or SIGTERM, so the desktop
// program can be tried without an instrument:  VELMORA3_PORTS=$(velmora3-sim VARDEX-II) ...
#include "support/InstrumentSimulator.h"
#include "support/StopSignals.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void PrintUsage() {
    std::fprintf(stderr, "usage: velmora3-sim <profile>\nprofiles:");
    for (const SimProfile& profile : AllSimProfiles())
        std::fprintf(stderr, " %s", profile.profileName.c_str());
    std::fprintf(stderr, " (or a family id: 10, 20, 60; or BOOT)\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        PrintUsage();
        return 2;
    }
    auto profile = FindSimProfile(argv[1]);
    if (!profile) {
        std::fprintf(stderr, "unknown profile: %s\n", argv[1]);
        PrintUsage();
        return 2;
    }
    const StopSignals stopSignals;

    InstrumentSimulator simulator(*profile);
    if (!simulator.IsRunning()) {
        std::fprintf(stderr, "velmora3-sim: no pseudo-terminal available\n");
        return 1;
    }
    simulator.SeedDemoFiles();
    simulator.SeedDemoPlans();
    // The Monitor bench: every identification ends at once and shows the next signal type.
    if (std::getenv("VELMORA3_SIM_MONITOR_STEP")) {
        simulator.SetStepSignalType(true);
        simulator.SetIdentificationPolls(0);
    }
    // A hostile instrument: what it sends is mangled, repeatably for the seed given.
    if (const char* seed = std::getenv("VELMORA3_SIM_CHAOS"))
        simulator.SetChaos(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
    std::printf("%s\n", simulator.SlavePath().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "%s (%s, %d baud) on %s; stop with Ctrl+C\n", profile->name.c_str(),
                 profile->profileName.c_str(), profile->baud, simulator.SlavePath().c_str());
    stopSignals.Wait();
    simulator.Stop();
    return 0;
}
