/*
 * Converts channel plans between their binary file image and the texts the plan editor works with.
 * An image is a header with default entries followed by channel records, each with fixed fields
 * and a run of coded entries that ends in FF FF. Decoding goes from ReadPlanHeader through
 * ApplyHeaderEntry to ReadChannelInto, which turns entry bytes into texts by way of shared tables.
 * Encoding takes one setting at a time through EncodePlanSetting and uses most of the same tables
 * in reverse. Texts or values that have no counterpart give an empty result instead of an
 * exception.
 */
#include "plans/PlanFileCodec.h"

#include "core/ExactDecimal.h"
#include "core/TextCodec.h"
#include "plans/ChannelEdit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

using namespace std::string_view_literals;

// Two of these in a row, at a place where an entry would begin, end a list of entries. A single
// one does not.
constexpr uint8_t kEndByte = 0xFF;
// How often a long image reports how far its reading is.
constexpr size_t kChannelsBetweenReports = 4096;

// Code-byte values b1 of the one-byte attributes, indexed by the value.
constexpr std::array kTypeTexts = {"DVB-T/H"sv, "DVB-C"sv,  "DVB-S"sv,     "ANALOG"sv,
                                   "DSS"sv,     "8-VSB"sv,  "ITU J.83B"sv, "DVB-S2"sv,
                                   ""sv,        "DVB-T2"sv, "ISDB-T"sv};
// In this and the following text tables the position is the value stored in the file. New texts
// belong at the end: inserting or sorting would change the meaning of plans already saved.
constexpr std::array kSpectralInversionTexts = {"SP.INV.OFF"sv, "SP.INV.ON"sv};
constexpr std::array kConstellationTexts = {
    "16 QAM CONSTEL"sv,  "32 QAM CONSTEL"sv, "64 QAM CONSTEL"sv, "128 QAM CONSTEL"sv,
    "256 QAM CONSTEL"sv, "QPSK CONSTEL"sv,   "8PSK CONSTEL"sv};
constexpr std::array kCarriersTexts = {"2K CARRIERS"sv, "8K CARRIERS"sv, "4K CARRIERS"sv};
constexpr std::array kGuardTexts = {"1/4 GUARD"sv, "1/8 GUARD"sv, "1/16 GUARD"sv, "1/32 GUARD"sv};
// The order is not numeric. "6/7 CODE RATE" is 6 and "1/4 CODE RATE" is 7, because each position
// is a file value.
constexpr std::array kCodeRateTexts = {
    "1/2 CODE RATE"sv, "2/3 CODE RATE"sv, "3/4 CODE RATE"sv, "4/5 CODE RATE"sv, "5/6 CODE RATE"sv,
    "7/8 CODE RATE"sv, "6/7 CODE RATE"sv, "1/4 CODE RATE"sv, "1/3 CODE RATE"sv, "2/5 CODE RATE"sv,
    "3/5 CODE RATE"sv, "8/9 CODE RATE"sv, "9/10 CODE RATE"sv};
constexpr std::array kLnbSupplyTexts = {"EXTERNAL LNB"sv, "5V LNB"sv,  "13V LNB"sv,
                                        "15V LNB"sv,      "18V LNB"sv, "24V LNB"sv};
// The trailing blanks matter: the standard is appended directly, so "PAL " and "BG" make "PAL BG".
// "SAT.ANALOG" has none because it is written with standard 0, which adds nothing.
constexpr std::array kSystemFamilyTexts = {"SAT.ANALOG"sv, "PAL "sv, "SECAM "sv, "NTSC "sv};
constexpr std::array kSystemStandardTexts = {""sv, "BG"sv, "DK"sv, "I"sv, "M"sv, "N"sv, "L"sv};

