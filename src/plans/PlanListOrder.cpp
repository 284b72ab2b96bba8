#include "plans/PlanListOrder.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Only the rows between the two places shift; an erase and insert would shift the whole tail twice.
void MoveChannel(PlanRecord& plan, int from, int to) {
    const auto at = [&plan](int row) { return plan.m_channels.begin() + row; };
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else
        std::rotate(at(to), at(from), at(from + 1));
}

} // namespace

int64_t ChannelVideoKhz(const PlanChannel& channel) {
    return std::atoll(channel.video.c_str());
}

int FindRowForFrequency(const PlanRecord& plan, int64_t videoKhz) {
    const auto row = std::find_if(
        plan.m_channels.begin(), plan.m_channels.end(),
        [videoKhz](const PlanChannel& channel) { return ChannelVideoKhz(channel) >= videoKhz; });
    return static_cast<int>(row - plan.m_channels.begin());
}

int ResortEditedRow(PlanRecord& plan, int edited, int64_t videoKhz) {
    const int count = plan.ChannelCount();
    if (edited < 0 || edited >= count)
        return -1;
    for (int row = 0; row < count; ++row) {
        const int64_t at = ChannelVideoKhz(plan.m_channels[static_cast<size_t>(row)]);
        if (row == edited && at == videoKhz)
            return -1;
        const bool stops = (row != edited && at >= videoKhz) || at > videoKhz || row == count - 1;
        if (!stops)
            continue;
        if (row == edited)
            return edited;
        // Moving down it lands after a row at its frequency (or the last row below it), before a
        // row above it.
        const int target = row < edited ? row : (at > videoKhz ? row - 1 : row);
        MoveChannel(plan, edited, target);
        return target;
    }
    return -1;
}

// The frequencies are read once; a plan already in order (as this editor saves them) is only
// looked at.
void SortChannelsByFrequency(PlanRecord& plan) {
    std::vector<std::pair<int64_t, size_t>> keys;
    keys.reserve(plan.m_channels.size());
    for (size_t row = 0; row < plan.m_channels.size(); ++row)
        keys.emplace_back(ChannelVideoKhz(plan.m_channels[row]), row);
    const auto byFrequency = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::is_sorted(keys.begin(), keys.end(), byFrequency))
        return;
    std::stable_sort(keys.begin(), keys.end(), byFrequency);
    std::vector<PlanChannel> sorted;
    sorted.reserve(keys.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(plan.m_channels[key.second]));
    plan.m_channels = std::move(sorted);
}
