// The decoders of the instrument's identity answers: the ID word, model ids and the product
// number in both answer forms, each held against values worked out here apart from the decoders.
#include "FuzzInput.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "link/EquipmentId.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <optional>

namespace {

constexpr std::string_view kWhitespace = " \t\r\n\v\f";

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhitespace) + 1 - first);
}

// The value of 1 to 8 hexadecimal digits and nothing else.
std::optional<uint32_t> HexValue(std::string_view digits) {
    uint32_t value = 0;
    if (digits.empty() || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value;
}

int32_t ModelIdOf(uint32_t value) {
    return static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX));
}

std::string UpperText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The characters as the instrument sends them: two hexadecimal digits each, then "00".
std::string HexPairsEnded(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string pairs;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        pairs += kDigits[byte >> 4];
        pairs += kDigits[byte & 0x0F];
    }
    return pairs + "00";
}

bool IsPrintable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

void CheckModelId(std::string_view text) {
    if (const std::optional<uint32_t> value = HexValue(text))
        FuzzCheck(ModelIdFromHex(text) == ModelIdOf(*value), "model id of plain hex digits");
}

// A decoded number is printable, and its pairs ended by "00" are in the answer: at the start once
// every "*" and "P" is dropped (the PP form), anywhere after the echo (the RD form).
void CheckProductNumbers(std::string_view text) {
    if (const std::optional<std::string> number = DecodeProductNumberPP(text)) {
        FuzzCheck(IsPrintable(*number), "PP product number not printable");
        std::string digits(Trimmed(text));
        std::erase_if(digits, [](char c) { return c == '*' || c == 'P'; });
        FuzzCheck(UpperText(digits).starts_with(HexPairsEnded(*number)),
                  "PP product number not the pairs the answer starts with");
    }
    if (const std::optional<std::string> number = DecodeProductNumberRD(text)) {
        FuzzCheck(IsPrintable(*number), "RD product number not printable");
        FuzzCheck(UpperText(text).find(HexPairsEnded(*number)) != std::string::npos,
                  "RD product number not pairs of the answer");
    }
}

std::vector<std::string_view> DotFields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t dot = text.find('.', start);
        fields.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            return fields;
        start = dot + 1;
    }
}

// An ID word of three or four fields, none empty, sets the family (only 10, 20 or 60), the
// capability word and the model id.
void CheckIdWord(std::string_view text) {
    const std::vector<std::string_view> fields = DotFields(Trimmed(text));
    const bool plainFields = fields.size() >= 3 && fields.size() <= 4 &&
                             std::none_of(fields.begin(), fields.end(),
                                          [](std::string_view field) { return field.empty(); });
    if (!plainFields || !IsEquipmentIdWord(text))
        return;
    const std::optional<uint32_t> options = HexValue(fields[1]);
    const std::optional<uint32_t> model = HexValue(fields[2]);
    FuzzCheck(options && model, "an ID word without hexadecimal options and model");
    g_pEquipmentInfo->ModifyIdentity([](EquipmentIdentity& identity) { identity = {}; });
    ParseEquipmentId(std::string(text));
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    const std::string_view family = Trimmed(fields[0]);
    const int32_t familyId = family == "10" ? 10 : family == "20" ? 20 : family == "60" ? 60 : -1;
    FuzzCheck(identity.familyId == familyId, "family id of the ID word");
    FuzzCheck(identity.capabilities == *options, "capability word of the ID word");
    FuzzCheck(identity.modelId == ModelIdOf(*model), "model id of the ID word");
}

// An option's line is there only for a set bit of a named option.
void CheckOptionText(std::string_view text) {
    if (text.size() < 2)
        return;
    const int option = static_cast<unsigned char>(text[0]) - 4;
    const int bit = static_cast<unsigned char>(text[1]) % 3;
    const std::string line = OptionBitText(option, bit);
    FuzzCheck(line.empty() || (bit == 1 && option >= 4 && option < 32),
              "a line for a clear bit or an unnamed option");
    FuzzCheck(line.empty() || (line.starts_with('\t') && line.ends_with(" is set\n")),
              "an option line of another form");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bLogEnabled = false;
    const std::string_view text = FuzzText(data, size);
    CheckModelId(text);
    CheckProductNumbers(text);
    CheckIdWord(text);
    CheckOptionText(text);
    return 0;
}
