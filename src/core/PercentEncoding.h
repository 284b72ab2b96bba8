#pragma once
// The one percent-encoding of the program, for a name or value that becomes part of an address
// (a path segment, a query value): every byte but the unreserved characters of an address
// (letters, digits, "-", ".", "_", "~") becomes "%" and two upper-case hexadecimal digits.
#include <string>
#include <string_view>

std::string PercentEncode(std::string_view bytes);
