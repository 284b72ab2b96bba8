#pragma once
// The measurement answers of "*?..." queries as the panels show them. An answer is the cleaned
// text of QueryMeasurement: a failure word, or three echo characters and the instrument's text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where an error rate's exponent moves a bar.
enum class BarMap {
    None,
    Level,        // the level itself, limited to the bar's range
    PlusEightTo2, // exponent + 8 for -8..-2
    PlusEightTo3, // exponent + 8 for -8..-3
    PlusSeven,    // exponent + 7 for -7..-1
    VsbTable,     // -5 0, -2 1, -4 2, -1 3, -3 4
};

// A word that stands for a fixed exponent ("QEF", "TOV").
struct FixedExponent {
    const char* word = nullptr;
    int exponent = 0;
};

// One decoded reading: its text, and the bar position it sets (none: the bar stays).
struct DecodedReading {
    std::string text;
    std::optional<int> bar;
};

// Whether a text is one decimal number and nothing else (sign, digits, point, exponent), or one
// integer (sign and digits): the form an answer's number has when it was not garbled.
bool IsWholeNumber(std::string_view text);
bool IsWholeInteger(std::string_view text);

// "*?FR": kHz shown as MHz with two decimals.
DecodedReading DecodeFrequency(const std::string& answer);
// "*?LV", "*?CN", "*?ME", "*?VA" (tenths) and "*?FM" (unscaled): prefix, sign, number. The bar
// position is the value truncated (0 for "Err" and "---"), before any range applies.
DecodedReading DecodeValue(const std::string& answer, bool tenths);
// "*?VB", "*?CB", "*?SE": prefix, mantissa, separator, exponent (+1, or the fixed word's).
struct DecodedRate {
    DecodedReading reading;
    std::optional<int> exponent; // none for "Err" and "---"
};
DecodedRate DecodeErrorRate(const std::string& answer, FixedExponent fixed);
// The bar position of an exponent; none leaves the bar where it was.
std::optional<int> BarPositionOf(BarMap map, int exponent);
// "*?PE": the packet error count and the elapsed time.
struct DecodedPacketErrors {
    std::string count;
    std::string elapsed;
};
DecodedPacketErrors DecodePacketErrors(const std::string& answer);
// "%02d:%02d:%02d" of hours, minutes and seconds; hours above 99 take more digits.
std::string FormatElapsedTime(int64_t milliseconds);
