/*
 * Checks names and texts from outside and rewrites them for display. VisibleText decodes its input
 * one character at a time, lets IsInvisible decide which of them need a visible form and has
 * Escaped write it. IsPlainFileName combines the control character test with the test for the
 * temporaries' prefix. The trimming functions return views into the caller's text, which must
 * therefore outlive the result.
 */
#include "core/FileNames.h"

#include "core/TemporaryNames.h"
#include "core/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the bytes of a UTF-8 character are negative and would pass as
        // below 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Characters shown as nothing: the controls, and the format and separator characters that Unicode
// has renderers ignore.
bool IsInvisible(char32_t c) {
    // Both ends of a range belong to it, so a single character is written as a pair of equals.
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x00, 0x1F},       {0x7F, 0x9F},       {0xAD, 0xAD},       {0x34F, 0x34F},
        {0x61C, 0x61C},     {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    return std::any_of(std::begin(kRanges), std::end(kRanges),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// "\x" and two hexadecimal digits for a byte, "\u" and four (or "\U" and eight) for a character.
std::string Escaped(uint32_t value, char letter, int digits) {
    // The braces make a string of these two characters; parentheses would read the backslash as a
    // repeat count.
    std::string escaped{'\\', letter};
    // The highest digit comes first: 0x200B with four digits is shifted by 12, 8, 4 and 0 and
    // gives "200B".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        escaped += kHexDigits[(value >> shift) & 0x0F];
    return escaped;
}

} // namespace

std::string VisibleText(std::string_view text) {
    std::string visible;
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const auto [c, length] =
            byte < 0x80 ? std::pair<char32_t, size_t>{byte, 1} : DecodeUtf8At(text, at);
        // The order of these tests matters. Doubling the backslash keeps a text that really
        // contains "\x07" apart from an escaped byte 7. A genuine U+FFFD takes three bytes in
        // UTF-8, so a length of 1 marks a byte that could not be decoded.
        if (c == '\\')
            visible += "\\\\";
        else if (c < 0x80 && IsInvisible(c))
            visible += Escaped(byte, 'x', 2);
        else if (c == 0xFFFD && length == 1)
            visible += Escaped(byte, 'x', 2); // no UTF-8: the byte itself
        else if (IsInvisible(c))
            visible += c > 0xFFFF ? Escaped(c, 'U', 8) : Escaped(c, 'u', 4);
        else
            visible.append(text, at, length);
        at += length;
    }
    return visible;
}

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos && !HasControlCharacter(name) &&
           !HasTemporaryPrefix(name);
}

std::string_view TrimCharacters(std::string_view text, std::string_view characters) {
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    // For "  ab " first is 2 and the last kept position is 3, so the length is 2. The second
    // search cannot fail, because the first one found a character to keep.
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string_view TrimWhitespace(std::string_view text) {
    return TrimCharacters(text, " \t\r\n\v\f");
}