// The encoding side of the system texts. Decoding joins the two tables above instead, so a new
// system has to be added in both places to survive a save and a load.
struct SystemBytes {
    std::string_view text;
    uint8_t family;
    uint8_t standard;
    uint8_t mono; // b3: 1 for the M systems
};
constexpr std::array kSystemBytes = {
    SystemBytes{"PAL BG", 1, 1, 0},   SystemBytes{"PAL DK", 1, 2, 0},
    SystemBytes{"PAL I", 1, 3, 0},    SystemBytes{"PAL M", 1, 4, 1},
    SystemBytes{"PAL N", 1, 5, 0},    SystemBytes{"SECAM BG", 2, 1, 0},
    SystemBytes{"SECAM DK", 2, 2, 0}, SystemBytes{"SECAM L", 2, 6, 0},
    SystemBytes{"NTSC M", 3, 4, 1},   SystemBytes{"SAT.ANALOG", 0, 0, 0},
};

// The order RecordEntryOrder hands out for the entries of a record. It is independent of the entry
// codes, and ReadChannelInto accepts entries in any order.
constexpr std::array kRecordEntryOrder = {
    ChannelSetting::Type,      ChannelSetting::System,
    ChannelSetting::Lnb,       ChannelSetting::SpectralInversion,
    ChannelSetting::CodeRate,  ChannelSetting::Constellation,
    ChannelSetting::Carriers,  ChannelSetting::Guard,
    ChannelSetting::Bandwidth, ChannelSetting::SymbolRate,
    ChannelSetting::Offset,
};

// Room for the longest text an entry or a frequency makes; the decoder writes there instead of
// building a string per field.
struct TextBuffer {
    // 64 characters are ample: the longest text built here is an offset such as "-2147483648 FR
    // OFFSET", with 21.
    std::array<char, 64> chars{};
    size_t size = 0;

    // The view points into this buffer, so it must be used or copied before the buffer changes or
    // goes out of scope.
    std::string_view View() const { return {chars.data(), size}; }
    // Does not test the remaining room. A longer table text or a new kind of entry must still fit
    // within the 64 characters.
    void Append(std::string_view text) {
        std::copy(text.begin(), text.end(), chars.begin() + static_cast<std::ptrdiff_t>(size));
        size += text.size();
    }
    // Writes at the current end and moves the end to where to_chars stopped. Nothing is terminated
    // with a zero, so `size` alone marks the length.
    template <class... Format> void AppendNumber(Format... format) {
        const auto result =
            std::to_chars(chars.data() + size, chars.data() + chars.size(), format...);
        size = static_cast<size_t>(result.ptr - chars.data());
    }
};

// A value beyond the table gives an empty text, which the decoders treat as "no setting" and not
// as an error.
template <size_t N>
std::string_view TextAt(const std::array<std::string_view, N>& texts, uint8_t value) {
    return value < N ? texts[value] : std::string_view{};
}

template <size_t N>
std::optional<uint8_t> ValueOf(const std::array<std::string_view, N>& texts,
                               std::string_view text) {
    const auto found = std::find(texts.begin(), texts.end(), text);
    // The empty text is a real element of kTypeTexts, holding the place of value 8. Without this
    // test an unset type would be encoded as 8.
    if (text.empty() || found == texts.end()) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(found - texts.begin());
}

// Low byte first: 40 1F 00 00 reads as 0x1F40, which is 8000. The caller must make sure that four
// bytes are present at `at`.
uint32_t ReadU32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        // The inner cast to uint8_t is needed where char is signed: a byte such as 0xE8 would
        // otherwise widen to a negative number and set all the higher bits.
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// kHz as MHz: "%.2f" of the single-precision quotient, as the instrument's own tools print it.
// That float times 100 is exact in a double, so rounding it to the nearest (ties to even) gives
// the printed digits without the general formatter, which costs more than the rest of a channel.
void AppendKhzAsMhz(uint32_t khz, TextBuffer& text) {
    const float mhz = static_cast<float>(khz) / 1000.0f;
    // 626125 kHz is 626.125 MHz, exactly 62612.5 hundredths. The tie goes to the even 62612, so
    // the text is "626.12".
    const auto hundredths = static_cast<uint64_t>(std::nearbyint(static_cast<double>(mhz) * 100.0));
    text.AppendNumber(hundredths / 100);
    const auto cents = static_cast<char>(hundredths % 100);
    // Both digits are written one by one to keep a leading zero: 5 hundredths must give ".05", not
    // ".5".
    const std::array<char, 3> decimals = {'.', static_cast<char>('0' + cents / 10),
                                          static_cast<char>('0' + cents % 10)};
    text.Append({decimals.data(), decimals.size()});
}

