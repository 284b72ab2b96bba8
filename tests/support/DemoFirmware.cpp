/*
 * Produces small firmware packages for simulated instruments, as a zip archive for an update and
 * as plain folders for recovery. Both consist of a description that names a script, a script that
 * names an image, and an Intel-HEX image carrying a version. The archive announces and carries a
 * version one step above the profile's, while a recovery image carries the profile's own and its
 * description announces none.
 */
#include "support/DemoFirmware.h"

#include "support/FirmwareImages.h"
#include "support/ZipBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kRecoveryImageLines = 64;

// The model id is the last field of the instrument's ID word ("20.0FFFC003.1A").
std::string ModelId(const SimProfile& profile) {
    // Without a dot, rfind gives npos, and adding 1 wraps to 0, so the whole word is the id. The
    // example yields "1A".
    return profile.idWord.substr(profile.idWord.rfind('.') + 1);
}

// A description whose section of the profile's model names the script.
std::string Description(const SimProfile& profile, const std::string& versionLine,
                        const std::string& script) {
    return versionLine + "NAME=" + profile.name + "\r\nID=" + ModelId(profile) +
           "\r\nBAUD=" + std::to_string(profile.baud) + "\r\nPATCHFILE=" + script +
           "\r\nMODEL END\r\n";
}

// Scripts name the image in capitals while it is stored in lower case, so whoever resolves the
// name must ignore case.
std::string Script(const std::string& image) {
    return std::string("ASK ") + kSimDemoQuery + "\r\nSENDHEX " + image + " *UF\r\n";
}

bool WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    // Flushing before the test brings buffered write errors to light; a file that did not open
    // fails here too.
    return static_cast<bool>(file.flush());
}

} // namespace

std::string DemoArchiveName(const SimProfile& profile) {
    return "Demo-" + profile.profileName + ".zip";
}

std::string DemoFirmwareVersion(const SimProfile& profile) {
    int whole = 0;
    int hundredths = 0;
    // Both numbers start at 0, so unreadable text leads to "0.01". The part after the dot counts
    // as hundredths and needs two digits.
    std::sscanf(profile.version.c_str(), "%d.%d", &whole, &hundredths);
    // Counting in hundredths carries over by itself: "3.10" becomes 311 and "3.11", "3.99" becomes
    // 400 and "4.00".
    const int next = whole * 100 + hundredths + 1;
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", next / 100, next % 100);
    return text;
}

std::string DemoImage(const SimProfile& profile, int imageLines) {
    return BuildIntelHexImage(imageLines, DemoFirmwareVersion(profile));
}

bool WriteDemoFirmwareArchive(const std::string& path, const SimProfile& profile, int imageLines) {
    const std::string version = "ID=V" + DemoFirmwareVersion(profile) + "\r\n";
    return WriteZip(path,
                    {{.name = "Package.INI", .content = Description(profile, version, "image.pro")},
                     {.name = "image.pro", .content = Script("IMAGE.HEX")},
                     {.name = "image.hex", .content = DemoImage(profile, imageLines)}});
}

std::string RecoveryFolderOf(const SimProfile& bootProfile) {
    // A name without the suffix is kept whole, as rfind then gives npos.
    return "Recovery/" + bootProfile.profileName.substr(0, bootProfile.profileName.rfind("-BOOT"));
}

std::string RecoveryImage(const SimProfile& bootProfile) {
    return BuildIntelHexImage(kRecoveryImageLines, bootProfile.version);
}

bool WriteRecoveryPackages(const std::string& programFolder) {
    bool written = true;
    for (const SimProfile& profile : {VardexIIBootProfile(), VardexHDBootProfile()}) {
        const fs::path folder = fs::path(programFolder) / RecoveryFolderOf(profile);
        // The error is not looked at: if the folder is missing, the writes below fail and report
        // it.
        std::error_code error;
        fs::create_directories(folder, error);
        // The earlier result comes last, so that a failure for one profile does not keep the
        // other's files from being written.
        written = WriteFile(folder / "Package.INI", Description(profile, "", "recovery.pro")) &&
                  WriteFile(folder / "recovery.pro", Script("RECOVERY.HEX")) &&
                  WriteFile(folder / "recovery.hex", RecoveryImage(profile)) && written;
    }
    return written;
}
