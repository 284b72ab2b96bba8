/*
 * Builds test data for the plan tests: raw bytes from readable hexadecimal text, and channels from
 * three texts.
 */
#include "PlanTestFixture.h"

#include <stdexcept>

std::string HexBytes(const std::string& pairs) {
    std::string bytes;
    std::string digits;
    for (const char c : pairs) {
        if (c == ' ') {
            continue;
        }
        digits += c;
        if (digits.size() == 2) {
            bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    // A digit still waiting is half a byte; throwing makes a mistyped sample fail loudly instead
    // of losing its end.
    if (!digits.empty()) {
        throw std::invalid_argument("odd number of hexadecimal digits");
    }
    return bytes;
}

PlanChannel MakeChannel(const std::string& label, const std::string& video,
                        const std::string& centre) {
    PlanChannel channel;
    channel.label = label;
    channel.video = video;
    channel.centre = centre;
    return channel;
}
