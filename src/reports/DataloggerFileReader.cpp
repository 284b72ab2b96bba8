/*
 * Walks a datalogger file once from front to back and fills a store, stopping at the first
 * mismatch with a reason in words. Each section is checked for length before its bytes are taken.
 * The order is fixed by dependence: the plan block gives the channels, the descriptors give each
 * channel's kinds, and the kinds give the size of a test point. An empty reason means success
 * throughout.
 */
#include "reports/DataloggerFileReader.h"

#include "core/TextCodec.h"
#include "reports/DataLoggerParser.h"

#include <cstdint>

namespace {

constexpr uint8_t kMarker = 0xDA;

// A forward-only cursor over bytes it does not own. Byte and Number do no checking, so callers ask
// Has first.
class ByteWalk {
public:
    explicit ByteWalk(std::string_view bytes) : m_bytes(bytes) {}

    size_t Left() const { return m_at <= m_bytes.size() ? m_bytes.size() - m_at : 0; }
    bool Has(size_t count) const {
        // Subtracting from the size, rather than adding count to the position, cannot overflow for
        // a large count.
        return m_at <= m_bytes.size() && count <= m_bytes.size() - m_at;
    }
    // The cast keeps bytes from 0x80 up positive where char is signed.
    uint8_t Byte() { return static_cast<uint8_t>(m_bytes[m_at++]); }
    // Lowest byte first: 10 27 00 (hex) with count 3 gives 0x2710, or 10000. A count above 4 would
    // not fit the result.
    uint32_t Number(size_t count) {
        uint32_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            value |= static_cast<uint32_t>(Byte()) << (8 * i);
        }
        return value;
    }
    std::string_view Take(size_t count) {
        const std::string_view part = m_bytes.substr(m_at, count);
        // Moves by the full count even if substr returned less, which is why Left and Has test the
        // position against the size.
        m_at += count;
        return part;
    }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

std::string WithoutZeros(std::string_view bytes) {
    std::string kept;
    for (char byte : bytes) {
        if (byte != 0) {
            kept += byte;
        }
    }
    return kept;
}

// A length of 0 is valid and leaves the other fields unset. Any other length must cover the serial
// number, and the date fields are filled only as far as the Has tests allow.
std::string ReadIdentification(ByteWalk& walk, DataloggerStore& store) {
    if (!walk.Has(1)) {
        return "the file ends before its identification length";
    }
    const uint8_t length = walk.Byte();
    store.id.byIdLength = length;
    if (length == 0) {
        return {};
    }
    if (length < kSerialBytes) {
        return "the identification block is shorter than its serial number";
    }
    if (!walk.Has(length)) {
        return "the file ends inside its identification block";
    }
    const std::string_view block = walk.Take(length);
    // Positions count from 1, so at(17) reads block[16].
    const auto at = [&](size_t position) { return static_cast<uint8_t>(block[position - 1]); };
    store.id.strSerial = InstrumentText(block.substr(0, kSerialBytes));
    if (store.id.HasDay()) {
        store.id.byDay = at(17);
    }
    if (store.id.HasYear()) {
        // Low byte first: D9 07 (hex) gives 2009.
        store.id.nYear = at(19) | (at(20) << 8);
    }
    if (store.id.HasHour()) {
        store.id.byHour = at(21);
    }
    if (store.id.HasMinute()) {
        store.id.byMinute = at(22);
        // The month stands at position 18 but is set only along with the minute; a block without
        // the minute leaves it empty.
        store.id.strMonth = MonthName(at(18));
    }
    return {};
}

// Kinds 1 and 3 subtract the offset and put the result in both frequencies: 11500000 with offset
// 10600000 gives 900000 twice. Kinds 2 and 4 subtract the frequency from the offset and change
// only fFrequency2. Other kinds change nothing.
void ApplyFrequencyOffset(DataloggerChannel& channel, uint8_t kind, uint32_t offsetKhz) {
    // Exact, since a three-byte offset is below 2^24 and a float holds such whole numbers without
    // rounding.
    const float offset = static_cast<float>(offsetKhz);
    if (kind == 1 || kind == 3) {
        channel.fFrequency2 = channel.fFrequency2 - offset;
        channel.fFrequency1 = channel.fFrequency2;
    } else if (kind == 2 || kind == 4) {
        channel.fFrequency2 = offset - channel.fFrequency2;
    }
}

// Needs the channels already filled from the plan block, because the offset is applied to the
// frequency read there.
std::string ReadDescriptors(ByteWalk& walk, DataloggerStore& store) {
    for (size_t c = 0; c < store.channels.size(); ++c) {
        const std::string where = " (channel " + std::to_string(c) + ")";
        if (!walk.Has(1)) {
            return "the file ends before a channel descriptor" + where;
        }
        const uint8_t count = walk.Byte();
        if (count > kMaxKindsPerChannel) {
            return "more than 20 measurement kinds" + where;
        }
        // The kinds, plus one byte of offset kind and three of offset.
        if (!walk.Has(count + size_t{4})) {
            return "the file ends inside a channel descriptor" + where;
        }
        std::vector<int> kinds;
        for (uint8_t i = 0; i < count; ++i) {
            kinds.push_back(walk.Byte());
        }
        DataloggerChannel& channel = store.channels[c];
        channel.nKindCount = count;
        channel.byOffsetKind = walk.Byte();
        ApplyFrequencyOffset(channel, channel.byOffsetKind, walk.Number(3));
        // Called for a channel with no kinds too, so the slot layout has an entry for each
        // channel.
        store.SetChannelKinds(c, std::move(kinds));
    }
    return {};
}

// The flags only ever turn on, so after the walk they tell what occurred anywhere in the file.
// Units are noted for level kinds alone, since the unit byte is also present at test points that
// have no level.
void NoteValueSort(DataloggerStore& store, int kind, uint8_t unitCode) {
    store.hasLevel = store.hasLevel || kind == MK_LEVEL;
    store.hasVa = store.hasVa || kind == MK_VA;
    store.hasOffset = store.hasOffset || kind == MK_OFFSET;
    if (IsLevelKind(kind)) {
        store.hasDbuv = store.hasDbuv || unitCode == 1;
        store.hasDbmv = store.hasDbmv || unitCode == 2;
        store.hasDbm = store.hasDbm || unitCode == 3;
    }
}

std::string ReadTestPoints(ByteWalk& walk, DataloggerStore& store) {
    if (!walk.Has(2)) {
        return "the file ends before its test-point count";
    }
    const uint32_t count = walk.Number(2);
    if (count > kMaxTestPoints) {
        return "more than 255 test points";
    }
    // Lays out the value table from the kinds, so it must follow ReadDescriptors and come before
    // the first Triple call.
    store.SetTestPointCount(count);
    for (size_t t = 0; t < count; ++t) {
        const std::string where = " (test point " + std::to_string(t) + ")";
        if (!walk.Has(1)) {
            return "the file ends before a test point" + where;
        }
        const uint8_t nameLength = walk.Byte();
        if (nameLength > kMaxTestPointNameBytes) {
            return "a test-point name longer than 220 bytes" + where;
        }
        // The name, one unit byte and three bytes per slot: a 5-byte name with 4 slots needs 5 + 1
        // + 12 = 18 bytes. With this passed, the loops below need no further checks.
        if (!walk.Has(nameLength + size_t{1} + 3 * store.SlotTotal())) {
            return "the file ends inside a test point" + where;
        }
        store.testPoints[t] = InstrumentText(walk.Take(nameLength));
        const uint8_t unitCode = walk.Byte();
        store.unitCodes[t] = unitCode;
        for (size_t c = 0; c < store.channels.size(); ++c) {
            for (int i = 0; i < store.KindCount(c); ++i) {
                ValueTriple& triple = store.Triple(c, i, t);
                // A braced list is evaluated left to right, so the three bytes land in file order.
                triple = {walk.Byte(), walk.Byte(), walk.Byte()};
                NoteValueSort(store, store.Slot(c, i), unitCode);
            }
        }
        // Compares the unit texts, not the codes, with those of the first test point: codes 1, 1,
        // 2 become mixed at the third, while two different codes without a text do not.
        store.mixedLevelUnits =
            store.mixedLevelUnits || LevelUnitText(unitCode) != LevelUnitText(store.unitCodes[0]);
    }
    return {};
}

} // namespace

