/*
 * Places channels in a plan by video frequency and works out the values an edited channel gets
 * from the typed texts. Places are compared as single-precision MHz read from the stored kHz text,
 * while edits are calculated in whole kHz. ResortEditedRow and InsertRowSorted find the target row
 * and leave the shifting to MoveChannel, which keeps the other channels in their relative order.
 */
#include "ui/advanced/PlanListOrder.h"

#include "core/ExactDecimal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Text without a leading number counts as 0, which lies below both accepted ranges in
// EditChannelFrequency and so leads to the band's default.
int64_t KhzOf(const std::string& mhzText) {
    const std::optional<ExactDecimal> value = ExactDecimal::ReadLeading(mhzText);
    return value ? value->ScaledTruncated(3) : 0;
}

// Only the rows between the two places shift; an erase and insert would shift the whole tail twice.
void MoveChannel(PlanRecord& plan, int from, int to) {
    const auto at = [&plan](int row) { return plan.m_channels.begin() + row; };
    // Moving from 1 to 3 turns rows A B C into B C A; from 3 to 1 they become C A B. With equal
    // places nothing moves.
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else
        std::rotate(at(to), at(from), at(from + 1));
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

float ChannelFrequencyMhz(const PlanChannel& channel) {
    // Text that is no number reads as 0, so such a channel sorts before those with a positive
    // frequency.
    return static_cast<float>(std::atof(channel.video.c_str())) / 1000.0f;
}

int FindRowForFrequency(const PlanRecord& plan, float mhz) {
    for (int row = 0; row < plan.ChannelCount(); ++row)
        if (ChannelFrequencyMhz(plan.m_channels[static_cast<size_t>(row)]) >= mhz)
            return row;
    return plan.ChannelCount();
}

int ResortEditedRow(PlanRecord& plan, int edited, float mhz) {
    const int count = plan.ChannelCount();
    if (edited < 0 || edited >= count)
        return -1;
    for (int row = 0; row < count; ++row) {
        const float at = ChannelFrequencyMhz(plan.m_channels[static_cast<size_t>(row)]);
        if (row == edited && at == mhz)
            return -1;
        // The edited row still carries its old frequency here. With 100, 200 and 300 MHz and row 0
        // edited to 250, the walk stops at row 2 and the channel moves to row 1, between 200 and
        // 300.
        const bool stops = (row != edited && at >= mhz) || at > mhz || row == count - 1;
        if (!stops)
            continue;
        // No earlier row stopped the walk, so the channel already stands where it belongs.
        if (row == edited)
            return edited;
        // Moving down it lands after a row at its frequency (or the last row below it), before a
        // row above it.
        const int target = row < edited ? row : (at > mhz ? row - 1 : row);
        MoveChannel(plan, edited, target);
        return target;
    }
    return -1;
}

int InsertRowSorted(PlanRecord& plan, int row, bool rowsAboveInOrder) {
    // The row must exist; it is not checked here.
    const auto& channels = plan.m_channels;
    const float own = ChannelFrequencyMhz(channels[static_cast<size_t>(row)]);
    const auto below = [own](const PlanChannel& channel) {
        return ChannelFrequencyMhz(channel) < own;
    };
    const auto rowAt = channels.begin() + row;
    const auto firstAtOrAbove = rowsAboveInOrder
                                    ? std::partition_point(channels.begin(), rowAt, below)
                                    : std::find_if_not(channels.begin(), rowAt, below);
    int target = static_cast<int>(firstAtOrAbove - channels.begin());
    // None above: it goes down past the rows below it, to just before the first at or above. That
    // walk is no longer than the move it makes.
    if (target == row)
        target = static_cast<int>(std::find_if_not(rowAt + 1, channels.end(), below) -
                                  channels.begin()) -
                 1;
    // For 300, 100, 200, 400 and row 0, the search downwards stops at row 3, and one less gives 2
    // because the channel's own place closes up: 100, 200, 300, 400.
    if (target != row)
        MoveChannel(plan, row, target);
    return target;
}

std::string MhzText(int64_t khz) {
    char text[40];
    // The sign is printed apart because -500 / 1000 is 0 and would lose it: -500 gives "-0.50".
    // The last kHz digit is cut, not rounded.
    std::snprintf(text, sizeof text, "%s%lld.%02lld", khz < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(khz) / 1000),
                  static_cast<long long>(std::llabs(khz) % 1000 / 10));
    return text;
}

std::string ChannelLabel(const std::string& name, int64_t videoKhz) {
    return name + "(" + MhzText(videoKhz) + ")";
}

std::optional<ChannelEdit> EditChannelFrequency(const std::string& band,
                                                const std::string& frequencyText,
                                                const std::string& spacingText, bool centreTyped) {
    const int64_t typed = KhzOf(frequencyText);
    ChannelEdit edit;
    if (band == "TER") {
        // A spacing of 8 MHz gives 8000 / 2 - 1250 = 2750 kHz, so a typed centre of 652.75 means a
        // video frequency of 650.00.
        const int64_t offset = KhzOf(spacingText) / 2 - 1250;
        const bool accepted = typed >= 5000 && typed <= 1000000;
        if (!accepted) {
            edit.videoKhz = 650000;
            edit.centre = "652.75";
            edit.editText = "650.00";
        } else {
            edit.videoKhz = centreTyped ? typed - offset : typed;
            edit.centre = MhzText(centreTyped ? typed : typed + offset);
        }
        edit.resortMhz = static_cast<float>(edit.videoKhz) / 1000.0f;
        return edit;
    }
    if (band == "SAT") {
        const bool accepted = typed >= 950000 && typed <= 15001000;
        edit.videoKhz = accepted ? typed : 12100000;
        // The spacing text is not used in this band; the centre lies a fixed 2.75 MHz above the
        // video frequency.
        edit.centre = MhzText(edit.videoKhz + 2750);
        edit.resortMhz = static_cast<float>(edit.videoKhz) / 1000.0f;
        if (!accepted)
            edit.editText = "12100.00";
        return edit;
    }
    return std::nullopt;
}

std::string ChannelSpacingText(const PlanChannel& channel) {
    const float centre = static_cast<float>(std::atof(channel.centre.c_str()));
    // Turns the offset formula of EditChannelFrequency round: centre 652.75 and video 650 give
    // (2.75 + 1.25) * 2 = 8, shown as "8.00".
    const float spacing = (centre - ChannelFrequencyMhz(channel) + 1.25f) * 2.0f;
    char text[40];
    std::snprintf(text, sizeof text, "%.1f0", static_cast<double>(spacing));
    return text;
}

ListedPlanName PlanNameFromFile(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // A shorter name becomes empty; without the test the unsigned subtraction would wrap to a huge
    // size.
    name.resize(name.size() > 4 ? name.size() - 4 : 0);
    ListedPlanName listed;
    // "(TER)Home(MOD).CAN" gives "Home" and "MOD", while "(TER)Home.CAN" keeps its prefix because
    // it has no tag. One tag at most is taken off.
    for (const auto& [tag, protection] : {std::pair{"(MOD)", "MOD"}, std::pair{"(PROT)", "PROT"}}) {
        if (!EndsWith(name, tag))
            continue;
        listed.protection = protection;
        name.resize(name.size() - std::string(tag).size());
        if (name.rfind("(TER)", 0) == 0 || name.rfind("(SAT)", 0) == 0)
            name.erase(0, 5);
        break;
    }
    listed.name = name;
    return listed;
}
