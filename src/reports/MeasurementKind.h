#pragma once
// The measurement kinds a datalogger file can hold, by their code in the channel descriptors.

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
