/*
 * Builds the header line that announces a resource file and the checksum byte of each block. The
 * "32" and "2800" in the headers are the block sizes 50 and 10240 in hexadecimal and must change
 * with those constants.
 */
#include "update/BlockFraming.h"

#include <cstdio>

namespace {

std::string Header(const char* command, uint64_t fileLength, const char* blockSize,
                   const std::string& folderCode, const std::string& name) {
    char length[24];
    std::snprintf(length, sizeof length, "%08llx", static_cast<unsigned long long>(fileLength));
    return command + std::string(length) + blockSize + folderCode + name;
}

} // namespace

std::string NormalModeHeader(uint64_t fileLength, const std::string& folderCode,
                             const std::string& fileName) {
    // A name without a dot is kept whole. 1000 bytes, folder code "A" and "LOGO.BIN" give
    // "*FL000003e832ALOGO".
    return Header("*FL", fileLength, "32", folderCode, fileName.substr(0, fileName.find('.')));
}

std::string BootModeHeader(uint64_t fileLength, const std::string& folderCode,
                           const std::string& fileName) {
    return Header("*LR", fileLength, "2800", folderCode, fileName);
}

uint8_t BlockChecksum(std::span<const uint8_t> data) {
    unsigned sum = 0;
    for (uint8_t byte : data)
        sum += byte;
    // F0 and 20 add up to 110 hexadecimal; the low byte 10 gives F0. A low byte of 0 gives 100,
    // which the cast cuts to 0.
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}
