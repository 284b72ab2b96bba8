/*
 * Turns a described datalogger file into its bytes, and offers helpers that make up such
 * descriptions. DataloggerFileBytes writes the parts in a fixed order: name, plan, identification,
 * channels, test points. The plan comes from PlanBlockBytes unless the description brings its own
 * bytes. The plan's channel count and the test point count follow the lists unless they are
 * overridden, so a file can also contradict its own contents. Numbers of several bytes go out
 * lowest byte first.
 */
#include "support/DataloggerFileBuilder.h"

namespace {

// Writes the low bytes and drops the rest: 474000 in 4 bytes is 90 3B 07 00. At most 4 bytes may
// be asked for, since a larger shift is undefined.
void PutNumber(std::string& out, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutEntries(std::string& out, const std::vector<DlEntry>& entries) {
    for (const DlEntry& entry : entries) {
        out += static_cast<char>(entry.code);
        for (uint8_t byte : entry.value) {
            out += static_cast<char>(byte);
        }
    }
}

// The length is given because the text contains zero bytes; without it the string would end after
// FF FF.
const std::string kTail("\xFF\xFF\0\0\0", 5);

std::string IdentificationBytes(const DlFile& file) {
    std::string block(file.idLength, '\0');
    // Positions count from 1. Those past idLength are left out, so a length of 20 keeps the year
    // but drops hour and minute; a longer block stays zero at the end.
    const auto put = [&](size_t position, uint8_t byte) {
        if (position <= block.size()) {
            block[position - 1] = static_cast<char>(byte);
        }
    };
    for (size_t i = 0; i < 16 && i < file.id.serial.size(); ++i) {
        put(1 + i, static_cast<uint8_t>(file.id.serial[i]));
    }
    put(17, file.id.day);
    put(18, file.id.month);
    put(19, file.id.year & 0xFF);
    put(20, file.id.year >> 8);
    put(21, file.id.hour);
    put(22, file.id.minute);
    return block;
}

} // namespace

DlEntry Entry(uint8_t code, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
    return DlEntry{code, {b1, b2, b3, b4}};
}

DlEntry NumberEntry(uint8_t code, uint32_t number) {
    return Entry(code, number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF, number >> 24);
}

std::string PlanBlockBytes(const DlPlan& plan) {
    std::string out;
    PutNumber(out, plan.channelCount.value_or(static_cast<uint16_t>(plan.records.size())), 2);
    out += static_cast<char>(plan.kind);
    PutEntries(out, plan.header);
    out += kTail;
    for (const DlPlanRecord& record : plan.records) {
        // Names take exactly 8 bytes, cut or filled with zeros: "CH21" is followed by four.
        std::string name = record.nameBytes.substr(0, 8);
        name.resize(8, '\0');
        out += name;
        PutNumber(out, record.videoKhz, 4);
        PutNumber(out, record.centreKhz, 4);
        PutEntries(out, record.entries);
        out += kTail + kTail;
    }
    return out;
}

std::string DataloggerFileBytes(const DlFile& file) {
    std::string out;
    out += static_cast<char>(0xDA);
    // The length is a single byte, so a name has to stay within 255 bytes.
    out += static_cast<char>(file.nameBytes.size());
    out += file.nameBytes;
    const std::string plan = file.planBytes.value_or(PlanBlockBytes(file.plan));
    PutNumber(out, static_cast<uint32_t>(plan.size()), 3);
    out += plan;
    out += static_cast<char>(file.idLength);
    out += IdentificationBytes(file);
    for (const DlChannel& channel : file.channels) {
        out += static_cast<char>(channel.kinds.size());
        for (uint8_t kind : channel.kinds) {
            out += static_cast<char>(kind);
        }
        out += static_cast<char>(channel.offsetKind);
        PutNumber(out, channel.offsetKhz, 3);
    }
    PutNumber(out, file.testPointCount.value_or(static_cast<uint16_t>(file.testPoints.size())), 2);
    for (const DlTestPoint& point : file.testPoints) {
        out += static_cast<char>(point.nameBytes.size());
        out += point.nameBytes;
        out += static_cast<char>(point.unit);
        for (const DlTriple& triple : point.triples) {
            out.append(reinterpret_cast<const char*>(triple.data()), triple.size());
        }
    }
    return out;
}

// Negative values go out in two's complement: -5 becomes FB FF after the flag.
DlTriple TenthsTriple(int16_t value, uint8_t flag) {
    const uint16_t raw = static_cast<uint16_t>(value);
    return {flag, static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8)};
}

DlTriple ErrorRateTriple(uint8_t mantissaTenths, uint8_t exponentByte, uint8_t flag) {
    return {flag, mantissaTenths, exponentByte};
}

DlFile UniformDataloggerFile(size_t channels, const std::vector<uint8_t>& kinds, size_t testPoints,
                             uint8_t idLength) {
    DlFile file;
    file.idLength = idLength;
    file.id = {"SN0123456789ABCD", 17, 12, 9, 5, 2026};
    for (size_t c = 0; c < channels; ++c) {
        // Channels lie 8000 kHz apart: the first is CH21 at 474000 with video at 471250, the next
        // CH22 at 482000.
        const uint32_t centre = 474000 + 8000 * static_cast<uint32_t>(c);
        file.plan.records.push_back(
            {"CH" + std::to_string(21 + c), centre - 2750, centre, {Entry(2, 0), Entry(8, 1)}});
        file.channels.push_back({kinds, 0, 0});
    }
    for (size_t t = 0; t < testPoints; ++t) {
        DlTestPoint point{"TP" + std::to_string(t + 1), 1, {}};
        for (size_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < kinds.size(); ++i) {
                // The value tells its place while there are at most ten test points and ten kinds:
                // channel 2, point 1, kind 3 gives 213.
                point.triples.push_back(TenthsTriple(static_cast<int16_t>(100 * c + 10 * t + i)));
            }
        }
        file.testPoints.push_back(point);
    }
    return file;
}
