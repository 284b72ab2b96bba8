#pragma once
// Texts used as XML element names: a valid name stays as it is; otherwise every character a
// name may not hold becomes "_", and "_" goes in front when the first character may not start
// a name (a digit, "-", "."). The empty text becomes "_".
#include <string>
#include <string_view>

std::string XmlElementName(std::string_view text);
