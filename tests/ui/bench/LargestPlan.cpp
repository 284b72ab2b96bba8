/*
 * Builds plan records and frequency lists for the plan benches: RisingKhz makes a list, and
 * LargestPlanRecord turns such a list into a record with one channel per entry. The settings are
 * written once into a model channel that is copied for the whole list, so afterwards just the
 * video, centre and label texts differ between channels.
 */
#include "LargestPlan.h"

#include "plans/ChannelEdit.h"

#include <string>
#include <utility>

PlanRecord LargestPlanRecord(const std::vector<int64_t>& videoKhz) {
    PlanRecord record;
    record.m_strBand = "TER";
    record.m_strProtection = "MOD";
    record.m_strHeaderType = "DVB-T/H";
    record.m_strHeaderSystem = "NTSC M";
    record.m_strHeaderBandwidth = "8";
    record.m_strHeaderLnb = "13V LNB";
    PlanChannel model;
    const std::pair<ChannelSetting, const char*> settings[] = {
        {ChannelSetting::Type, "DVB-T/H"},
        {ChannelSetting::System, "NTSC M"},
        {ChannelSetting::Offset, "0"},
        {ChannelSetting::Bandwidth, "8"},
        {ChannelSetting::Lnb, "13V LNB"},
        {ChannelSetting::SymbolRate, "6900"},
        {ChannelSetting::SpectralInversion, "SP.INV.OFF"},
        {ChannelSetting::CodeRate, "2/3 CODE RATE"},
        {ChannelSetting::Constellation, "64 QAM CONSTEL"},
        {ChannelSetting::Carriers, "8K CARRIERS"},
        {ChannelSetting::Guard, "1/4 GUARD"},
    };
    for (const auto& [setting, word] : settings)
        model.Setting(setting) = word;
    record.m_channels.assign(videoKhz.size(), model);
    for (size_t i = 0; i < videoKhz.size(); ++i) {
        PlanChannel& channel = record.m_channels[i];
        channel.video = std::to_string(videoKhz[i]);
        // The centre lies 2750 kHz above the video frequency: 45000 kHz gives 47750 kHz.
        channel.centre = MhzText(videoKhz[i] + 2750);
        channel.label = ChannelLabel("C" + std::to_string(i), videoKhz[i]);
    }
    return record;
}

std::vector<int64_t> RisingKhz(int channels) {
    // The count must not be negative, or the cast would turn it into a huge length.
    std::vector<int64_t> khz(static_cast<size_t>(channels));
    for (size_t i = 0; i < khz.size(); ++i)
        khz[i] = 45000 + 10 * static_cast<int64_t>(i);
    return khz;
}
