#include "core/FileNames.h"

#include "core/TemporaryNames.h"

#include <algorithm>

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::string VisibleText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string visible;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            visible += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            visible += "\\x";
            visible += kDigits[byte >> 4];
            visible += kDigits[byte & 0x0F];
        } else {
            visible += c;
        }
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
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string_view TrimWhitespace(std::string_view text) {
    return TrimCharacters(text, " \t\r\n\v\f");
}
