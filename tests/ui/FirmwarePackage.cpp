#include "ui/FirmwarePackage.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Intel-HEX: length, address, type and data, then the two's complement of their sum.
std::string IntelRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                  static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t byte : bytes)
        sum += byte;
    bytes.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
    std::string text = ":";
    char pair[3];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text + "\r\n";
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

std::string IntelHexImage(int dataLines) {
    std::string image;
    for (int line = 0; line < dataLines; ++line) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i)
            data.push_back(static_cast<uint8_t>(line * 7 + i));
        image += IntelRecord(0, static_cast<uint16_t>(line * 16), data);
    }
    return image + IntelRecord(1, 0, {});
}

std::vector<std::string> ImageRecordLines(const std::string& image) {
    std::vector<std::string> lines;
    std::istringstream stream(image);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line.substr(0, line.find('\r')));
    return lines;
}

void WriteImagePackage(const fs::path& programFolder, const fs::path& packageFolder,
                       const std::string& modelName, const std::string& modelId,
                       const std::string& image) {
    WriteFile(programFolder / "INI.xml", "<?xml version=\"1.0\"?>\n<INI>\n\t<Model><Name>" +
                                             modelName + "</Name><ID>" + modelId +
                                             "</ID></Model>\n</INI>\n");
    fs::create_directories(packageFolder);
    WriteFile(packageFolder / "Package.INI", "NAME=" + modelName + "\r\nID=" + modelId +
                                                 "\r\nBAUD=115200\r\nPATCHFILE=image.pro\r\n"
                                                 "MODEL END\r\n");
    WriteFile(packageFolder / "image.pro", "SENDHEX IMAGE.HEX *UF\r\n");
    WriteFile(packageFolder / "image.hex", image);
}
