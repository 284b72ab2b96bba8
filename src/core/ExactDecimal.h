#pragma once
// Decimal texts read exactly: "471.30" MHz is 471300 kHz, never 471299 through a binary float.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ExactDecimal {
public:
    // The leading decimal number of the text: leading blanks, an optional sign, digits, an
    // optional point and digits ("8.00 MHz BW" gives 8.00, ".5" gives 0.5). Nothing when the
    // number has no digit.
    static std::optional<ExactDecimal> ReadLeading(std::string_view text);

    // The value times 10^power (power 0..9), truncated toward zero; clamped to the int64 range.
    int64_t ScaledTruncated(int power) const;
    int64_t Truncated() const { return ScaledTruncated(0); }
    // -1, 0 or 1 as the value is below, equal to or above the whole number.
    int CompareTo(int64_t whole) const;
    // The value with the given number of decimals (0..9), rounded half away from zero: "7.5" with
    // two decimals is "7.50".
    std::string Fixed(int decimals) const;
    bool IsNegative() const { return m_negative; }

private:
    bool m_negative = false;
    std::string m_whole;    // digits before the point, without leading zeros
    std::string m_fraction; // digits after the point, without trailing zeros
};
