#pragma once
// The measurements of one datalogger file, sized by the file. Texts are formatted on demand from
// the stored value triples, so a full file costs a few megabytes, not millions of strings.
#include "reports/MeasurementKind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a file may hold; a file beyond these is refused.
inline constexpr size_t kMaxDataloggerChannels = 255; // channels and plan records
inline constexpr size_t kMaxKindsPerChannel = 20;
inline constexpr size_t kMaxTestPoints = 255;
inline constexpr size_t kMaxTestPointNameBytes = 220;
inline constexpr size_t kSerialBytes = 16;

// One channel of the file's embedded plan. Frequencies in kHz, after the descriptor's offset.
struct DataloggerChannel {
    std::string strName;
    float fFrequency1 = 0; // video (vision carrier)
    float fFrequency2 = 0; // centre
    std::string strSoundSystem;
    float fSoundOffset = 0; // MHz
    std::string strStandard;
    int nKindCount = 0;
    uint8_t byOffsetKind = 0;
};

// Level units of a test point: 1 dBµV, 2 dBmV, 3 dBm; others: none.
std::string LevelUnitText(uint8_t unitCode);
inline constexpr uint8_t kDbuvUnitCode = 1;

// A level value text (flags kept) in dBµV, the unit of the regulatory reports and the
// certificate, from the unit of its test point: dBµV = dBmV + 60 = dBm + 108.75 (75 ohms). Exact:
// one decimal, two where the dBm shift leaves hundredths ("-42.0" dBm is "66.75"). Texts without
// a number ("!!") and unknown unit codes stay as they are.
std::string LevelInDbuv(const std::string& valueText, uint8_t unitCode);

// Vision-to-sound carrier spacing in MHz of a sound system ("BG", "DK", ...); case-sensitive.
float SoundCarrierOffset(const std::string& soundSystem);
// An analogue channel: the standard word "Anologic" in any case.
bool IsAnalogStandard(const std::string& standard);

// "January" .. "December" for 1-12, else empty.
std::string MonthName(int month);

using ValueTriple = std::array<uint8_t, 3>;

struct DataloggerIdentification {
    uint8_t byIdLength = 0; // H; 0: none of the fields below was read
    std::string strSerial;
    uint8_t byDay = 0;
    std::string strMonth;
    int nYear = 0;
    uint8_t byHour = 0;
    uint8_t byMinute = 0;

    // Whether the block reaches the field (its last byte lies before the end H); a field it does
    // not reach is not in the file. The month is kept only with the minute.
    bool HasDay() const { return byIdLength > 17; }
    bool HasYear() const { return byIdLength > 20; }
    bool HasHour() const { return byIdLength > 21; }
    bool HasMinute() const { return byIdLength > 22; }
};

// "14 May 2026 09:05": the recording date and time of an identification block long enough to
// hold the minute (hour 0 and minute 0 are times like any other); empty for a shorter block. A
// time no clock shows (hour above 23, minute above 59) is left out: "14 May 2026".
std::string RecordingDateText(const DataloggerIdentification& id);

class DataloggerStore {
public:
    DataloggerTexts texts;
    std::string fileName; // the name recorded inside the file
    uint8_t planKind = 0; // 5 satellite, 7 terrestrial
    DataloggerIdentification id;
    std::vector<DataloggerChannel> channels; // index = channel number (C entries)
    std::vector<std::string> testPoints;     // names
    std::vector<uint8_t> unitCodes;          // per test point
    std::vector<std::string> attributes;     // bracketed texts per plan record
    std::string planAttributes;              // bracketed texts of the plan header

    // Set by the parse when the test points' level units differ (dBµV at one, dBm at another).
    bool mixedLevelUnits = false;
    // Set when the parse met a value of that sort.
    bool hasLevel = false, hasVa = false, hasOffset = false;
    bool hasDbm = false, hasDbmv = false, hasDbuv = false;

    size_t ChannelCount() const { return channels.size(); }
    size_t TestPointCount() const { return testPoints.size(); }
    int KindCount(size_t c) const;
    // Kind code of slot i of channel c; MK_NONE outside the channel's slots.
    int Slot(size_t c, size_t i) const;
    // Empty outside the channel's slots (and for codes outside the kind table).
    std::string KindName(size_t c, size_t i) const;
    // The unit of slot i of channel c; for a level kind the test points' one unit, and none when
    // their units differ (each value then carries its own, see ReportValue).
    std::string Unit(size_t c, size_t i) const;
    // The value text without unit, flags included (">", "<", "!!").
    std::string Value(size_t c, size_t i, size_t t) const;
    // The value as the PDF and XML reports write it beside the Unit column: a level value of a
    // file whose test points differ in unit carries its own test point's unit.
    std::string ReportValue(size_t c, size_t i, size_t t) const;
    // The value with its unit, as the kind tables hold it: the last slot of kind k in channel c.
    std::string KindText(int kind, size_t t, size_t c) const;
    // As KindText, with a level in dBµV whatever the unit of its test point (LevelInDbuv).
    std::string DbuvKindText(int kind, size_t t, size_t c) const;
    // As Value, with a level in dBµV whatever the unit of its test point (LevelInDbuv).
    std::string DbuvValue(size_t c, size_t i, size_t t) const;

    // Filled by the parser: descriptors first, then the value triples in file order.
    void SetChannelKinds(size_t c, std::vector<int> kinds);
    void SetTestPointCount(size_t count);
    ValueTriple& Triple(size_t c, size_t i, size_t t);
    size_t SlotTotal() const { return m_slotCount; }

private:
    std::vector<std::vector<int>> m_kinds; // per channel
    std::vector<size_t> m_slotBase;        // first slot number of each channel
    size_t m_slotCount = 0;
    std::vector<ValueTriple> m_triples; // (slot number) x T + t

    const ValueTriple* FindTriple(size_t c, size_t i, size_t t) const;
    // The last slot of the kind in channel c; -1 when it has none.
    int LastSlotOf(int kind, size_t c) const;
};
