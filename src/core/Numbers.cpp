/*
 * Turns text into numbers and back, leaving floating-point work to from_chars and to_chars, which
 * ignore the locale. The Leading parsers skip white space, read as far as the text fits and fall
 * back to 0, whereas DecimalValue and IsHexText judge the whole text.
 */
#include "core/Numbers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace {

size_t SkipSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int AtoiLeading(std::string_view text) {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping to 2147483648 at each digit keeps value from overflowing however long the text
        // is, and still lets "-2147483648" come out as INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

double AtofLeading(std::string_view text) {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    double value = 0;
    // from_chars skips no white space and takes no plus sign, so both are consumed before it.
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                  std::chars_format::general);
    // A number outside the range of double also ends here as 0.
    if (result.ec != std::errc())
        return 0;
    return negative ? -value : value;
}

uint32_t HexLeading(std::string_view text) {
    size_t i = SkipSpace(text);
    // The prefix counts only when a hexadecimal digit follows; otherwise the 0 is read as a digit
    // and the x ends the number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigitValue(text[i + 2]) >= 0)
        i += 2;
    uint64_t value = 0;
    for (; i < text.size() && HexDigitValue(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<uint64_t>(HexDigitValue(text[i]));
        // Clamped at each digit, so the next step, at most UINT32_MAX * 16 + 15, fits easily in 64
        // bits.
        if (value > UINT32_MAX)
            value = UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

std::optional<uint64_t> DecimalValue(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return std::nullopt;
    uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text is known to be digits here, so only a value beyond 64 bits fails.
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

bool IsHexText(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (HexDigitValue(c) < 0)
            return false;
    return true;
}

std::string FormatFixed(double value, int decimals) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero; its end pointer gives the length.
    return std::string(buffer, result.ptr);
}
