#pragma once
// One side of the installation certificate: a parsed datalogger file as the certificate window
// and writer read it. It shares the parser's store instead of copying it, so it is sized by the
// file and costs nothing to keep.
#include "reports/DataloggerStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NimboDataSet {
public:
    NimboDataSet() = default;
    explicit NimboDataSet(std::shared_ptr<const DataloggerStore> store);

    // Plan kind 0, no channels, no test points.
    void Clear();
    bool IsEmpty() const { return m_store == nullptr; }

    uint8_t PlanKind() const { return m_planKind; }
    int TestPointCount() const;
    int ChannelCount() const;
    int KindCount(int c) const;
    std::string Name(int c) const;
    std::string Standard(int c) const;
    bool IsAnalogue(int c) const;
    // kHz: the video frequency of an analogue channel, else the centre frequency.
    float Frequency(int c) const { return c >= 0 && c < ChannelCount() ? m_frequency[c] : 0; }
    uint8_t OffsetKind(int c) const;
    int KindCode(int c, int i) const;
    std::string KindName(int c, int i) const;
    std::string TestPointName(int t) const;
    // The value text as the store shows it; empty outside the file.
    std::string Value(int c, int i, int t) const;
    // The value as the certificate and its limits read it: a level in dBµV whatever the unit of
    // its test point, the other kinds as the store shows them.
    std::string ValueInLimitUnit(int c, int i, int t) const;
    // The first slot of the channel whose kind name equals the name without regard to case; -1.
    int FindSlot(int c, const std::string& kindName) const;
    const DataloggerStore* Store() const { return m_store.get(); }

private:
    std::shared_ptr<const DataloggerStore> m_store;
    uint8_t m_planKind = 0;
    std::vector<float> m_frequency;
};
