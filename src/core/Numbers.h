#pragma once
// Number parsing and formatting that never depends on the user's locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Like C atoi: leading white space, an optional sign, then as many decimal digits as follow;
// no digits give 0. Values beyond the int range are clamped.
int AtoiLeading(std::string_view text);

// Like C atof in the "C" locale: the longest leading decimal number; none gives 0.
double AtofLeading(std::string_view text);

// Like strtoul with base 16: leading white space, an optional "0x", then hexadecimal digits of
// either case; stops at the first other character. Values beyond 32 bits are clamped.
uint32_t HexLeading(std::string_view text);

// The value of a text that is only decimal digits (at least one); nothing for any other text or
// a value beyond 64 bits.
std::optional<uint64_t> DecimalValue(std::string_view text);

// True when every character is a hexadecimal digit (and there is at least one).
bool IsHexText(std::string_view text);

// Fixed decimal formatting with the given number of digits after the point.
std::string FormatFixed(double value, int decimals);
