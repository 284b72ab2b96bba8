#pragma once
// The order of a plan's channels: by video frequency, lowest first, channels of one frequency in
// the order they came. The store keeps the channels in the order the list shows, so a saved plan
// has its channels in that order too.
#include "plans/PlanRecord.h"

#include <cstdint>

// The channel's video frequency in kHz (the leading number of its video text; 0 without one).
int64_t ChannelVideoKhz(const PlanChannel& channel);

// The row for a new channel: the first row at or above the frequency; the row after the last
// when all lie below.
int FindRowForFrequency(const PlanRecord& plan, int64_t videoKhz);
// Moves the edited channel to where its new frequency belongs, before its texts are replaced:
// up, before the first row at or above it; down, after a row of the same frequency or before
// the first row above it. The row it now stands at, or -1 (nothing moved) when its own frequency
// is met first.
int ResortEditedRow(PlanRecord& plan, int edited, int64_t videoKhz);
// Puts the channels in frequency order, keeping the order of channels of one frequency.
void SortChannelsByFrequency(PlanRecord& plan);
