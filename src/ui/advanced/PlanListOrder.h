#pragma once
// The order of the channel list and the frequencies of an edited channel. Channels are kept by
// their video frequency; the list compares it in MHz at single precision, as it always has, while
// the stored texts come from exact decimals ("471.30" MHz is 471300 kHz).
#include "plans/PlanRecord.h"

#include <cstdint>
#include <optional>
#include <string>

// The channel's video frequency in MHz (the kHz text / 1000).
float ChannelFrequencyMhz(const PlanChannel& channel);

// The first row at or above the frequency; the row after the last when all lie below.
int FindRowForFrequency(const PlanRecord& plan, float mhz);
// Moves the edited channel to where its new frequency belongs, before its texts are replaced.
// The row it now stands at, or -1 (nothing moved) when its own frequency is met first.
int ResortEditedRow(PlanRecord& plan, int edited, float mhz);
// Moves the channel at `row` before the first row at or above its frequency (before its equals);
// its new row. When none above is at or above, the channel moves down to just before the first
// such row below it, or to the end. A caller that knows the rows above are in order lets them be
// searched by halving, which finds the same row.
int InsertRowSorted(PlanRecord& plan, int row, bool rowsAboveInOrder = false);

// A channel's frequencies after an edit of the frequency edit.
struct ChannelEdit {
    int64_t videoKhz = 0;
    std::string centre;   // MHz, two decimals
    float resortMhz = 0;  // where the channel goes
    std::string editText; // written back into the frequency edit; empty when accepted
};
// The frequency typed for a band ("TER": 5..1000 MHz, else 650; "SAT": 950..15001 MHz, else
// 12100). On "TER" the spacing gives the centre offset (spacing / 2 - 1.25 MHz) and `centreTyped`
// says the text is the centre, not the video frequency. Nothing for another band.
std::optional<ChannelEdit> EditChannelFrequency(const std::string& band,
                                                const std::string& frequencyText,
                                                const std::string& spacingText, bool centreTyped);
// "name(video MHz with two decimals)".
std::string ChannelLabel(const std::string& name, int64_t videoKhz);
// kHz as MHz with two decimals ("497250" → "497.25").
std::string MhzText(int64_t khz);
// The spacing of a channel from its centre and video texts, shown as one decimal and a 0.
std::string ChannelSpacingText(const PlanChannel& channel);

// The plan name of a loaded file: the file name less its last four characters; a trailing
// "(MOD)" or "(PROT)" tag is taken off with a "(TER)"/"(SAT)" prefix, and names the protection.
struct ListedPlanName {
    std::string name;
    std::string protection; // "MOD", "PROT" or empty when the name carried no tag
};
ListedPlanName PlanNameFromFile(const std::string& path);
