#pragma once
// The measurement kinds a datalogger file can hold, by their code in the channel descriptors, and
// the one table of their names.
#include <string>
#include <string_view>

enum MeasurementKind : int {
    MK_LEVEL = 0,
    MK_VA = 1,
    MK_CN = 2,
    MK_POWER = 3,
    MK_MER = 4,
    MK_CBER = 5,
    MK_VBER = 6,
    MK_OFFSET = 7,
    MK_MPEG2 = 8,
    MK_MARGIN = 9,
    MK_REF_ICT = 10,
    MK_CN_AUTO = 11,
    MK_SER = 12,
    MK_LBER = 13,
    MK_NONE = 100, // a slot that holds no kind
};

inline constexpr int kMeasurementKindCount = 14;

// Level kinds carry the test point's unit (dBµV, dBmV, dBm).
bool IsLevelKind(int kind);
// Error rates: mantissa in tenths and an exponent byte.
bool IsErrorRateKind(int kind);
// Kinds whose values are measured in dB.
bool IsDbKind(int kind);

// The language texts among the kind names and the MPEG-2 states, taken once per parse.
struct DataloggerTexts {
    std::string level, power, locked, unlocked;
    static DataloggerTexts Current();
};

// The name of a kind in the reports and the kind tables ("OFFSET(kHz)"); kind 9 is "LINK MARGIN"
// on DVB-S2 and DVB-T2 channels, else "NOISE MARGIN". Empty for codes outside the table.
std::string KindName(int kind, std::string_view standard, const DataloggerTexts& texts);
// The name the kind choosers of the report windows show: as KindName, but "OFFSET".
std::string KindChooserName(int kind, std::string_view standard, const DataloggerTexts& texts);
std::string KindChooserName(int kind, std::string_view standard);

enum class NameCase { Exact, Any };
// The kind a chooser name stands for (both margin names give kind 9); -1 for none.
int KindOfChooserName(std::string_view name, NameCase compare = NameCase::Exact);

// Compares ASCII letters without regard to case.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
