#pragma once
// Decoders of the instrument's identity answers: the ID word and the product number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The day-log line of option n of the ID word's option field when its bit is set, else empty.
std::string OptionBitText(int option, int bit);

// A model id written in hexadecimal, read as a signed number (no digit gives 0).
int32_t ModelIdFromHex(std::string_view text);

// Reads the ID word (family.options.model[.unused]) into the family id, CapabilityWord and model
// id of g_pEquipmentInfo and writes the identity block to the day log.
void ParseEquipmentId(const std::string& idWord);

// Whether the answer to the ID-word query has the ID word's form: printable, and a decimal family,
// then options and model of 1 to 8 hexadecimal digits each (a fourth field is not read).
bool IsEquipmentIdWord(std::string_view idWord);

// Product number from the answer to "*?PP5700000F": every "*" and "P" dropped, then pairs of
// hexadecimal digits, one per printable character, up to the pair "00". Nothing when the answer
// is not such a run of pairs ended by "00".
std::optional<std::string> DecodeProductNumberPP(std::string_view answer);
// Product number from the answer to "*?RD00000009": what is left of the command's echo at the
// start is dropped, then the pairs are decoded as above.
std::optional<std::string> DecodeProductNumberRD(std::string_view answer);
