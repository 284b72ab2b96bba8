#pragma once
// The resource block format: a header command announces the file, then its bytes go in blocks
// of a fixed size, each followed by a checksum byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr size_t kNormalBlockSize = 50;
inline constexpr size_t kBootBlockSize = 10240;

// "*FL" + length ("%08x") + "32" + folder code + the name up to its first ".".
std::string NormalModeHeader(uint64_t fileLength, const std::string& folderCode,
                             const std::string& fileName);
// "*LR" + length ("%08x") + "2800" + folder code + the whole name.
std::string BootModeHeader(uint64_t fileLength, const std::string& folderCode,
                           const std::string& fileName);

// The byte that makes the data bytes and itself add up to 0 modulo 256.
uint8_t BlockChecksum(std::span<const uint8_t> data);
