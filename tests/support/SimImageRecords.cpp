/*
 * Decides whether an image line is a sound record and takes its data bytes out. CheckImageLine
 * finds where the record starts, and its first character picks the Intel or the Motorola check;
 * both turn the digits into bytes, compare the length byte, then the checksum, and only then fill
 * in data and the end mark. ImageVersion and BlockChecksum work on plain bytes and need no record.
 * Nothing is kept between calls, so joining the data of several lines is up to the caller.
 */
#include "support/SimImageRecords.h"

#include "support/FirmwareImages.h"

#include <cctype>
#include <optional>

namespace {

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool AllHex(std::string_view text) {
    for (char c : text)
        if (!IsHex(c))
            return false;
    return true;
}

// Expects a character that passed IsHex; anything else would give a meaningless number.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

// Bytes of an even run of hexadecimal digits.
std::string HexBytes(std::string_view hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])));
    return bytes;
}

unsigned ByteSum(std::string_view bytes) {
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    return sum & 0xFF;
}

std::optional<size_t> RecordStart(std::string_view line) {
    // A candidate with other characters behind it is skipped, not fatal: in "S1S104000041BA" the
    // first "S1" fails on the second S, and the record starts at index 2. A trailing carriage
    // return leaves no start at all.
    for (size_t i = 0; i < line.size(); ++i) {
        bool intel = line[i] == ':' && i + 1 < line.size();
        bool motorola = line[i] == 'S' && i + 2 < line.size() &&
                        std::isdigit(static_cast<unsigned char>(line[i + 1]));
        if (intel && AllHex(line.substr(i + 1)))
            return i;
        if (motorola && AllHex(line.substr(i + 2)))
            return i;
    }
    return std::nullopt;
}

size_t MotorolaAddressBytes(char type) {
    switch (type) {
    case '2':
    case '6':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return 2;
    }
}

ImageLineCheck CheckMotorola(std::string_view record) {
    // Starts out as BadChecksum, so each early return below reports a damaged record with its
    // text.
    ImageLineCheck check{ImageLineKind::BadChecksum, std::string(record), {}};
    std::string bytes = HexBytes(record.substr(2));
    size_t addressBytes = MotorolaAddressBytes(record[1]);
    // The length byte counts all bytes after itself, and the smallest record holds length, address
    // and checksum. The empty test has to stand before bytes[0] is read.
    if (record.size() % 2 != 0 || bytes.empty() ||
        static_cast<unsigned char>(bytes[0]) != bytes.size() - 1 || bytes.size() < 2 + addressBytes)
        return check;
    // In "S104000041BA" the bytes before the checksum add up to 0x45, whose complement is 0xBA.
    // With a two-byte address the data is the single byte 0x41.
    unsigned sum = ByteSum(std::string_view(bytes).substr(0, bytes.size() - 1));
    if (((~sum) & 0xFF) != static_cast<unsigned char>(bytes.back()))
        return check;
    check.kind = ImageLineKind::Valid;
    if (record[1] >= '1' && record[1] <= '3')
        check.data = bytes.substr(1 + addressBytes, bytes.size() - 2 - addressBytes);
    check.end = record[1] >= '7' && record[1] <= '9';
    return check;
}

ImageLineCheck CheckIntel(std::string_view record) {
    ImageLineCheck check{ImageLineKind::BadChecksum, std::string(record), {}};
    std::string bytes = HexBytes(record.substr(1));
    // Five bytes surround the data: length, two of address, type and checksum. ":0100000041BE" has
    // 1 + 5 = 6 bytes adding up to 0x100, which is 0 modulo 256.
    if (record.size() % 2 != 1 || bytes.size() < 5 ||
        static_cast<unsigned char>(bytes[0]) + 5u != bytes.size() || ByteSum(bytes) != 0)
        return check;
    check.kind = ImageLineKind::Valid;
    if (bytes[3] == 0)
        check.data = bytes.substr(4, bytes.size() - 5);
    check.end = bytes[3] == 1;
    return check;
}

} // namespace

ImageLineCheck CheckImageLine(std::string_view line) {
    std::optional<size_t> start = RecordStart(line);
    if (!start)
        return {};
    std::string_view record = line.substr(*start);
    return record[0] == ':' ? CheckIntel(record) : CheckMotorola(record);
}

std::optional<std::string> ImageVersion(std::string_view data) {
    const size_t tag = data.find(kImageVersionTag);
    if (tag == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = data.substr(tag + std::string_view(kImageVersionTag).size());
    // Takes digits and dots up to the first other character, or to the end of the data if none
    // follows.
    const std::string_view version = rest.substr(0, rest.find_first_not_of("0123456789."));
    if (version.empty())
        return std::nullopt;
    return std::string(version);
}

uint8_t BlockChecksum(std::string_view data) {
    // The final mask matters for a sum of 0, where 0x100 has to become 0.
    return static_cast<uint8_t>((0x100 - ByteSum(data)) & 0xFF);
}
