#include "support/DemoFirmware.h"

#include "support/FirmwareImages.h"
#include "support/ZipBuilder.h"

#include <cstdio>
#include <string>

namespace {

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
    return BuildIntelHexImage(imageLines);
}

bool WriteDemoFirmwareArchive(const std::string& path, const SimProfile& profile, int imageLines) {
    const std::string description = "NAME=" + profile.name + "\r\nID=" + ModelId(profile) +
                                    "\r\nBAUD=" + std::to_string(profile.baud) +
                                    "\r\nPATCHFILE=image.pro\r\nMODEL END\r\n";
    return WriteZip(path, {{.name = "Package.INI", .content = description},
                           {.name = "image.pro", .content = "SENDHEX IMAGE.HEX *UF\r\n"},
                           {.name = "image.hex", .content = DemoImage(imageLines)}});
}
