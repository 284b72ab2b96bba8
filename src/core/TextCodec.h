#pragma once
// Conversions at the edges of the program: inside, every text is UTF-8.
#include <string>
#include <string_view>

// UTF-8 to UTF-16LE code units; invalid UTF-8 bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The single-byte code page of files and of the serial wire (Windows-1252).
// Characters it cannot hold become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-16LE bytes (no byte-order mark) to code units and back.
std::u16string BytesToUtf16Le(std::string_view bytes);
std::string Utf16LeToBytes(std::u16string_view units);
