/*
 * Turns the instrument's identity answers into stored values and log text. ParseEquipmentId and
 * IsEquipmentIdWord split the dotted ID word with the same IdFields, so the check sees the very
 * fields the parser reads; the parser itself does not check their form. It stores the results in
 * the shared g_pEquipmentInfo, then logs one block. The two product number decoders differ only in
 * how they strip the command's echo before DecodeHexPairs.
 */
#include "link/EquipmentId.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/Numbers.h"
#include "core/TextCodec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <optional>
#include <vector>

namespace {

bool IsPrintableAscii(char c) {
    // A byte from 0x80 up is refused whether char is signed (negative, below 0x20) or unsigned
    // (above 0x7E).
    return c >= 0x20 && c <= 0x7E;
}

bool IsHexDigits(std::string_view text, size_t maxDigits) {
    return !text.empty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool IsDecimalDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The characters of the pairs up to the pair "00"; nothing when a pair before it is no printable
// character written in two hexadecimal digits, or when there is no such end.
std::optional<std::string> DecodeHexPairs(std::string_view digits) {
    std::string decoded;
    for (size_t i = 0; i + 2 <= digits.size(); i += 2) {
        const std::string_view pair = digits.substr(i, 2);
        // Tested before the printable check, which would refuse a zero code. "4B3500" gives "K5";
        // "4B35" runs out without the end pair and gives nothing.
        if (pair == "00") {
            return decoded;
        }
        const char code = static_cast<char>(HexLeading(pair));
        if (!IsHexDigits(pair, 2) || !IsPrintableAscii(code)) {
            return std::nullopt;
        }
        decoded += code;
    }
    return std::nullopt;
}

// Always returns four entries, so callers may index without a size check. Empty pieces are
// skipped, not kept: "10..1F" gives "10", "1F", "", "". A fifth piece is dropped.
std::vector<std::string> IdFields(std::string_view idWord) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= idWord.size() && fields.size() < 4) {
        size_t end = idWord.find('.', start);
        if (end == std::string_view::npos) {
            end = idWord.size();
        }
        if (end > start) {
            fields.emplace_back(idWord.substr(start, end - start));
        }
        start = end + 1;
    }
    fields.resize(4);
    return fields;
}

// Each name carries its own line break, as the caller puts the "ID : " line straight after it.
const char* FamilyName(int familyId) {
    switch (familyId) {
    case 10:
        return "KALDER-5\n";
    case 20:
        return "TORV\n";
    case 60:
        return "RIVO-HD\n";
    default:
        return nullptr;
    }
}

} // namespace

int32_t ModelIdFromHex(std::string_view text) {
    // The limit comes before the cast: "FFFFFFFF" gives 2147483647, not -1.
    return static_cast<int32_t>(std::min<uint32_t>(HexLeading(text), INT32_MAX));
}

std::string OptionBitText(int option, int bit) {
    static const std::array<const char*, 32> names = {
        nullptr,       nullptr,    nullptr, nullptr,         "DSS",           "QAM ANNEX B",
        "8VSB",        "DAB",      "RDS",   "Constel.COFDM", "Constel.QAM",   "MPEG2",
        "DVBNet",      "COFDM",    "QAM",   "QPSK",          "AC-3",          nullptr,
        nullptr,       nullptr,    nullptr, nullptr,         "Video Effects", "Battery",
        "LCD",         "DiSEqC",   "Nicam", "Teletext",      nullptr,         "Subband",
        "Terrestrial", "Satellite"};
    // The range test must precede the table lookup, since the option number grows with the length
    // of the logged field. Numbers with a null name give no line.
    if (bit != 1 || option < 0 || option >= static_cast<int>(names.size()) || !names[option]) {
        return std::string();
    }
    return std::string("\t") + names[option] + " is set\n";
}

void ParseEquipmentId(const std::string& idWord) {
    WriteLog("Getting ID details for the value : " + idWord);
    const std::string_view trimmed = TrimWhitespace(idWord);
    if (trimmed.empty()) {
        WriteLog("Error while getting equipment identification details");
        return;
    }
    const std::vector<std::string> fields = IdFields(trimmed);
    const std::string_view family = TrimWhitespace(fields[0]);
    // Compared as whole text, so "10A" counts as unknown (0) although its leading digits read as
    // 10.
    const int familyId =
        (family == "10" || family == "20" || family == "60") ? AtoiLeading(family) : 0;
    g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
        identity.modelId = ModelIdFromHex(fields[2]);
        identity.capabilities = HexLeading(fields[1]);
        // An unknown family leaves the stored family id as it was, while model and capabilities
        // are still replaced.
        if (familyId != 0) {
            identity.familyId = familyId;
        }
    });

    std::string text = "Product Name : ";
    if (const char* name = FamilyName(familyId)) {
        text += name;
    }
    text += "ID : " + fields[1] + "\n";
    for (size_t digit = 0; digit < fields[1].size(); ++digit) {
        const uint32_t value = HexLeading(std::string_view(fields[1]).substr(digit, 1));
        for (int bit = 0; bit < 4; ++bit) {
            // Options count from the left end of the text, highest bit of each digit first, so
            // leading zeros matter. In "0C" the second digit is binary 1100: options 4 and 5,
            // "DSS" and "QAM ANNEX B".
            const int option = static_cast<int>(digit) * 4 + bit;
            text += OptionBitText(option, static_cast<int>((value >> (3 - bit)) & 1u));
        }
    }
    WriteLog(text);
}

bool IsEquipmentIdWord(std::string_view idWord) {
    const std::string_view trimmed = TrimWhitespace(idWord);
    if (!std::all_of(trimmed.begin(), trimmed.end(), IsPrintableAscii)) {
        return false;
    }
    const std::vector<std::string> fields = IdFields(trimmed);
    // Eight digits fill both the 32-bit value and the 32 option names. Only the family is trimmed
    // here, so a space inside the other two fields fails the check.
    return IsDecimalDigits(TrimWhitespace(fields[0])) && IsHexDigits(fields[1], 8) &&
           IsHexDigits(fields[2], 8);
}

std::optional<std::string> DecodeProductNumberPP(std::string_view answer) {
    std::string digits(TrimWhitespace(answer));
    // Neither character is a hexadecimal digit, so dropping them anywhere loses no data.
    std::erase_if(digits, [](char c) { return c == '*' || c == 'P'; });
    return DecodeHexPairs(digits);
}

std::optional<std::string> DecodeProductNumberRD(std::string_view answer) {
    static constexpr std::string_view echo = "*?RD";
    std::string_view digits = TrimWhitespace(answer);
    // Tries "*?RD", "?RD", "RD", then "D". A leading "D" can be dropped although it is a
    // hexadecimal digit: no printable character's code starts with it. "D4100" becomes "4100" and
    // decodes to "A".
    for (size_t start = 0; start < echo.size(); ++start) {
        if (digits.starts_with(echo.substr(start))) {
            digits.remove_prefix(echo.size() - start);
            break;
        }
    }
    return DecodeHexPairs(digits);
}
