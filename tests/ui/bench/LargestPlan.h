#pragma once
// A terrestrial plan with every plan default and every channel setting given, the largest
// records a plan can have, its channels at the given video frequencies (kHz) in that order.
#include "plans/PlanRecord.h"

#include <cstdint>
#include <vector>

PlanRecord LargestPlanRecord(const std::vector<int64_t>& videoKhz);
// `channels` frequencies 10 kHz apart from 45 MHz, rising.
std::vector<int64_t> RisingKhz(int channels);
