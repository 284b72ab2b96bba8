#include "plans/PlanFileCodec.h"

#include "core/ExactDecimal.h"
#include "core/TextCodec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace {

using namespace std::string_view_literals;

constexpr uint8_t kEndByte = 0xFF;

// Code-byte values b1 of the one-byte attributes, indexed by the value.
constexpr std::array kTypeTexts = {"DVB-T/H"sv, "DVB-C"sv,  "DVB-S"sv,     "ANALOG"sv,
                                   "DSS"sv,     "8-VSB"sv,  "ITU J.83B"sv, "DVB-S2"sv,
                                   ""sv,        "DVB-T2"sv, "ISDB-T"sv};
constexpr std::array kSpectralInversionTexts = {"SP.INV.OFF"sv, "SP.INV.ON"sv};
constexpr std::array kConstellationTexts = {
    "16 QAM CONSTEL"sv,  "32 QAM CONSTEL"sv, "64 QAM CONSTEL"sv, "128 QAM CONSTEL"sv,
    "256 QAM CONSTEL"sv, "QPSK CONSTEL"sv,   "8PSK CONSTEL"sv};
constexpr std::array kCarriersTexts = {"2K CARRIERS"sv, "8K CARRIERS"sv, "4K CARRIERS"sv};
constexpr std::array kGuardTexts = {"1/4 GUARD"sv, "1/8 GUARD"sv, "1/16 GUARD"sv, "1/32 GUARD"sv};
constexpr std::array kCodeRateTexts = {
    "1/2 CODE RATE"sv, "2/3 CODE RATE"sv, "3/4 CODE RATE"sv, "4/5 CODE RATE"sv, "5/6 CODE RATE"sv,
    "7/8 CODE RATE"sv, "6/7 CODE RATE"sv, "1/4 CODE RATE"sv, "1/3 CODE RATE"sv, "2/5 CODE RATE"sv,
    "3/5 CODE RATE"sv, "8/9 CODE RATE"sv, "9/10 CODE RATE"sv};
constexpr std::array kLnbSupplyTexts = {"EXTERNAL LNB"sv, "5V LNB"sv,  "13V LNB"sv,
                                        "15V LNB"sv,      "18V LNB"sv, "24V LNB"sv};
constexpr std::array kSystemFamilyTexts = {"SAT.ANALOG"sv, "PAL "sv, "SECAM "sv, "NTSC "sv};
constexpr std::array kSystemStandardTexts = {""sv, "BG"sv, "DK"sv, "I"sv, "M"sv, "N"sv, "L"sv};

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

constexpr std::array kRecordEntryOrder = {
    ChannelSetting::Type,      ChannelSetting::System,
    ChannelSetting::Lnb,       ChannelSetting::SpectralInversion,
    ChannelSetting::CodeRate,  ChannelSetting::Constellation,
    ChannelSetting::Carriers,  ChannelSetting::Guard,
    ChannelSetting::Bandwidth, ChannelSetting::SymbolRate,
    ChannelSetting::Offset,
};

template <size_t N>
std::optional<std::string> TextAt(const std::array<std::string_view, N>& texts, uint8_t value) {
    if (value >= N || texts[value].empty()) {
        return std::nullopt;
    }
    return std::string(texts[value]);
}

template <size_t N>
std::optional<uint8_t> ValueOf(const std::array<std::string_view, N>& texts,
                               std::string_view text) {
    const auto found = std::find(texts.begin(), texts.end(), text);
    if (text.empty() || found == texts.end()) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(found - texts.begin());
}

uint32_t ReadU32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

std::string DecimalText(int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// "%.2f" of a single-precision number, as the instrument's own tools print it.
std::string TwoDecimalsOfFloat(float value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      static_cast<double>(value), std::chars_format::fixed, 2);
    return std::string(buffer.data(), result.ptr);
}

std::string SystemText(uint8_t family, uint8_t standard) {
    std::string text;
    if (family < kSystemFamilyTexts.size()) {
        text += kSystemFamilyTexts[family];
    }
    if (standard >= 1 && standard < kSystemStandardTexts.size()) {
        text += kSystemStandardTexts[standard];
    }
    return text;
}

// With the 22 kHz tone the supply text loses its blanks and its capitals L, N and B.
std::string LnbText(uint8_t supply, uint8_t tone) {
    if (supply >= kLnbSupplyTexts.size()) {
        return {};
    }
    std::string text(kLnbSupplyTexts[supply]);
    if (tone == 1) {
        std::erase_if(text, [](char c) { return c == ' ' || c == 'L' || c == 'N' || c == 'B'; });
        text += "+22KHz LNB";
    }
    return text;
}

