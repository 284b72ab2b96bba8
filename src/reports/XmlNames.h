#pragma once
// Texts used as XML element names: a valid name stays as it is; otherwise every character a
// name may not hold becomes "_", and "_" goes in front when the first character may not start
// a name (a digit, "-", "."). The empty text becomes "_".
#include <string>
#include <string_view>
#include <vector>

std::string XmlElementName(std::string_view text);

// One element name per text, no two alike: a valid name keeps itself (its first occurrence), the
// others take XmlElementName and, where that is taken ("1ºA" and "1ªA" both give "_1_A"), the
// first free of it + "_2", "_3", ...
std::vector<std::string> UniqueXmlElementNames(const std::vector<std::string>& texts);
