/*
 * Gives access to the four header texts of a plan by setting, and empties a record by assigning a
 * fresh one.
 */
#include "plans/PlanRecord.h"

std::string& PlanRecord::Header(HeaderSetting setting) {
    switch (setting) {
    case HeaderSetting::Type:
        return m_strHeaderType;
    case HeaderSetting::System:
        return m_strHeaderSystem;
    case HeaderSetting::Bandwidth:
        return m_strHeaderBandwidth;
    case HeaderSetting::Lnb:
        break;
    }
    return m_strHeaderLnb;
}

const std::string& PlanRecord::Header(HeaderSetting setting) const {
    // The cast is sound because the other overload only picks a member and changes nothing.
    return const_cast<PlanRecord*>(this)->Header(setting);
}

void PlanRecord::Clear() {
    *this = PlanRecord{};
}
