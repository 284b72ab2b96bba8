#include "support/DemoFirmware.h"

#include "support/ZipBuilder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Intel-HEX: length, address, type and data, then the two's complement of their sum.
std::string IntelRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                  static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string text = ":";
    char pair[3];
    for (uint8_t byte : bytes) {
        sum += byte;
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    std::snprintf(pair, sizeof pair, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + pair + "\r\n";
}

// The model id is the last field of the instrument's ID word ("20.0FFFC003.1A").
std::string ModelId(const SimProfile& profile) {
    return profile.idWord.substr(profile.idWord.rfind('.') + 1);
}

} // namespace

std::string DemoArchiveName(const SimProfile& profile) {
    return "Demo-" + profile.profileName + ".zip";
}

std::string DemoFirmwareVersion(const SimProfile& profile) {
    int whole = 0;
    int hundredths = 0;
    std::sscanf(profile.version.c_str(), "%d.%d", &whole, &hundredths);
    const int next = whole * 100 + hundredths + 1;
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", next / 100, next % 100);
    return text;
}

std::string DemoImage(int imageLines) {
    std::string image;
    for (int line = 0; line < imageLines; ++line) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i)
            data.push_back(static_cast<uint8_t>(line * 7 + i));
        image += IntelRecord(0, static_cast<uint16_t>(line * 16), data);
    }
    return image + IntelRecord(1, 0, {});
}

bool WriteDemoFirmwareArchive(const std::string& path, const SimProfile& profile, int imageLines) {
    const std::string description = "NAME=" + profile.name + "\r\nID=" + ModelId(profile) +
                                    "\r\nBAUD=" + std::to_string(profile.baud) +
                                    "\r\nPATCHFILE=image.pro\r\nMODEL END\r\n";
    return WriteZip(path, {{.name = "Package.INI", .content = description},
                           {.name = "image.pro", .content = "SENDHEX IMAGE.HEX *UF\r\n"},
                           {.name = "image.hex", .content = DemoImage(imageLines)}});
}