void AppendSystemText(uint8_t family, uint8_t standard, TextBuffer& text) {
    if (family < kSystemFamilyTexts.size()) {
        text.Append(kSystemFamilyTexts[family]);
    }
    // Standard 0 and unknown standards add nothing to the family text.
    if (standard >= 1 && standard < kSystemStandardTexts.size()) {
        text.Append(kSystemStandardTexts[standard]);
    }
}

// With the 22 kHz tone the supply text loses its blanks and its capitals L, N and B.
void AppendLnbText(uint8_t supply, uint8_t tone, TextBuffer& text) {
    // An unknown supply leaves the buffer empty, which makes the callers ignore the entry.
    if (supply >= kLnbSupplyTexts.size()) {
        return;
    }
    // Only the tone value 1 means the 22 kHz tone; every other value is read as no tone.
    if (tone != 1) {
        text.Append(kLnbSupplyTexts[supply]);
        return;
    }
    // "13V LNB" is reduced to "13V" here, and the line below the loop completes it to "13V+22KHz
    // LNB".
    for (const char c : kLnbSupplyTexts[supply]) {
        if (c != ' ' && c != 'L' && c != 'N' && c != 'B') {
            text.Append({&c, 1});
        }
    }
    text.Append("+22KHz LNB");
}

// Finds the two bytes by building all twelve texts the decoder can make and comparing each. Both
// directions thus share AppendLnbText and cannot drift apart. "13V+22KHz LNB" matches at supply 2
// and tone 1.
std::optional<PlanEntry> LnbEntry(std::string_view text) {
    for (uint8_t supply = 0; supply < kLnbSupplyTexts.size(); ++supply) {
        for (uint8_t tone = 0; tone < 2; ++tone) {
            TextBuffer lnb;
            AppendLnbText(supply, tone, lnb);
            if (lnb.View() == text) {
                return PlanEntry::OfBytes(PlanEntryCode::Lnb, supply, tone);
            }
        }
    }
    return std::nullopt;
}

// The whole text must match: "PAL DK" gives the bytes 1, 2, 0, while "PAL" alone gives nothing.
std::optional<PlanEntry> SystemEntry(std::string_view text) {
    for (const SystemBytes& system : kSystemBytes) {
        if (system.text == text) {
            return PlanEntry::OfBytes(PlanEntryCode::System, system.family, system.standard,
                                      system.mono);
        }
    }
    return std::nullopt;
}

template <size_t N>
std::optional<PlanEntry> ByteEntry(PlanEntryCode code, const std::array<std::string_view, N>& texts,
                                   std::string_view text) {
    const std::optional<uint8_t> value = ValueOf(texts, text);
    if (!value) {
        return std::nullopt;
    }
    return PlanEntry::OfBytes(code, *value);
}

// Passes a missing number on as a missing entry, so a text that cannot be read or does not fit
// never becomes an entry with the value 0.
std::optional<PlanEntry> NumberEntry(PlanEntryCode code, std::optional<uint32_t> number) {
    if (!number) {
        return std::nullopt;
    }
    return PlanEntry::OfNumber(code, *number);
}

