#pragma once
// Conversions at the edges of the program: inside, every text is UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// UTF-8 to UTF-16LE code units; invalid UTF-8 bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The code point of the UTF-8 sequence at `at` and its length; U+FFFD and 1 for a bad sequence.
std::pair<char32_t, size_t> DecodeUtf8At(std::string_view utf8, size_t at);

// The single-byte code page of files and of the serial wire (Windows-1252).
// Characters it cannot hold become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view bytes);
// One character at a time, for texts converted in one pass: the character of a byte (the five
// undefined bytes stand for the C1 controls of the same value), and the byte of a character,
// nothing when Windows-1252 cannot hold it.
char16_t Cp1252Character(unsigned char byte);
std::optional<unsigned char> Cp1252Byte(char32_t character);
// The characters of the text that Windows-1252 cannot hold, each once, in the order they first
// appear (a byte that is no UTF-8 counts as U+FFFD). Empty when Utf8ToCp1252 keeps every one.
std::vector<std::string> CharactersOutsideCp1252(std::string_view utf8);
// The first `shown` of them in their visible form (VisibleText) separated by blanks, with " ..."
// when there are more: for a message that names them.
std::string CharacterList(const std::vector<std::string>& characters, size_t shown = 12);

// UTF-16LE bytes (no byte-order mark) to code units and back.
std::u16string BytesToUtf16Le(std::string_view bytes);
std::string Utf16LeToBytes(std::u16string_view units);
