#pragma once
// Datalogger files (.dl) written byte by byte from their published layout, so the parser's tests
// never build their input through the code they test.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DlEntry {
    uint8_t code = 0;
    std::array<uint8_t, 4> value{};
};
DlEntry Entry(uint8_t code, uint8_t b1, uint8_t b2 = 0, uint8_t b3 = 0, uint8_t b4 = 0);
DlEntry NumberEntry(uint8_t code, uint32_t number);

struct DlPlanRecord {
    std::string nameBytes; // up to 8 bytes, padded with zeros
    uint32_t videoKhz = 0;
    uint32_t centreKhz = 0;
    std::vector<DlEntry> entries;
};

struct DlPlan {
    std::optional<uint16_t> channelCount; // none: the number of records
    uint8_t kind = 7;
    std::vector<DlEntry> header;
    std::vector<DlPlanRecord> records;
};
// Header, FF FF 00 00 00, then each record with its FF FF 00 00 00 FF FF 00 00 00 tail.
std::string PlanBlockBytes(const DlPlan& plan);

struct DlIdentification {
    std::string serial = "SN0123456789ABCD"; // 16 bytes
    uint8_t day = 0, month = 0, hour = 0, minute = 0;
    uint16_t year = 0;
};

struct DlChannel {
    std::vector<uint8_t> kinds;
    uint8_t offsetKind = 0;
    uint32_t offsetKhz = 0;
};

using DlTriple = std::array<uint8_t, 3>;

struct DlTestPoint {
    std::string nameBytes;
    uint8_t unit = 1;
    std::vector<DlTriple> triples; // per channel, per slot, in order
};

struct DlFile {
    std::string nameBytes = "PLAN.CAN";
    DlPlan plan;
    std::optional<std::string> planBytes; // replaces the block built from `plan`
    uint8_t idLength = 0;                 // H; the block is zero-padded to H bytes
    DlIdentification id;
    std::vector<DlChannel> channels;
    std::optional<uint16_t> testPointCount; // none: the number of test points
    std::vector<DlTestPoint> testPoints;
};
std::string DataloggerFileBytes(const DlFile& file);

// Value triples: a signed number of tenths (or kHz), an error rate, a flag with a zero value.
DlTriple TenthsTriple(int16_t value, uint8_t flag = 0);
DlTriple ErrorRateTriple(uint8_t mantissaTenths, uint8_t exponentByte, uint8_t flag = 0);

// A terrestrial file of `channels` Cofdm channels, each with the given kinds, and `testPoints`
// test points whose values count up in tenths.
DlFile UniformDataloggerFile(size_t channels, const std::vector<uint8_t>& kinds, size_t testPoints,
                             uint8_t idLength = 0);
