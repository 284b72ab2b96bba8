// The simulated instrument's plan folders: how their entries are listed, a fault switch for the
// listing, and two small plans for trying the program.
#include "support/DataloggerFileBuilder.h"
#include "support/InstrumentSimulator.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

constexpr char kCr = 0x0D;
constexpr size_t kNameWidth = 16;

bool IsPlanFolder(const std::string& code) {
    return code == "01" || code == "02" || code == "04" || code == "05";
}

std::string Hex8(size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

// A terrestrial plan of two channels and a satellite plan of one, as .CAN images.
std::string DemoTerrestrialPlan() {
    DlPlan plan;
    plan.kind = 7;
    plan.records = {{"CH21", 471250, 474000, {}}, {"CH22", 479250, 482000, {}}};
    return PlanBlockBytes(plan);
}

std::string DemoSatellitePlan() {
    DlPlan plan;
    plan.kind = 5;
    plan.records = {{"SAT1", 11250250, 11250250, {}}};
    return PlanBlockBytes(plan);
}

} // namespace

void InstrumentSimulator::SetPlanEntryType03(int entry) {
    std::lock_guard lock(m_mutex);
    m_planEntryType03 = entry;
}

// The two plans replace whatever the plan folders held.
void InstrumentSimulator::SeedDemoPlans() {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_files, [](const auto& file) { return IsPlanFolder(file.first.first); });
    m_files[{"02", "DEMOTER"}] = DemoTerrestrialPlan();
    m_files[{"05", "DEMOSAT"}] = DemoSatellitePlan();
}

// Three characters, the folder code as the type, the size as eight hexadecimal digits and the
// name: padded to sixteen characters except in the plan folders, whose names stand as they are.
std::string InstrumentSimulator::FolderEntryAnswer(const std::string& code, size_t index,
                                                   std::string name, size_t size) const {
    std::string type = code;
    if (IsPlanFolder(code)) {
        if (static_cast<int>(index) == m_planEntryType03)
            type = "03";
    } else {
        name.resize(std::max(name.size(), kNameWidth), ' ');
    }
    return "*FI" + type + Hex8(size) + name + kCr;
}