// The test is made in 64 bits, before narrowing. A cast alone would turn -1 into 4294967295.
std::optional<uint32_t> InU32(int64_t value) {
    if (value < 0 || value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// Reads the number at the start of the text, so a unit behind it does no harm, and scales it by a
// power of ten. "8.00 MHz BW" with power 3 gives 8000; digits beyond the scale are cut off, not
// rounded.
std::optional<uint32_t> ScaledU32(std::string_view text, int power) {
    const std::optional<ExactDecimal> number = ExactDecimal::ReadLeading(text);
    if (!number) {
        return std::nullopt;
    }
    return InU32(number->ScaledTruncated(power));
}

// The FF FF that ends the entries from `start`; nothing when the bytes end first.
std::optional<size_t> EntryAreaEnd(std::string_view bytes, size_t start) {
    // Moves in whole entries and tests only where an entry would begin. This matters because
    // values may contain FF FF themselves: an offset of -1 is stored as FF FF FF FF.
    for (size_t at = start; at + 2 <= bytes.size(); at += kPlanEntryBytes) {
        if (static_cast<uint8_t>(bytes[at]) == kEndByte &&
            static_cast<uint8_t>(bytes[at + 1]) == kEndByte) {
            return at;
        }
        // A last entry that is cut short means the terminator can no longer follow. When an end is
        // returned, every entry before it is complete, so the callers read them without further
        // length tests.
        if (at + kPlanEntryBytes > bytes.size()) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

PlanEntry EntryAt(std::string_view bytes, size_t at) {
    PlanEntry entry;
    entry.code = static_cast<uint8_t>(bytes[at]);
    for (size_t i = 0; i < 4; ++i) {
        entry.value[i] = static_cast<uint8_t>(bytes[at + 1 + i]);
    }
    return entry;
}

// The setting of each entry code (-1: none), by table: a switch here costs a mispredicted jump
// per entry.
constexpr std::array<int8_t, 12> kSettingOfCode = {
    -1,
    static_cast<int8_t>(ChannelSetting::System),
    static_cast<int8_t>(ChannelSetting::Type),
    static_cast<int8_t>(ChannelSetting::Lnb),
    static_cast<int8_t>(ChannelSetting::Bandwidth),
    static_cast<int8_t>(ChannelSetting::SymbolRate),
    static_cast<int8_t>(ChannelSetting::SpectralInversion),
    static_cast<int8_t>(ChannelSetting::Constellation),
    static_cast<int8_t>(ChannelSetting::Carriers),
    static_cast<int8_t>(ChannelSetting::Guard),
    static_cast<int8_t>(ChannelSetting::Offset),
    static_cast<int8_t>(ChannelSetting::CodeRate),
};

// Code 0 and codes past the table both give -1, so entries of an unknown kind can be skipped
// instead of failing the whole plan.
int SettingIndexOfCode(uint8_t code) {
    return code < kSettingOfCode.size() ? kSettingOfCode[code] : -1;
}

// The text of an entry whose code is in the table; empty when its value names none.
// `value` holds the entry's four value bytes; read in place, not copied into a PlanEntry.
void AppendEntryText(uint8_t code, std::string_view value, TextBuffer& text) {
    const auto b1 = static_cast<uint8_t>(value[0]);
    const auto b2 = static_cast<uint8_t>(value[1]);
    // Callers look the code up with SettingIndexOfCode first, so unknown codes do not arrive here.
    // A new entry code needs a case here as well as a place in kSettingOfCode.
    switch (static_cast<PlanEntryCode>(code)) {
    case PlanEntryCode::System:
        // The third value byte, which the encoder sets for the M systems, is not needed for the
        // text and is not read.
        AppendSystemText(b1, b2, text);
        break;
    case PlanEntryCode::Type:
        text.Append(TextAt(kTypeTexts, b1));
        break;
    case PlanEntryCode::Lnb:
        AppendLnbText(b1, b2, text);
        break;
    case PlanEntryCode::Bandwidth:
        AppendKhzAsMhz(ReadU32(value, 0), text);
        text.Append(" MHz BW");
        break;
    case PlanEntryCode::SymbolRate:
        // The file holds symbols per second and the text thousands of them: 6900000 becomes "6900
        // SYMB.RATE". A remainder below 1000 is dropped.
        text.AppendNumber(ReadU32(value, 0) / 1000);
        text.Append(" SYMB.RATE");
        break;
    case PlanEntryCode::SpectralInversion:
        text.Append(TextAt(kSpectralInversionTexts, b1));
        break;
    case PlanEntryCode::Constellation:
        text.Append(TextAt(kConstellationTexts, b1));
        break;
    case PlanEntryCode::Carriers:
        text.Append(TextAt(kCarriersTexts, b1));
        break;
    case PlanEntryCode::Guard:
        text.Append(TextAt(kGuardTexts, b1));
        break;
    case PlanEntryCode::Offset:
        // Offsets can be negative, so the four bytes are taken as a signed number: FF FF FF FF
        // gives "-1", not 4294967295.
        text.AppendNumber(static_cast<int32_t>(ReadU32(value, 0)));
        text.Append(" FR OFFSET");
        break;
    case PlanEntryCode::CodeRate:
        text.Append(TextAt(kCodeRateTexts, b1));
        break;
    }
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// Windows-1252 keeps ASCII as it is, so only names with other bytes need the converter.
void AssignChannelLabel(std::string_view nameBytes, uint32_t videoKhz, std::string& label) {
    if (IsAscii(nameBytes)) {
        label.assign(nameBytes);
    } else {
        label = Cp1252ToUtf8(nameBytes);
    }
    // The frequency follows the name with no blank between: "CH21" at 474000 kHz becomes
    // "CH21(474.00)". Blanks that pad the name in the file are kept.
    TextBuffer frequency;
    frequency.Append("(");
    AppendKhzAsMhz(videoKhz, frequency);
    frequency.Append(")");
    label.append(frequency.View());
}

// Reads the record at `start` into `channel`; the offset of the following record, or nothing
// (the channel untouched) when its entries run to the end of the bytes.
std::optional<size_t> ReadChannelInto(std::string_view bytes, size_t start, PlanChannel& channel) {
    // Must hold before anything is read, because ReadU32 and the name access below do not test the
    // length themselves.
    if (start + kPlanRecordFixedBytes > bytes.size()) {
        return std::nullopt;
    }
    const size_t entries = start + kPlanRecordFixedBytes;
    // The end is looked for before the first write to `channel`; this is what keeps it untouched
    // on failure.
    const std::optional<size_t> end = EntryAreaEnd(bytes, entries);
    if (!end) {
        return std::nullopt;
    }
    const uint32_t video = ReadU32(bytes, start + kPlanNameBytes);
    AssignChannelLabel(bytes.substr(start, kPlanNameBytes), video, channel.label);
    TextBuffer text;
    // The video frequency stays a whole number of kHz, while the centre frequency below is turned
    // into MHz with two decimals. VideoKhzOf and CentreKhzOf scale accordingly on the way back.
    text.AppendNumber(video);
    channel.video.assign(text.View());
    // The buffer is used again for the next text. Without the reset, the new text would be added
    // behind the old one.
    text.size = 0;
    AppendKhzAsMhz(ReadU32(bytes, start + kPlanNameBytes + 4), text);
    channel.centre.assign(text.View());
    // If a code occurs twice in a record, the later entry wins, provided its value yields a text.
    for (size_t at = entries; at < *end; at += kPlanEntryBytes) {
        const auto code = static_cast<uint8_t>(bytes[at]);
        const int setting = SettingIndexOfCode(code);
        if (setting < 0) {
            continue;
        }
        text.size = 0;
        AppendEntryText(code, bytes.substr(at + 1, 4), text);
        // A known code with an unknown value leaves the setting as it was instead of emptying it.
        if (text.size > 0) {
            channel.settings[static_cast<size_t>(setting)].assign(text.View());
        }
    }
    return *end + kPlanRecordTerminatorBytes;
}

} // namespace

// The inverse of OfNumber. The casts come before the shifts because a uint8_t is promoted to int,
// where shifting a large byte by 24 would reach the sign bit.
uint32_t PlanEntry::Number() const {
    return static_cast<uint32_t>(value[0]) | static_cast<uint32_t>(value[1]) << 8 |
           static_cast<uint32_t>(value[2]) << 16 | static_cast<uint32_t>(value[3]) << 24;
}

// Stores the number low byte first whatever the machine's own byte order: 8000 becomes 40 1F 00
// 00.
PlanEntry PlanEntry::OfNumber(PlanEntryCode code, uint32_t number) {
    PlanEntry entry;
    entry.code = static_cast<uint8_t>(code);
    for (size_t i = 0; i < 4; ++i) {
        entry.value[i] = static_cast<uint8_t>(number >> (8 * i));
    }
    return entry;
}

// For entries whose value is up to three separate bytes rather than one number; the fourth byte is
// always 0.
PlanEntry PlanEntry::OfBytes(PlanEntryCode code, uint8_t b1, uint8_t b2, uint8_t b3) {
    PlanEntry entry;
    entry.code = static_cast<uint8_t>(code);
    entry.value = {b1, b2, b3, 0};
    return entry;
}

// An area that begins with its terminator is valid and gives an empty list. Only a missing
// terminator gives nothing.
std::optional<PlanEntryArea> WalkPlanEntries(std::string_view bytes, size_t start) {
    const std::optional<size_t> end = EntryAreaEnd(bytes, start);
    if (!end) {
        return std::nullopt;
    }
    PlanEntryArea area;
    area.terminator = *end;
    area.entries.reserve((*end - start) / kPlanEntryBytes);
    for (size_t at = start; at < *end; at += kPlanEntryBytes) {
        area.entries.push_back(EntryAt(bytes, at));
    }
    return area;
}

// Returns nothing both for an unknown code and for a known code whose value has no text, so a
// result always holds a text that is not empty.
std::optional<DecodedSetting> DecodePlanEntry(const PlanEntry& entry) {
    const int setting = SettingIndexOfCode(entry.code);
    if (setting < 0) {
        return std::nullopt;
    }
    TextBuffer text;
    AppendEntryText(entry.code,
                    {reinterpret_cast<const char*>(entry.value.data()), entry.value.size()}, text);
    if (text.size == 0) {
        return std::nullopt;
    }
    return DecodedSetting{static_cast<ChannelSetting>(setting), std::string(text.View())};
}

// Nothing means that no entry can be made: the text is empty, not in the table, or its number is
// missing or out of range. The caller cannot tell these apart from the result.
std::optional<PlanEntry> EncodePlanSetting(ChannelSetting setting, std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    switch (setting) {
    case ChannelSetting::Type:
        return ByteEntry(PlanEntryCode::Type, kTypeTexts, text);
    case ChannelSetting::System:
        return SystemEntry(text);
    // A negative offset is stored in two's complement: -125000 becomes 0xFFFE17B8. The conversion
    // to uint32_t and the signed cast in AppendEntryText undo each other.
    case ChannelSetting::Offset: {
        const std::optional<int32_t> offset = OffsetHzOf(text);
        return offset ? std::optional(PlanEntry::OfNumber(PlanEntryCode::Offset,
                                                          static_cast<uint32_t>(*offset)))
                      : std::nullopt;
    }
    case ChannelSetting::Bandwidth:
        return NumberEntry(PlanEntryCode::Bandwidth, BandwidthKhzOf(text));
    case ChannelSetting::Lnb:
        return LnbEntry(text);
    case ChannelSetting::SymbolRate:
        return NumberEntry(PlanEntryCode::SymbolRate, SymbolRateOf(text));
    case ChannelSetting::SpectralInversion:
        return ByteEntry(PlanEntryCode::SpectralInversion, kSpectralInversionTexts, text);
    case ChannelSetting::CodeRate:
        return ByteEntry(PlanEntryCode::CodeRate, kCodeRateTexts, text);
    case ChannelSetting::Constellation:
        return ByteEntry(PlanEntryCode::Constellation, kConstellationTexts, text);
    case ChannelSetting::Carriers:
        return ByteEntry(PlanEntryCode::Carriers, kCarriersTexts, text);
    case ChannelSetting::Guard:
        return ByteEntry(PlanEntryCode::Guard, kGuardTexts, text);
    }
    return std::nullopt;
}

// The span refers to a constant array, so it stays valid for the whole run of the program.
std::span<const ChannelSetting> RecordEntryOrder() {
    return kRecordEntryOrder;
}

std::string EncodeChannelName(std::string_view label) {
    // Converted before it is measured, because the field is counted in file bytes: a letter that
    // takes two bytes in UTF-8 can take one here.
    const std::string name = Utf8ToCp1252(SplitChannelLabel(label).name);
    // A name that is too long loses its beginning and keeps its end. A short one is padded with
    // blanks on the left, so the result always has exactly kPlanNameBytes bytes.
    const std::string kept =
        name.size() > kPlanNameBytes ? name.substr(name.size() - kPlanNameBytes) : name;
    return std::string(kPlanNameBytes - kept.size(), ' ') + kept;
}

std::optional<ChannelRecordRead> ReadChannelRecord(std::string_view bytes, size_t start) {
    ChannelRecordRead read;
    const std::optional<size_t> next = ReadChannelInto(bytes, start, read.channel);
    if (!next) {
        return std::nullopt;
    }
    read.next = *next;
    return read;
}

std::optional<PlanHeaderRead> ReadPlanHeader(std::string_view bytes) {
    // The first three bytes are the channel count and the plan kind, and the default entries start
    // right behind them.
    if (bytes.size() < 3) {
        return std::nullopt;
    }
    const std::optional<PlanEntryArea> area = WalkPlanEntries(bytes, 3);
    if (!area) {
        return std::nullopt;
    }
    PlanHeaderRead header;
    // The count takes two bytes, low byte first: 2C 01 is 300.
    header.channelCount =
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
    header.kind = static_cast<uint8_t>(bytes[2]);
    header.defaults = area->entries;
    // The terminator of the header fills the space of a whole entry, unlike the one of a record.
    // If the image ends right after FF FF, this offset lies beyond the bytes, which
    // DecodeImageUpTo allows for.
    header.firstRecord = area->terminator + kPlanEntryBytes;
    return header;
}

void ApplyHeaderEntry(const PlanEntry& entry, PlanRecord& record) {
    // The header has fields for codes 1 to 4 only: system, type, LNB and bandwidth. Other entries
    // are ignored, even those that would be valid in a channel record.
    if (entry.code < 1 || entry.code > 4) {
        return;
    }
    std::optional<DecodedSetting> decoded = DecodePlanEntry(entry);
    // A value without a text leaves the field as it was.
    if (!decoded) {
        return;
    }
    switch (decoded->setting) {
    case ChannelSetting::System:
        record.m_strHeaderSystem = std::move(decoded->text);
        break;
    case ChannelSetting::Type:
        record.m_strHeaderType = std::move(decoded->text);
        break;
    case ChannelSetting::Lnb:
        record.m_strHeaderLnb = std::move(decoded->text);
        break;
    case ChannelSetting::Bandwidth:
        record.m_strHeaderBandwidth = std::move(decoded->text);
        break;
    default:
        break;
    }
}

namespace {

// DecodePlanImage, also giving where the plan's bytes end: after its header or its last record.
PlanImageStatus DecodeImageUpTo(std::string_view bytes, PlanRecord& record,
                                const std::function<bool(size_t done, size_t total)>& onBytes,
                                size_t& end) {
    // Nothing has been written to `record` when this fails. The later failures leave the header
    // fields and the channels read so far in it.
    const std::optional<PlanHeaderRead> header = ReadPlanHeader(bytes);
    if (!header) {
        return PlanImageStatus::NoHeaderEnd;
    }
    record.m_nChannelCount = header->channelCount;
    // Any other kind leaves the band unchanged. PlanImageProblem starts with an empty record and
    // so recognises an unknown kind by its empty band.
    if (header->kind == kPlanKindSat) {
        record.m_strBand = "SAT";
    } else if (header->kind == kPlanKindTer) {
        record.m_strBand = "TER";
    }
    for (const PlanEntry& entry : header->defaults) {
        ApplyHeaderEntry(entry, record);
    }
    size_t at = header->firstRecord;
    // The header's count is a hint only; the bytes decide how many records there are.
    if (at <= bytes.size()) {
        // Limits the reservation to what the bytes could hold, so a count of 65535 in a short
        // image does not claim memory for 65535 channels. The test around it keeps the unsigned
        // subtraction from wrapping.
        const size_t mostRecords = (bytes.size() - at) / kPlanMinRecordBytes;
        record.m_channels.reserve(record.m_channels.size() +
                                  std::min<size_t>(header->channelCount, mostRecords));
    }
    // Ends when fewer bytes are left than the smallest record needs. Such a remainder is no error
    // here; the caller can find it by comparing `end` with the size.
    while (at <= bytes.size() && bytes.size() - at >= kPlanMinRecordBytes) {
        // Reports whenever the number of channels is a multiple of 4096, which includes 0 before
        // the first record of an empty plan. A callback that returns false stops the reading.
        if (onBytes && record.m_channels.size() % kChannelsBetweenReports == 0 &&
            !onBytes(at, bytes.size())) {
            return PlanImageStatus::Stopped;
        }
        // The channel is created in the list and filled in place, which saves a copy. It must
        // therefore be removed again when its record turns out to have no end.
        PlanChannel& channel = record.m_channels.emplace_back();
        const std::optional<size_t> next = ReadChannelInto(bytes, at, channel);
        if (!next) {
            record.m_channels.pop_back();
            return PlanImageStatus::EntriesRunToEnd;
        }
        at = *next;
    }
    // `at` can lie past the end after a header that closes the image, so it is cut back to the
    // size. `end` is set only on this successful path.
    end = std::min(at, bytes.size());
    return PlanImageStatus::Read;
}

} // namespace

PlanImageStatus DecodePlanImage(std::string_view bytes, PlanRecord& record,
                                const std::function<bool(size_t done, size_t total)>& onBytes) {
    size_t end = 0;
    return DecodeImageUpTo(bytes, record, onBytes, end);
}

// Read and Stopped give an empty text: neither is a fault of the image.
std::string PlanImageStatusText(PlanImageStatus status) {
    switch (status) {
    case PlanImageStatus::NoHeaderEnd:
        return "Channel plan header has no end";
    case PlanImageStatus::EntriesRunToEnd:
        return "Channel plan record has no end";
    case PlanImageStatus::Read:
    case PlanImageStatus::Stopped:
        break;
    }
    return {};
}

// An empty result means that no problem was found. The size is tested first, so an oversized image
// is not decoded at all, and the plan decoded for the other tests is thrown away.
std::string PlanImageProblem(std::string_view bytes) {
    if (bytes.size() > kPlanMaxFileBytes) {
        return "Channel plan larger than a plan can be";
    }
    PlanRecord record;
    size_t end = 0;
    // With an empty callback nothing can stop the reading, so a status other than Read stands for
    // a real fault and has a text.
    const PlanImageStatus status = DecodeImageUpTo(bytes, record, {}, end);
    if (status != PlanImageStatus::Read) {
        return PlanImageStatusText(status);
    }
    if (record.m_strBand.empty()) {
        return "Channel plan without band";
    }
    // Stricter than DecodePlanImage, which accepts a short remainder: here three bytes left over
    // are reported as "3 bytes follow the end of the channel plan".
    return end == bytes.size()
               ? std::string()
               : std::to_string(bytes.size() - end) + " bytes follow the end of the channel plan";
}

std::optional<uint32_t> VideoKhzOf(std::string_view videoText) {
    return ScaledU32(videoText, 0);
}

// The text is in MHz and the file in kHz, hence the power of 3: "474.00" gives 474000.
std::optional<uint32_t> CentreKhzOf(std::string_view centreMhzText) {
    return ScaledU32(centreMhzText, 3);
}

std::optional<uint32_t> BandwidthKhzOf(std::string_view bandwidthText) {
    return ScaledU32(bandwidthText, 3);
}

std::optional<uint32_t> SymbolRateOf(std::string_view symbolRateText) {
    const std::optional<uint32_t> kiloSymbols = ScaledU32(symbolRateText, 0);
    // Tested before multiplying, because unsigned arithmetic would wrap silently. The highest rate
    // that passes is 4294967, which gives 4294967000.
    if (!kiloSymbols || *kiloSymbols > std::numeric_limits<uint32_t>::max() / 1000) {
        return std::nullopt;
    }
    return *kiloSymbols * 1000;
}

// Has its own range test because offsets are signed, while ScaledU32 refuses anything below zero.
// Decimals are cut off.
std::optional<int32_t> OffsetHzOf(std::string_view offsetText) {
    const std::optional<ExactDecimal> number = ExactDecimal::ReadLeading(offsetText);
    if (!number) {
        return std::nullopt;
    }
    const int64_t value = number->Truncated();
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// Uses the same routine as the record reader, so a label built here is identical to the one a
// loaded plan would show.
std::string ChannelLabelOf(std::string_view nameBytes, uint32_t videoKhz) {
    std::string label;
    AssignChannelLabel(nameBytes, videoKhz, label);
    return label;
}

std::string CentreTextOf(uint32_t centreKhz) {
    TextBuffer text;
    AppendKhzAsMhz(centreKhz, text);
    return std::string(text.View());
}
