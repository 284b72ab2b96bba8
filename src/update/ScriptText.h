#pragma once
// Small text helpers shared by the package reader, the script interpreter and the senders.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Trims blanks, tabs, carriage returns and line feeds from both ends.
std::string TrimText(std::string_view text);
// ASCII upper case; other bytes are kept as they are.
std::string ToUpperText(std::string_view text);
// Removes every leading and trailing occurrence of the character.
std::string TrimChar(std::string_view text, char c);
// Splits at blanks and tabs, dropping empty pieces; at most maxWords pieces are kept.
std::vector<std::string> SplitWords(std::string_view text, size_t maxWords);
// The first word (up to a blank or tab) and the rest after it, trimmed.
std::pair<std::string, std::string> SplitFirstWord(std::string_view text);
// A hexadecimal number as strtoul reads it: blanks, an optional sign, an optional "0x", digits;
// no digits read as 0.
long long ReadHexNumber(std::string_view text);
// The first two dot-separated parts joined by "." ("1.23.4" gives "1.23").
std::string MajorMinorText(std::string_view version);
// The text with every control character written as <XX> (upper-case hexadecimal), so that a day-log
// line shows what a refused text held and stays one line.
std::string VisibleControlCharacters(std::string_view text);
