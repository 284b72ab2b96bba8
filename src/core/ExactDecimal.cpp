/*
 * Holds a decimal number as a sign and two digit strings, so that no value passes through binary
 * floating point. ReadLeading strips the outer zeros, which leaves both strings empty for zero and
 * makes a non-empty fraction mean a non-zero one; CompareTo depends on that. ScaledTruncated cuts
 * surplus digits, whereas Fixed rounds them.
 */
#include "core/ExactDecimal.h"

#include <algorithm>
#include <limits>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string WithoutLeadingZeros(std::string digits) {
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string{} : digits.substr(first);
}

std::string WithoutTrailingZeros(std::string digits) {
    const size_t last = digits.find_last_not_of('0');
    return last == std::string::npos ? std::string{} : digits.substr(0, last + 1);
}

// Digits as an unsigned number; nothing past the uint64 range.
std::optional<uint64_t> DigitsValue(std::string_view digits) {
    uint64_t value = 0;
    for (const char c : digits) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Adds one to a string of decimal digits.
std::string Incremented(std::string digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    // Reached only when every digit was 9, or there was none: "99" becomes "100", one digit
    // longer.
    return "1" + digits;
}

} // namespace

// Reads as far as the number goes and ignores the rest: " -007.250abc" gives a negative 7 with the
// fraction "25". Either side of the point may be empty, but not both.
std::optional<ExactDecimal> ExactDecimal::ReadLeading(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    ExactDecimal number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.m_negative = text[i] == '-';
        ++i;
    }
    std::string whole;
    std::string fraction;
    while (i < text.size() && IsDigit(text[i])) {
        whole += text[i++];
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            fraction += text[i++];
        }
    }
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    number.m_whole = WithoutLeadingZeros(std::move(whole));
    number.m_fraction = WithoutTrailingZeros(std::move(fraction));
    // "-0.0" is stored as plain zero, so the sign never marks a zero as negative.
    if (number.m_whole.empty() && number.m_fraction.empty()) {
        number.m_negative = false;
    }
    return number;
}

// Moves the point right by power digits, held to 0 to 9, and drops what is left: 1.239 with power
// 2 gives 123, and 1.5 with power 3 is padded to 1500. A result beyond int64 becomes the limit on
// the side of its sign.
int64_t ExactDecimal::ScaledTruncated(int power) const {
    power = std::clamp(power, 0, 9);
    std::string digits = m_whole + m_fraction.substr(0, std::min<size_t>(power, m_fraction.size()));
    digits.append(static_cast<size_t>(power) - std::min<size_t>(power, m_fraction.size()), '0');
    const std::optional<uint64_t> magnitude = DigitsValue(WithoutLeadingZeros(digits));
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!magnitude || *magnitude > kMax) {
        return m_negative ? std::numeric_limits<int64_t>::min()
                          : std::numeric_limits<int64_t>::max();
    }
    const auto value = static_cast<int64_t>(*magnitude);
    return m_negative ? -value : value;
}

int ExactDecimal::CompareTo(int64_t whole) const {
    const int64_t truncated = Truncated();
    if (truncated != whole) {
        return truncated < whole ? -1 : 1;
    }
    if (m_fraction.empty()) {
        return 0;
    }
    // The whole parts are equal, so the fraction decides, away from zero: -2.5 against -2 gives
    // -1, and 2.5 against 2 gives 1.
    return m_negative ? -1 : 1;
}

// Rounds half away from zero by looking at the first dropped digit only. 9.996 with 2 decimals
// keeps "999", is raised to "1000" and comes out as "10.00".
std::string ExactDecimal::Fixed(int decimals) const {
    decimals = std::clamp(decimals, 0, 9);
    const auto kept = static_cast<size_t>(decimals);
    std::string fraction = m_fraction;
    const bool roundUp = fraction.size() > kept && fraction[kept] >= '5';
    fraction.resize(kept, '0');
    std::string digits = (m_whole.empty() ? std::string("0") : m_whole) + fraction;
    if (roundUp) {
        digits = Incremented(std::move(digits));
    }
    // Measured after the increment, which may have added a digit to the whole part.
    const size_t wholeLength = digits.size() - kept;
    std::string text = digits.substr(0, wholeLength);
    if (kept > 0) {
        text += '.' + digits.substr(wholeLength);
    }
    // Judged on the rounded digits, so -0.004 with 2 decimals gives "0.00" without a sign.
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    return (m_negative && !isZero) ? "-" + text : text;
}
