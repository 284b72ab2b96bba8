/*
 * Generates firmware images as text, in Motorola S-record and Intel-HEX form, from a simple data
 * pattern. Each record is first assembled as bytes, then given its checksum and written as hex
 * digits. Both formats take their data from the same function, so images of equal length carry
 * equal data.
 */
#include "support/FirmwareImages.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

std::string HexBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Two digits and the terminating zero.
    char pair[3];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

uint8_t SumOf(const std::vector<uint8_t>& bytes) {
    unsigned sum = 0;
    for (uint8_t byte : bytes)
        sum += byte;
    return static_cast<uint8_t>(sum);
}

std::vector<uint8_t> DataBytes(int line) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 16; ++i)
        data.push_back(static_cast<uint8_t>(line * 7 + i));
    return data;
}

// S-record: count, address and data, then the ones' complement of their sum.
std::string MotorolaRecord(char type, uint16_t address, const std::vector<uint8_t>& data) {
    // The count covers the two address bytes and the checksum as well: 16 data bytes give 19, or
    // 13 hex.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size() + 3),
                                  static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address & 0xFF)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    // For the "fw" header the bytes 05 00 00 66 77 add up to E2, and the complement is 1D.
    bytes.push_back(static_cast<uint8_t>(~SumOf(bytes)));
    return std::string("S") + type + HexBytes(bytes) + "\r\n";
}

// Intel-HEX: length, address, type and data, then the two's complement of their sum.
std::string IntelRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                  static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The end record sums to 01 and gets FF. A sum of 0 gives 100 hex, which the cast brings back
    // to 00.
    bytes.push_back(static_cast<uint8_t>(0x100 - SumOf(bytes)));
    return ":" + HexBytes(bytes) + "\r\n";
}

} // namespace

std::string BuildMotorolaImage(int dataLines) {
    std::string image = MotorolaRecord('0', 0, {'f', 'w'});
    // Addresses have 16 bits, so they stay distinct up to 4096 lines.
    for (int line = 0; line < dataLines; ++line)
        image += MotorolaRecord('1', static_cast<uint16_t>(line * 16), DataBytes(line));
    return image + MotorolaRecord('9', 0, {});
}

std::string BuildIntelHexImage(int dataLines, const std::string& version) {
    std::string image;
    for (int line = 0; line < dataLines; ++line)
        image += IntelRecord(0, static_cast<uint16_t>(line * 16), DataBytes(line));
    if (!version.empty()) {
        const std::string text = kImageVersionTag + version;
        // Placed right behind the last data line. "VERSION=3.11" makes a record of 12 bytes; the
        // length is a single byte, so the text may have at most 255.
        image += IntelRecord(0, static_cast<uint16_t>(dataLines * 16),
                             std::vector<uint8_t>(text.begin(), text.end()));
    }
    return image + IntelRecord(1, 0, {});
}
