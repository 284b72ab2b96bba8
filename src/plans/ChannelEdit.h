#pragma once
// The in-place edits of a channel: its frequencies from the frequency and spacing edits, its
// list label, and the label taken apart again. Frequencies are exact decimals; the stored video
// frequency is in kHz, the centre in MHz with two decimals.
#include "plans/PlanRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A channel's frequencies after an edit of the frequency edit.
struct ChannelEdit {
    int64_t videoKhz = 0;
    std::string centre;   // MHz, two decimals
    std::string editText; // written back into the frequency edit; empty when accepted
};
// The frequency typed for a band ("TER": 5..1000 MHz, else 650; "SAT": 950..15001 MHz, else
// 12100). On "TER" the spacing gives the centre offset (spacing / 2 - 1.25 MHz) and `centreTyped`
// says the text is the centre, not the video frequency. Nothing for another band.
std::optional<ChannelEdit> EditChannelFrequency(const std::string& band,
                                                const std::string& frequencyText,
                                                const std::string& spacingText, bool centreTyped);

// What a new spacing does: outside 2..10 MHz it becomes 8 (and the spacing edit shows "8.00");
// the centre stays and the video frequency follows. The frequency edit then shows the video
// frequency, or the centre when `centreShown`. Nothing when the spacing is the channel's own.
struct SpacingEdit {
    std::optional<std::string> spacingText;
    std::string frequencyText;
};
std::optional<SpacingEdit> EditChannelSpacing(const PlanChannel& channel,
                                              const std::string& spacingText, bool centreShown);

// "name(video MHz with two decimals)".
std::string ChannelLabel(const std::string& name, int64_t videoKhz);
// The name and the frequency text of a label: the name ends at the last "(", as the .CAN writer
// reads it; the frequency runs from there to the next ")". A label without "(" has no name.
struct ChannelLabelParts {
    std::string name;
    std::string frequency;
};
ChannelLabelParts SplitChannelLabel(std::string_view label);
// kHz as MHz with two decimals ("497250" → "497.25").
std::string MhzText(int64_t khz);
// The spacing of a channel from its centre and video texts, shown as one decimal and a 0.
std::string ChannelSpacingText(const PlanChannel& channel);
