/*
 * Gives the certificate bounds-checked access to a shared datalogger store by channel, slot and
 * test point. Without a store the counts are 0, so index checks against them fail and the getters
 * return their empty values. Frequencies and the plan kind are taken once on construction, the
 * rest is read from the store on each call. Values can also be had with levels converted to the
 * unit of the limits.
 */
#include "reports/NimboDataSet.h"

#include "reports/NimboRules.h"

NimboDataSet::NimboDataSet(std::shared_ptr<const DataloggerStore> store)
    : m_store(std::move(store)) {
    // Tests the member, not the parameter, which has just been moved from.
    if (!m_store) {
        return;
    }
    m_planKind = m_store->planKind;
    for (const DataloggerChannel& channel : m_store->channels) {
        const bool analogue = IsAnalogStandard(channel.strStandard);
        // One entry per channel in store order, because Frequency() uses the channel number as
        // index.
        m_frequency.push_back(analogue ? channel.fFrequency1 : channel.fFrequency2);
    }
}

// Gives up this object's share of the store; other holders keep theirs.
void NimboDataSet::Clear() {
    *this = NimboDataSet();
}

int NimboDataSet::TestPointCount() const {
    return m_store ? static_cast<int>(m_store->TestPointCount()) : 0;
}

int NimboDataSet::ChannelCount() const {
    return m_store ? static_cast<int>(m_store->ChannelCount()) : 0;
}

int NimboDataSet::KindCount(int c) const {
    return c >= 0 && c < ChannelCount() ? m_store->KindCount(c) : 0;
}

std::string NimboDataSet::Name(int c) const {
    return c >= 0 && c < ChannelCount() ? m_store->channels[c].strName : std::string();
}

std::string NimboDataSet::Standard(int c) const {
    return c >= 0 && c < ChannelCount() ? m_store->channels[c].strStandard : std::string();
}

bool NimboDataSet::IsAnalogue(int c) const {
    return IsAnalogStandard(Standard(c));
}

uint8_t NimboDataSet::OffsetKind(int c) const {
    return c >= 0 && c < ChannelCount() ? m_store->channels[c].byOffsetKind : 0;
}

int NimboDataSet::KindCode(int c, int i) const {
    return c >= 0 && i >= 0 && c < ChannelCount() ? m_store->Slot(c, i) : MK_NONE;
}

std::string NimboDataSet::KindName(int c, int i) const {
    return c >= 0 && i >= 0 && c < ChannelCount() ? m_store->KindName(c, i) : std::string();
}

std::string NimboDataSet::TestPointName(int t) const {
    return t >= 0 && t < TestPointCount() ? m_store->testPoints[t] : std::string();
}

std::string NimboDataSet::Value(int c, int i, int t) const {
    if (c < 0 || i < 0 || t < 0 || c >= ChannelCount()) {
        return {};
    }
    return m_store->Value(c, i, t);
}

std::string NimboDataSet::ValueInLimitUnit(int c, int i, int t) const {
    const std::string value = Value(c, i, t);
    // The check on t guards the unitCodes index below. A channel outside the file gives MK_NONE,
    // which is no level kind, so its empty value is returned unconverted.
    if (t < 0 || t >= TestPointCount() || !IsLevelKind(KindCode(c, i))) {
        return value;
    }
    return LevelInDbuv(value, m_store->unitCodes[t]);
}

int NimboDataSet::FindSlot(int c, const std::string& kindName) const {
    // KindCount is 0 for a channel outside the file, so the loop is skipped and the answer is -1.
    for (int i = 0; i < KindCount(c); ++i) {
        if (SameTextIgnoringCase(KindName(c, i), kindName)) {
            return i;
        }
    }
    return -1;
}