std::optional<PlanEntry> LnbEntry(std::string_view text) {
    for (uint8_t supply = 0; supply < kLnbSupplyTexts.size(); ++supply) {
        for (uint8_t tone = 0; tone < 2; ++tone) {
            if (LnbText(supply, tone) == text) {
                return PlanEntry::OfBytes(PlanEntryCode::Lnb, supply, tone);
            }
        }
    }
    return std::nullopt;
}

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

std::optional<PlanEntry> NumberEntry(PlanEntryCode code, std::optional<uint32_t> number) {
    if (!number) {
        return std::nullopt;
    }
    return PlanEntry::OfNumber(code, *number);
}

std::optional<uint32_t> InU32(int64_t value) {
    if (value < 0 || value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<uint32_t> ScaledU32(std::string_view text, int power) {
    const std::optional<ExactDecimal> number = ExactDecimal::ReadLeading(text);
    if (!number) {
        return std::nullopt;
    }
    return InU32(number->ScaledTruncated(power));
}

} // namespace

uint32_t PlanEntry::Number() const {
    return static_cast<uint32_t>(value[0]) | static_cast<uint32_t>(value[1]) << 8 |
           static_cast<uint32_t>(value[2]) << 16 | static_cast<uint32_t>(value[3]) << 24;
}

PlanEntry PlanEntry::OfNumber(PlanEntryCode code, uint32_t number) {
    PlanEntry entry;
    entry.code = static_cast<uint8_t>(code);
    for (size_t i = 0; i < 4; ++i) {
        entry.value[i] = static_cast<uint8_t>(number >> (8 * i));
    }
    return entry;
}

PlanEntry PlanEntry::OfBytes(PlanEntryCode code, uint8_t b1, uint8_t b2, uint8_t b3) {
    PlanEntry entry;
    entry.code = static_cast<uint8_t>(code);
    entry.value = {b1, b2, b3, 0};
    return entry;
}

std::optional<PlanEntryArea> WalkPlanEntries(std::string_view bytes, size_t start) {
    PlanEntryArea area;
    size_t at = start;
    while (at + 2 <= bytes.size()) {
        if (static_cast<uint8_t>(bytes[at]) == kEndByte &&
            static_cast<uint8_t>(bytes[at + 1]) == kEndByte) {
            area.terminator = at;
            return area;
        }
        if (at + kPlanEntryBytes > bytes.size()) {
            return std::nullopt;
        }
        PlanEntry entry;
        entry.code = static_cast<uint8_t>(bytes[at]);
        for (size_t i = 0; i < 4; ++i) {
            entry.value[i] = static_cast<uint8_t>(bytes[at + 1 + i]);
        }
        area.entries.push_back(entry);
        at += kPlanEntryBytes;
    }
    return std::nullopt;
}

std::optional<DecodedSetting> DecodePlanEntry(const PlanEntry& entry) {
    const uint8_t b1 = entry.value[0];
    std::optional<std::string> text;
    ChannelSetting setting = ChannelSetting::Type;
    switch (static_cast<PlanEntryCode>(entry.code)) {
    case PlanEntryCode::System:
        setting = ChannelSetting::System;
        text = SystemText(b1, entry.value[1]);
        break;
    case PlanEntryCode::Type:
        text = TextAt(kTypeTexts, b1);
        break;
    case PlanEntryCode::Lnb:
        setting = ChannelSetting::Lnb;
        text = LnbText(b1, entry.value[1]);
        break;
    case PlanEntryCode::Bandwidth:
        setting = ChannelSetting::Bandwidth;
        text = TwoDecimalsOfFloat(static_cast<float>(entry.Number()) / 1000.0f) + " MHz BW";
        break;
    case PlanEntryCode::SymbolRate:
        setting = ChannelSetting::SymbolRate;
        text = DecimalText(entry.Number() / 1000) + " SYMB.RATE";
        break;
    case PlanEntryCode::SpectralInversion:
        setting = ChannelSetting::SpectralInversion;
        text = TextAt(kSpectralInversionTexts, b1);
        break;
    case PlanEntryCode::Constellation:
        setting = ChannelSetting::Constellation;
        text = TextAt(kConstellationTexts, b1);
        break;
    case PlanEntryCode::Carriers:
        setting = ChannelSetting::Carriers;
        text = TextAt(kCarriersTexts, b1);
        break;
    case PlanEntryCode::Guard:
        setting = ChannelSetting::Guard;
        text = TextAt(kGuardTexts, b1);
        break;
    case PlanEntryCode::Offset:
        setting = ChannelSetting::Offset;
        text = DecimalText(static_cast<int32_t>(entry.Number())) + " FR OFFSET";
        break;
    case PlanEntryCode::CodeRate:
        setting = ChannelSetting::CodeRate;
        text = TextAt(kCodeRateTexts, b1);
        break;
    }
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return DecodedSetting{setting, std::move(*text)};
}

std::optional<PlanEntry> EncodePlanSetting(ChannelSetting setting, std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    switch (setting) {
    case ChannelSetting::Type:
        return ByteEntry(PlanEntryCode::Type, kTypeTexts, text);
    case ChannelSetting::System:
        return SystemEntry(text);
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

std::span<const ChannelSetting> RecordEntryOrder() {
    return kRecordEntryOrder;
}

std::string EncodeChannelName(std::string_view label) {
    const size_t bracket = label.rfind('(');
    const std::string name = Utf8ToCp1252(
        bracket == std::string_view::npos ? std::string_view{} : label.substr(0, bracket));
    const std::string kept =
        name.size() > kPlanNameBytes ? name.substr(name.size() - kPlanNameBytes) : name;
    return std::string(kPlanNameBytes - kept.size(), ' ') + kept;
}

std::optional<ChannelRecordRead> ReadChannelRecord(std::string_view bytes, size_t start) {
    if (start + kPlanRecordFixedBytes > bytes.size()) {
        return std::nullopt;
    }
    const std::optional<PlanEntryArea> area = WalkPlanEntries(bytes, start + kPlanRecordFixedBytes);
    if (!area) {
        return std::nullopt;
    }
    ChannelRecordRead read;
    const uint32_t video = ReadU32(bytes, start + kPlanNameBytes);
    read.channel.label = ChannelLabelOf(bytes.substr(start, kPlanNameBytes), video);
    read.channel.video = DecimalText(video);
    read.channel.centre = CentreTextOf(ReadU32(bytes, start + kPlanNameBytes + 4));
    for (const PlanEntry& entry : area->entries) {
        if (std::optional<DecodedSetting> decoded = DecodePlanEntry(entry)) {
            read.channel.Setting(decoded->setting) = std::move(decoded->text);
        }
    }
    read.next = area->terminator + kPlanRecordTerminatorBytes;
    return read;
}

std::optional<PlanHeaderRead> ReadPlanHeader(std::string_view bytes) {
    if (bytes.size() < 3) {
        return std::nullopt;
    }
    const std::optional<PlanEntryArea> area = WalkPlanEntries(bytes, 3);
    if (!area) {
        return std::nullopt;
    }
    PlanHeaderRead header;
    header.channelCount =
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
    header.kind = static_cast<uint8_t>(bytes[2]);
    header.defaults = area->entries;
    header.firstRecord = area->terminator + kPlanEntryBytes;
    return header;
}

void ApplyHeaderEntry(const PlanEntry& entry, PlanRecord& record) {
    if (entry.code < 1 || entry.code > 4) {
        return;
    }
    std::optional<DecodedSetting> decoded = DecodePlanEntry(entry);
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

PlanImageStatus DecodePlanImage(std::string_view bytes, PlanRecord& record) {
    const std::optional<PlanHeaderRead> header = ReadPlanHeader(bytes);
    if (!header) {
        return PlanImageStatus::NoHeaderEnd;
    }
    record.m_nChannelCount = header->channelCount;
    if (header->kind == kPlanKindSat) {
        record.m_strBand = "SAT";
    } else if (header->kind == kPlanKindTer) {
        record.m_strBand = "TER";
    }
    for (const PlanEntry& entry : header->defaults) {
        ApplyHeaderEntry(entry, record);
    }
    size_t at = header->firstRecord;
    while (at <= bytes.size() && bytes.size() - at >= kPlanMinRecordBytes) {
        std::optional<ChannelRecordRead> read = ReadChannelRecord(bytes, at);
        if (!read) {
            return PlanImageStatus::EntriesRunToEnd;
        }
        record.m_channels.push_back(std::move(read->channel));
        at = read->next;
    }
    return PlanImageStatus::Read;
}

std::optional<uint32_t> VideoKhzOf(std::string_view videoText) {
    return ScaledU32(videoText, 0);
}

std::optional<uint32_t> CentreKhzOf(std::string_view centreMhzText) {
    return ScaledU32(centreMhzText, 3);
}

std::optional<uint32_t> BandwidthKhzOf(std::string_view bandwidthText) {
    return ScaledU32(bandwidthText, 3);
}

std::optional<uint32_t> SymbolRateOf(std::string_view symbolRateText) {
    const std::optional<uint32_t> kiloSymbols = ScaledU32(symbolRateText, 0);
    if (!kiloSymbols || *kiloSymbols > std::numeric_limits<uint32_t>::max() / 1000) {
        return std::nullopt;
    }
    return *kiloSymbols * 1000;
}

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

std::string ChannelLabelOf(std::string_view nameBytes, uint32_t videoKhz) {
    return Cp1252ToUtf8(nameBytes) + "(" +
           TwoDecimalsOfFloat(static_cast<float>(videoKhz) / 1000.0f) + ")";
}

std::string CentreTextOf(uint32_t centreKhz) {
    return TwoDecimalsOfFloat(static_cast<float>(centreKhz) / 1000.0f);
}
