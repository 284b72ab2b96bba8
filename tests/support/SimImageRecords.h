#pragma once
// Checks of what the instrument takes during an update: image data lines (Motorola S-record or
// Intel-HEX, after any line prefix) and checksummed resource blocks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class ImageLineKind { NotARecord, Valid, BadChecksum };

struct ImageLineCheck {
    ImageLineKind kind = ImageLineKind::NotARecord;
    std::string record; // the record text without the prefix
    std::string data;   // the data bytes of a data record (S1/S2/S3, Intel type 00)
    bool end = false;   // an end record (S7/S8/S9, Intel type 01): the image is whole
};

// A record starts at the first "S<digit>" or ":" from which only hexadecimal digits follow.
// Length and checksum decide between Valid and BadChecksum.
ImageLineCheck CheckImageLine(std::string_view line);

// The version an image's data bytes carry after kImageVersionTag ("VERSION=3.11"); nothing when
// they carry none.
std::optional<std::string> ImageVersion(std::string_view data);

// The checksum byte of a block: data bytes and checksum add up to 0 modulo 256.
uint8_t BlockChecksum(std::string_view data);
