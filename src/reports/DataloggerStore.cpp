/*
 * Holds the decoded measurements and turns their raw bytes into the texts shown in reports. Values
 * are three-byte triples in one flat table, addressed by channel, kind position and test point.
 * Kinds must be set for the channels first, then SetTestPointCount lays out the table, and only
 * then can triples be filled. Reading goes through Value, on which the report and dBµV forms build
 * by adding units or converting levels.
 */
#include "reports/DataloggerStore.h"

#include "reports/ReportClock.h"

#include <charconv>
#include <cmath>
#include <numeric>

namespace {

constexpr uint8_t kFlagMore = 0x80;
constexpr uint8_t kFlagLess = 0x40;
// Both single flags together, so a switch on the byte tells the three cases apart.
constexpr uint8_t kFlagInvalid = 0xC0;

// 653 gives "65.3"; one decimal is written even for whole values, so 650 gives "65.0".
std::string Tenths(unsigned magnitude) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude / 10.0,
                                      std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

std::string Prefix(int kind, uint8_t flag) {
    if (kind == MK_LEVEL) {
        // For a level only the top two bits are flags, so 0x81 still means ">". For other kinds
        // the whole byte must match, and 0x81 gives no prefix.
        flag &= kFlagInvalid;
    }
    switch (flag) {
    case kFlagMore:
        return ">";
    case kFlagLess:
        return "<";
    case kFlagInvalid:
        return "!!";
    default:
        return {};
    }
}

// The second and third bytes form a 16-bit two's complement number, low byte first. 85 FF (hex) is
// 0xFF85, whose magnitude is 0x7A + 1 = 123, shown as "-12.3", or as "-123" for an offset, which
// is in whole units.
std::string SignedNumber(int kind, const ValueTriple& triple) {
    const unsigned raw = triple[1] | (triple[2] << 8);
    const bool negative = (raw & 0x8000) != 0;
    const unsigned magnitude = negative ? ((raw ^ 0xFFFF) + 1) : raw;
    const std::string digits = kind == MK_OFFSET ? std::to_string(magnitude) : Tenths(magnitude);
    return negative ? "-" + digits : digits;
}

// The second byte is the mantissa in tenths and the third the exponent. The exponent's sign is
// ignored: both 04 and FC (hex) give "E-4", so 25 with either reads "2.5E-4".
std::string ErrorRate(const ValueTriple& triple) {
    const uint8_t exponent = triple[2];
    const unsigned magnitude = (exponent & 0x80) ? ((exponent ^ 0xFF) + 1) : exponent;
    return Tenths(triple[1]) + "E-" + std::to_string(magnitude);
}

std::string MpegStatus(uint8_t status, const DataloggerTexts& texts) {
    if (status == 0) {
        return texts.unlocked;
    }
    return status == 1 ? texts.locked : std::string();
}

std::string Cell(int kind, const ValueTriple& triple, const DataloggerTexts& texts) {
    // Tested first because here the first byte is the status itself, not a flag.
    if (kind == MK_MPEG2) {
        return MpegStatus(triple[0], texts);
    }
    if (kind < 0 || kind >= kMeasurementKindCount) {
        return {};
    }
    std::string prefix = Prefix(kind, triple[0]);
    // An invalid reading shows the mark alone, without the number stored beside it.
    if (prefix == "!!") {
        return prefix;
    }
    return prefix + (IsErrorRateKind(kind) ? ErrorRate(triple) : SignedNumber(kind, triple));
}

// What turns a level of the unit code into dBµV, in hundredths of a dB.
long DbuvShiftInHundredths(uint8_t unitCode) {
    switch (unitCode) {
    case 2:
        return 6000; // dBmV
    case 3:
        return 10875; // dBm at 75 ohms
    default:
        return 0;
    }
}

// One decimal, or two when the hundredths are not 0.
std::string HundredthsText(long hundredths) {
    const unsigned long magnitude =
        static_cast<unsigned long>(hundredths < 0 ? -hundredths : hundredths);
    // The sign is written apart because the whole part may be 0: -5 gives "-0.05". 4520 gives
    // "45.2" and 4525 gives "45.25".
    std::string text = (hundredths < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
                       std::to_string(magnitude / 10 % 10);
    return magnitude % 10 == 0 ? text : text + std::to_string(magnitude % 10);
}

} // namespace

// Converts the displayed text, keeping a leading "<" or ">": "<-30.5" in dBm is -3050 + 10875 =
// 7825 hundredths, so "<78.25". Text that is not one optional sign and a plain number, such as
// "!!", comes back unchanged.
std::string LevelInDbuv(const std::string& valueText, uint8_t unitCode) {
    const long shift = DbuvShiftInHundredths(unitCode);
    const size_t numberAt = valueText.find_first_not_of("<>");
    if (shift == 0 || numberAt == std::string::npos || numberAt > 1) {
        return valueText;
    }
    double number = 0;
    const char* end = valueText.data() + valueText.size();
    const auto read = std::from_chars(valueText.data() + numberAt, end, number);
    if (read.ec != std::errc() || read.ptr != end) {
        return valueText;
    }
    // Rounding to whole hundredths before adding keeps binary fractions out of the result.
    return valueText.substr(0, numberAt) + HundredthsText(std::lround(number * 100) + shift);
}

std::string LevelUnitText(uint8_t unitCode) {
    switch (unitCode) {
    case 1:
        return "dB\u00B5V";
    case 2:
        return "dBmV";
    case 3:
        return "dBm";
    // Callers take the empty text to mean that the code names no level unit.
    default:
        return {};
    }
}

bool IsAnalogStandard(const std::string& standard) {
    return SameTextIgnoringCase(standard, "Anologic");
}

std::string MonthName(int month) {
    static const char* const kNames[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    return month >= 1 && month <= 12 ? kNames[month - 1] : std::string();
}

// Needs the minute field, else the text is empty. An hour above 23 or a minute above 59 drops only
// the time, and an unknown month drops out with its space, as in "5 2009".
std::string RecordingDateText(const DataloggerIdentification& id) {
    if (!id.HasMinute()) {
        return {};
    }
    const std::string month = id.strMonth.empty() ? std::string() : id.strMonth + " ";
    const std::string date = std::to_string(id.byDay) + " " + month + std::to_string(id.nYear);
    if (id.byHour > 23 || id.byMinute > 59) {
        return date;
    }
    return date + " " + TwoDigits(id.byHour) + ":" + TwoDigits(id.byMinute);
}

int DataloggerStore::KindCount(size_t c) const {
    return c < m_kinds.size() ? static_cast<int>(m_kinds[c].size()) : 0;
}

// Returns MK_NONE for positions outside the table, so callers can ask without checking the range
// first.
int DataloggerStore::Slot(size_t c, size_t i) const {
    if (c >= m_kinds.size() || i >= m_kinds[c].size()) {
        return MK_NONE;
    }
    return m_kinds[c][i];
}

std::string DataloggerStore::KindName(size_t c, size_t i) const {
    const int kind = Slot(c, i);
    // The global KindName is meant, not this method. The MK_NONE test precedes channels[c], which
    // must exist for each channel that has kinds.
    return kind == MK_NONE ? std::string() : ::KindName(kind, channels[c].strStandard, texts);
}

std::string DataloggerStore::Unit(size_t c, size_t i) const {
    const int kind = Slot(c, i);
    if (IsLevelKind(kind)) {
        // With mixed units no single one fits the column, so it stays empty and ReportValue puts
        // the unit beside each value instead.
        return mixedLevelUnits || unitCodes.empty() ? std::string() : LevelUnitText(unitCodes[0]);
    }
    if (IsDbKind(kind)) {
        return "dB";
    }
    return kind == MK_OFFSET ? "kHz" : std::string();
}

std::string DataloggerStore::Value(size_t c, size_t i, size_t t) const {
    const ValueTriple* triple = FindTriple(c, i, t);
    return triple ? Cell(Slot(c, i), *triple, texts) : std::string();
}

std::string DataloggerStore::ReportValue(size_t c, size_t i, size_t t) const {
    const std::string value = Value(c, i, t);
    if (!mixedLevelUnits || !IsLevelKind(Slot(c, i)) || t >= unitCodes.size()) {
        return value;
    }
    const std::string unit = LevelUnitText(unitCodes[t]);
    return unit.empty() ? value : value + " " + unit;
}

// Searches from the end, so when a kind occurs twice in a channel the later one is used; -1 means
// it is absent.
int DataloggerStore::LastSlotOf(int kind, size_t c) const {
    for (int i = KindCount(c) - 1; i >= 0; --i) {
        if (Slot(c, i) == kind) {
            return i;
        }
    }
    return -1;
}

// For a level kind t must be a valid test point, since unitCodes[t] is read without a check.
std::string DataloggerStore::KindText(int kind, size_t t, size_t c) const {
    const int i = LastSlotOf(kind, c);
    if (i < 0) {
        return {};
    }
    const std::string cell = Value(c, i, t);
    if (IsLevelKind(kind)) {
        const std::string unit = LevelUnitText(unitCodes[t]);
        return unit.empty() ? cell : cell + " " + unit;
    }
    if (IsDbKind(kind) || kind == MK_OFFSET) {
        return cell == "!!" ? cell : cell + (kind == MK_OFFSET ? " kHz" : " dB");
    }
    return cell;
}

std::string DataloggerStore::DbuvKindText(int kind, size_t t, size_t c) const {
    const int i = LastSlotOf(kind, c);
    // Falls back to the plain text for an absent kind, a kind that is not a level, or a unit code
    // that cannot be converted.
    if (i < 0 || !IsLevelKind(kind) || LevelUnitText(unitCodes[t]).empty()) {
        return KindText(kind, t, c);
    }
    return DbuvValue(c, i, t) + " " + LevelUnitText(kDbuvUnitCode);
}

std::string DataloggerStore::DbuvValue(size_t c, size_t i, size_t t) const {
    const std::string value = Value(c, i, t);
    if (!IsLevelKind(Slot(c, i)) || t >= unitCodes.size()) {
        return value;
    }
    return LevelInDbuv(value, unitCodes[t]);
}

// Does not touch the value table: SetTestPointCount must run afterwards to give the new kinds
// their places.
void DataloggerStore::SetChannelKinds(size_t c, std::vector<int> kinds) {
    if (m_kinds.size() <= c) {
        m_kinds.resize(c + 1);
    }
    m_kinds[c] = std::move(kinds);
}

// Gives each channel a base, the number of slots before it. Channels with 2 and 3 kinds get bases
// 0 and 2, and 4 test points then need 5 * 4 = 20 triples. Names, unit codes and values from
// before are wiped.
void DataloggerStore::SetTestPointCount(size_t count) {
    m_slotBase.assign(m_kinds.size(), 0);
    m_slotCount = 0;
    for (size_t c = 0; c < m_kinds.size(); ++c) {
        m_slotBase[c] = m_slotCount;
        m_slotCount += m_kinds[c].size();
    }
    testPoints.assign(count, {});
    unitCodes.assign(count, 0);
    m_triples.assign(m_slotCount * count, ValueTriple{});
}

// The readings of one slot lie side by side by test point. With bases 0 and 2 and 4 test points,
// channel 1, kind 1, point 3 is (2 + 1) * 4 + 3 = 15. Nothing is checked, so the indexes must lie
// inside the layout.
ValueTriple& DataloggerStore::Triple(size_t c, size_t i, size_t t) {
    return m_triples[(m_slotBase[c] + i) * testPoints.size() + t];
}

const ValueTriple* DataloggerStore::FindTriple(size_t c, size_t i, size_t t) const {
    // The last test covers kinds set after the table was laid out, which have no base yet.
    if (c >= m_kinds.size() || i >= m_kinds[c].size() || t >= testPoints.size() ||
        c >= m_slotBase.size()) {
        return nullptr;
    }
    return &m_triples[(m_slotBase[c] + i) * testPoints.size() + t];
}
