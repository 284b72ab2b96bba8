#pragma once
// One channel plan as the editor shows it: every value is the display text of its vocabulary
// (PlanVocabulary.h); an empty text means "not set".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The eleven settings of a channel, in the order of their columns.
enum class ChannelSetting {
    Type,
    System,
    Offset,
    Bandwidth,
    Lnb,
    SymbolRate,
    SpectralInversion,
    CodeRate,
    Constellation,
    Carriers,
    Guard,
};
inline constexpr size_t kChannelSettingCount = 11;

// The four plan defaults of the header.
enum class HeaderSetting { Type, System, Bandwidth, Lnb };

// One channel: the columns of a plan row, kept together so that they stay in step.
struct PlanChannel {
    std::string video;  // kHz, decimal integer: "497250"
    std::string centre; // MHz with two decimals: "500.00"
    std::string label;  // name, "(", video MHz with two decimals, ")": "no-name(497.25)"
    std::array<std::string, kChannelSettingCount> settings;

    std::string& Setting(ChannelSetting setting) { return settings[static_cast<size_t>(setting)]; }
    const std::string& Setting(ChannelSetting setting) const {
        return settings[static_cast<size_t>(setting)];
    }
    bool operator==(const PlanChannel&) const = default;
};

struct PlanRecord {
    // The count of the header of the last .CAN file loaded; the channels themselves count.
    int32_t m_nChannelCount = 0;
    std::string m_strBand; // "TER", "SAT", or empty
    std::string m_strFilePath;
    std::vector<PlanChannel> m_channels;
    std::string m_strHeaderType;
    std::string m_strHeaderSystem;
    std::string m_strHeaderBandwidth;
    std::string m_strHeaderLnb;
    std::string m_strProtection; // "PROT", "MOD", or empty until the user picks one
    bool m_bModified = false;

    int ChannelCount() const { return static_cast<int>(m_channels.size()); }
    std::string& Header(HeaderSetting setting);
    const std::string& Header(HeaderSetting setting) const;
    // Back to a record that holds nothing: channels, header texts, band, path, count, protection
    // and modified mark.
    void Clear();
    bool operator==(const PlanRecord&) const = default;
};
