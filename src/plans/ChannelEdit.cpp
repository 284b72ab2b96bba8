/*
 * Works out what a channel's other fields become when its frequency or spacing is edited, and
 * builds and splits its label. The edits turn MHz text into whole kHz, calculate there and format
 * the result with two decimals. A number out of range is replaced by a default, and the edit then
 * also carries the text for the field that was typed in.
 */
#include "plans/ChannelEdit.h"

#include "core/ExactDecimal.h"
#include "plans/PlanListOrder.h"

#include <cstdio>
#include <cstdlib>

namespace {

int64_t KhzOf(const std::string& mhzText) {
    const std::optional<ExactDecimal> value = ExactDecimal::ReadLeading(mhzText);
    // Decimals past the kHz are cut off. Text without a leading number counts as 0, which lies
    // below every range checked here.
    return value ? value->ScaledTruncated(3) : 0;
}

// The centre lies above the video frequency by half the spacing less 1.25 MHz.
int64_t CentreOffsetKhz(int64_t spacingKhz) {
    // A spacing of 8000 gives 2750.
    return spacingKhz / 2 - 1250;
}

} // namespace

std::optional<ChannelEdit> EditChannelFrequency(const std::string& band,
                                                const std::string& frequencyText,
                                                const std::string& spacingText, bool centreTyped) {
    const int64_t typed = KhzOf(frequencyText);
    ChannelEdit edit;
    if (band == "TER") {
        const int64_t offset = CentreOffsetKhz(KhzOf(spacingText));
        if (typed < 5000 || typed > 1000000) {
            edit.videoKhz = 650000;
            edit.centre = "652.75";
            edit.editText = "650.00";
        } else {
            // A typed centre of 474.00 with spacing 8.00 gives the video frequency 471250.
            edit.videoKhz = centreTyped ? typed - offset : typed;
            edit.centre = MhzText(centreTyped ? typed : typed + offset);
        }
        return edit;
    }
    if (band == "SAT") {
        const bool accepted = typed >= 950000 && typed <= 15001000;
        edit.videoKhz = accepted ? typed : 12100000;
        edit.centre = MhzText(edit.videoKhz + 2750);
        if (!accepted)
            edit.editText = "12100.00";
        return edit;
    }
    return std::nullopt;
}

std::optional<SpacingEdit> EditChannelSpacing(const PlanChannel& channel,
                                              const std::string& spacingText, bool centreShown) {
    const int64_t centreKhz = KhzOf(channel.centre);
    int64_t spacingKhz = KhzOf(spacingText);
    // The reverse of CentreOffsetKhz gives the spacing the channel already has: centre 474000 and
    // video 471250 give (2750 + 1250) * 2 = 8000. The same spacing again changes nothing.
    if (spacingKhz == (centreKhz - ChannelVideoKhz(channel) + 1250) * 2)
        return std::nullopt;
    SpacingEdit edit;
    if (spacingKhz < 2000 || spacingKhz > 10000) {
        spacingKhz = 8000;
        edit.spacingText = "8.00";
    }
    // The centre stays and the video frequency moves: with centre 474.00, a spacing of 7.00
    // instead of 8.00 takes the video from 471.25 to 471.75.
    edit.frequencyText = MhzText(centreShown ? centreKhz : centreKhz - CentreOffsetKhz(spacingKhz));
    return edit;
}

std::string MhzText(int64_t khz) {
    char text[40];
    // The sign is written separately because -500 / 1000 is 0 and would lose it; -500 gives
    // "-0.50".
    std::snprintf(text, sizeof text, "%s%lld.%02lld", khz < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(khz) / 1000),
                  static_cast<long long>(std::llabs(khz) % 1000 / 10));
    return text;
}

std::string ChannelLabel(const std::string& name, int64_t videoKhz) {
    return name + "(" + MhzText(videoKhz) + ")";
}

ChannelLabelParts SplitChannelLabel(std::string_view label) {
    // The last parenthesis opens the frequency, so a name may hold some itself: "A(1)(471.25)"
    // splits into "A(1)" and "471.25".
    const size_t open = label.rfind('(');
    if (open == std::string_view::npos)
        return {};
    const size_t close = label.find(')', open);
    const size_t end = close == std::string_view::npos ? label.size() : close;
    return {std::string(label.substr(0, open)),
            std::string(label.substr(open + 1, end - open - 1))};
}

std::string ChannelSpacingText(const PlanChannel& channel) {
    const float centre = static_cast<float>(std::atof(channel.centre.c_str()));
    const float video = static_cast<float>(ChannelVideoKhz(channel)) / 1000.0f;
    const float spacing = (centre - video + 1.25f) * 2.0f;
    char text[40];
    // Rounding to one decimal hides the float error of the subtraction; the second decimal is a
    // fixed 0.
    std::snprintf(text, sizeof text, "%.1f0", static_cast<double>(spacing));
    return text;
}