std::string InstrumentText(std::string_view bytes) {
    return Cp1252ToUtf8(WithoutZeros(bytes));
}

std::string ReadDataloggerBytes(std::string_view bytes, DataloggerStore& store) {
    ByteWalk walk(bytes);
    if (!walk.Has(1) || walk.Byte() != kMarker) {
        return "wrong marker";
    }
    // Peeks at the length in bytes[1] without moving the walk, so one test covers the length byte
    // and the name.
    if (!walk.Has(1) || !walk.Has(1 + size_t{static_cast<uint8_t>(bytes[1])})) {
        return "the file ends inside its name";
    }
    store.fileName = InstrumentText(walk.Take(walk.Byte()));
    if (!walk.Has(3)) {
        return "the file ends before its plan length";
    }
    const uint32_t planLength = walk.Number(3);
    if (!walk.Has(planLength)) {
        return "the plan block runs past the end of the file";
    }
    // Guards the reads of plan[0] to plan[2] further down.
    if (planLength < 3) {
        return "the plan block is shorter than its channel count and kind";
    }
    const std::string_view plan = walk.Take(planLength);
    switch (CDataLoggerParser::DecodePlanBlock(plan, store)) {
    case PlanBlockResult::TooManyRecords:
        return "more than 255 plan records";
    case PlanBlockResult::Stopped:
        return "the plan block breaks off (" + std::to_string(store.attributes.size()) +
               " records read)";
    case PlanBlockResult::Decoded:
        break;
    }
    const size_t channelCount =
        static_cast<uint8_t>(plan[0]) | (static_cast<uint8_t>(plan[1]) << 8);
    if (channelCount > kMaxDataloggerChannels) {
        return "more than 255 channels";
    }
    // The decoder adds one attribute text per record, so their number is the count of records
    // really present.
    if (channelCount != store.attributes.size()) {
        return "the plan counts " + std::to_string(channelCount) + " channels but holds " +
               std::to_string(store.attributes.size()) + " records";
    }
    store.planKind = static_cast<uint8_t>(plan[2]);
    // The decoder only grows the channel list, so this also drops extra channels from a store used
    // before.
    store.channels.resize(channelCount);
    if (std::string reason = ReadIdentification(walk, store); !reason.empty()) {
        return reason;
    }
    if (std::string reason = ReadDescriptors(walk, store); !reason.empty()) {
        return reason;
    }
    if (std::string reason = ReadTestPoints(walk, store); !reason.empty()) {
        return reason;
    }
    // Leftover bytes mean that some count or length did not describe the file, so it is refused
    // even though each section was read.
    if (walk.Left() != 0) {
        return std::to_string(walk.Left()) + " bytes follow the last test point";
    }
    return {};
}
