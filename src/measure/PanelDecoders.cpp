/*
 * Turns raw instrument answers into the text a panel shows and the value its bar takes. The
 * decoders share one path: a failure word gives "Err", the three echo characters are dropped, and
 * the rest is read by position. An error rate yields its exponent, which BarPositionOf maps to a
 * bar position. The decoders read leading numbers leniently, so IsWholeInteger and IsWholeNumber
 * exist to tell whether a text is a number to its end.
 */
#include "measure/PanelDecoders.h"

#include "core/Numbers.h"
#include "measure/MonitorChecks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

constexpr size_t kEchoLength = 3;
constexpr size_t kCounterDigits = 9;
const char* const kFailed = "Err";
const char* const kNotMeasured = "---";

std::string TextAfterEcho(const std::string& answer) {
    return answer.size() > kEchoLength ? answer.substr(kEchoLength) : std::string();
}

std::string Tail(const std::string& text, size_t from, size_t count = std::string::npos) {
    // substr throws when the start lies beyond the end; this test turns a short answer into empty
    // text instead.
    return from < text.size() ? text.substr(from, count) : std::string();
}

// Truncated toward zero and kept inside int, as a bar takes it.
int TruncatedInt(double value) {
    // Written as negations so that NaN, which fails every ordered comparison, ends at INT_MIN;
    // casting it to int would be undefined.
    if (!(value > INT_MIN))
        return INT_MIN;
    if (!(value < INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

std::string OneDecimal(double value) {
    return FormatFixed(value == 0 ? 0.0 : value, 1); // never "-0.0"
}

// The digits at the front of the text: how many.
size_t LeadingDigits(std::string_view text) {
    size_t count = 0;
    while (count < text.size() && text[count] >= '0' && text[count] <= '9')
        ++count;
    return count;
}

// Drops one leading sign.
std::string_view Unsigned(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    return text;
}

} // namespace

bool IsWholeInteger(std::string_view text) {
    text = Unsigned(text);
    return !text.empty() && LeadingDigits(text) == text.size();
}

bool IsWholeNumber(std::string_view text) {
    text = Unsigned(text);
    size_t digits = LeadingDigits(text);
    text.remove_prefix(digits);
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        const size_t fraction = LeadingDigits(text);
        digits += fraction;
        text.remove_prefix(fraction);
    }
    // Digits on both sides of the point count together, so ".5" and "5." pass while "." and a lone
    // sign fail.
    if (digits == 0)
        return false;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E'))
        return IsWholeInteger(text.substr(1));
    return text.empty();
}

DecodedReading DecodeFrequency(const std::string& answer) {
    if (IsFailureWord(answer))
        return {kFailed, std::nullopt};
    const double mhz = AtofLeading(TextAfterEcho(answer)) / 1000;
    return {FormatFixed(mhz == 0 ? 0.0 : mhz, 2), std::nullopt};
}

DecodedReading DecodeValue(const std::string& answer, bool tenths) {
    if (IsFailureWord(answer))
        return {kFailed, 0};
    const std::string text = TextAfterEcho(answer);
    const std::string prefix = text.substr(0, 1);
    if (prefix == "!")
        return {kNotMeasured, 0};
    double value = AtofLeading(Tail(text, 2));
    if (tenths)
        value /= 10;
    // The number is read from index 2, past the prefix and the sign, so the sign is put back here:
    // "=-123" in tenths gives "=-12.3" and bar value -12.
    if (text.size() > 1 && text[1] == '-')
        value = -std::fabs(value);
    return {prefix + OneDecimal(value), TruncatedInt(value)};
}

DecodedRate DecodeErrorRate(const std::string& answer, FixedExponent fixed) {
    if (IsFailureWord(answer))
        return {{kFailed, 0}, std::nullopt};
    const std::string text = TextAfterEcho(answer);
    const std::string prefix = text.substr(0, 1);
    if (prefix == "!")
        return {{kNotMeasured, 0}, std::nullopt};
    const double mantissa = AtofLeading(Tail(text, 2, 3)) / 10;
    const std::string separator = Tail(text, 4, 1);
    const std::string exponentText = Tail(text, 5);
    // Dividing the mantissa by ten is balanced by adding one to the exponent: "=+25E-06" becomes
    // "=2.5E-5". A fixed word brings its own exponent, without the added one. The sum is formed in
    // long long so that it cannot overflow before the cap.
    const int exponent = fixed.word && exponentText == fixed.word
                             ? fixed.exponent
                             : static_cast<int>(std::min<long long>(
                                   static_cast<long long>(AtoiLeading(exponentText)) + 1, INT_MAX));
    return {{prefix + OneDecimal(mantissa) + separator + std::to_string(exponent), std::nullopt},
            exponent};
}

// Each mapped range starts at position 0, and an exponent outside it has no position: -2 gives 6
// under PlusEightTo2 but nothing under PlusEightTo3.
std::optional<int> BarPositionOf(BarMap map, int exponent) {
    switch (map) {
    case BarMap::PlusEightTo2:
        return exponent >= -8 && exponent <= -2 ? std::optional(exponent + 8) : std::nullopt;
    case BarMap::PlusEightTo3:
        return exponent >= -8 && exponent <= -3 ? std::optional(exponent + 8) : std::nullopt;
    case BarMap::PlusSeven:
        return exponent >= -7 && exponent <= -1 ? std::optional(exponent + 7) : std::nullopt;
    case BarMap::VsbTable: {
        static constexpr int kPositions[] = {0, 2, 4, 1, 3}; // exponents -5..-1
        return exponent >= -5 && exponent <= -1 ? std::optional(kPositions[exponent + 5])
                                                : std::nullopt;
    }
    case BarMap::None:
    case BarMap::Level:
        break;
    }
    return std::nullopt;
}

DecodedPacketErrors DecodePacketErrors(const std::string& answer) {
    if (IsFailureWord(answer))
        return {kFailed, kFailed};
    const std::string text = TextAfterEcho(answer);
    // The second counter is taken from the end: "000000012003725000" shows "12" and, for 3725000
    // ms, "01:02:05". The size test keeps the subtraction from wrapping on a short text.
    const size_t lastStart = text.size() > kCounterDigits ? text.size() - kCounterDigits : 0;
    return {std::to_string(AtoiLeading(text.substr(0, kCounterDigits))),
            FormatElapsedTime(AtoiLeading(text.substr(lastStart)))};
}

std::string FormatElapsedTime(int64_t milliseconds) {
    // Hours do not roll over into days, and the format's two digits are only a minimum: 999999999
    // ms shows as "277:46:39".
    const long long hours = milliseconds / 3600000;
    const long long minutes = (milliseconds / 60000) % 60;
    const long long seconds = (milliseconds / 1000) % 60;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, seconds);
    return text;
}
