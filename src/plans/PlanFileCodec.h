#pragma once
// The byte layout of a channel plan (.CAN files, instrument images, the plan block of datalogger
// files). Works on byte buffers only; PlanStore puts the file layer on top.
//
// Header: channel count (u16 LE), kind byte (5 SAT, 7 TER), default entries, FF FF 00 00 00.
// Record: 8 name bytes, video kHz (u32 LE), centre kHz (u32 LE), entries, FF FF 00 00 00 twice.
// Entry: code byte and four value bytes.
#include "plans/PlanRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kPlanEntryBytes = 5;
inline constexpr size_t kPlanNameBytes = 8;
inline constexpr size_t kPlanRecordFixedBytes = 16; // name and two frequencies
inline constexpr size_t kPlanRecordTerminatorBytes = 10;
inline constexpr size_t kPlanMaxRecordBytes = 81;
inline constexpr size_t kPlanMaxHeaderBytes = 28;
inline constexpr size_t kPlanMaxChannels = 65535;
// The largest good plan: a full header and 65,535 full records.
inline constexpr size_t kPlanMaxFileBytes =
    kPlanMaxHeaderBytes + kPlanMaxChannels * kPlanMaxRecordBytes;
// A record is read while at least this many bytes remain from its start.
inline constexpr size_t kPlanMinRecordBytes = 25;
inline constexpr uint8_t kPlanKindSat = 5;
inline constexpr uint8_t kPlanKindTer = 7;

enum class PlanEntryCode : uint8_t {
    System = 1,
    Type = 2,
    Lnb = 3,
    Bandwidth = 4,
    SymbolRate = 5,
    SpectralInversion = 6,
    Constellation = 7,
    Carriers = 8,
    Guard = 9,
    Offset = 10,
    CodeRate = 11,
};

struct PlanEntry {
    uint8_t code = 0;
    std::array<uint8_t, 4> value{};

    // The four value bytes as a little-endian number.
    uint32_t Number() const;
    static PlanEntry OfNumber(PlanEntryCode code, uint32_t number);
    static PlanEntry OfBytes(PlanEntryCode code, uint8_t b1, uint8_t b2 = 0, uint8_t b3 = 0);
    bool operator==(const PlanEntry&) const = default;
};

// The entries from `start`, taken 5 bytes at a time up to the entry whose code pair is FF FF.
// Nothing when the bytes end first (an incomplete entry counts as running to the end).
struct PlanEntryArea {
    std::vector<PlanEntry> entries;
    size_t terminator = 0; // offset of the FF FF
};
std::optional<PlanEntryArea> WalkPlanEntries(std::string_view bytes, size_t start);

// What one entry says: the setting it sets and its text. Nothing for codes outside the table and
// for values that name no text (Type 8 included).
struct DecodedSetting {
    ChannelSetting setting;
    std::string text;
};
std::optional<DecodedSetting> DecodePlanEntry(const PlanEntry& entry);

// The entry of a setting's text. Nothing for an empty text, a text outside the setting's
// vocabulary, or a number that does not fit its four bytes. The tone texts the reader makes for
// 5 V, 15 V, 24 V and the external LNB ("15V+22KHz LNB", "EXTERA+22KHz LNB", ...) are written as
// their supply with tone 1. Offsets are written as signed 32-bit numbers.
std::optional<PlanEntry> EncodePlanSetting(ChannelSetting setting, std::string_view text);
// The entry order of a channel record: Type, Syst., LNB, Sp.Inv., Code R., Const., Carr., Guard,
// BW, Symb.R, Offset.
std::span<const ChannelSetting> RecordEntryOrder();

// Name bytes of a label: the text before its last "(" (none: empty name) in Windows-1252, its
// last eight characters right-aligned after blanks.
std::string EncodeChannelName(std::string_view label);

// One channel record read from `start`: nothing when its entry area runs to the end of the
// bytes. The caller checks that kPlanMinRecordBytes remain.
struct ChannelRecordRead {
    PlanChannel channel;
    size_t next = 0; // offset of the following record
};
std::optional<ChannelRecordRead> ReadChannelRecord(std::string_view bytes, size_t start);

// The plan header: nothing when it is shorter than 3 bytes or has no FF FF end.
struct PlanHeaderRead {
    uint16_t channelCount = 0;
    uint8_t kind = 0;
    std::vector<PlanEntry> defaults;
    size_t firstRecord = 0;
};
std::optional<PlanHeaderRead> ReadPlanHeader(std::string_view bytes);

// A header entry applied to the four header texts of a record (codes 1-4; others ignored; a
// value that names no text leaves the text as it was).
void ApplyHeaderEntry(const PlanEntry& entry, PlanRecord& record);

enum class PlanImageStatus { Read, NoHeaderEnd, EntriesRunToEnd, Stopped };
// Fills the record from a whole image: count, band (kind 5 or 7 only), header texts, channels.
// The record is expected empty; after a failure it holds what was read so far. `onBytes(done,
// total)` runs now and then as the records are read; false stops the reading.
PlanImageStatus DecodePlanImage(std::string_view bytes, PlanRecord& record,
                                const std::function<bool(size_t done, size_t total)>& onBytes = {});
// Why an image failed to decode, for the log.
std::string PlanImageStatusText(PlanImageStatus status);
// Why the bytes are not one received plan: the plan reader would not list them (too large,
// damaged, of no band), or bytes follow the plan's last record (the reader leaves fewer than a
// record's worth unread, so a plan file on disk with them still loads). Empty when they are one.
std::string PlanImageProblem(std::string_view bytes);

// Number conversions of the writer: decimal texts read exactly, then truncated. Nothing when the
// text has no number or it does not fit 32 bits.
std::optional<uint32_t> VideoKhzOf(std::string_view videoText);
std::optional<uint32_t> CentreKhzOf(std::string_view centreMhzText);
std::optional<uint32_t> BandwidthKhzOf(std::string_view bandwidthText);
std::optional<uint32_t> SymbolRateOf(std::string_view symbolRateText); // symbols per second
std::optional<int32_t> OffsetHzOf(std::string_view offsetText);

// The texts the reader makes.
std::string ChannelLabelOf(std::string_view nameBytes, uint32_t videoKhz);
std::string CentreTextOf(uint32_t centreKhz);
