#pragma once
// The firmware packages of the demo: the archive the local update server hands out for a simulated
// instrument, and the recovery package of a BOOT-mode profile that the build puts where
// Equipment.xml points. Each holds a description, a script and an Intel-HEX image sent line by
// line that carries its version, so that the simulator takes the version it received. The script
// first asks kSimDemoQuery, which only the simulator answers: a real instrument refuses it, and
// nothing of the demo reaches it.
#include "support/SimProfiles.h"

#include <string>

// "Demo-VARDEX-II.zip"
std::string DemoArchiveName(const SimProfile& profile);
// The version the server offers: the simulated instrument's version plus 0.01.
std::string DemoFirmwareVersion(const SimProfile& profile);
// The image of the profile's demo archive: `imageLines` data records and the version record.
std::string DemoImage(const SimProfile& profile, int imageLines);
// Writes the archive, a package the manual update accepts (its description announces the version
// with an "ID=V" line); false when it could not be written.
bool WriteDemoFirmwareArchive(const std::string& path, const SimProfile& profile, int imageLines);

// The folder below the program folder that Equipment.xml names for a BOOT-mode profile
// ("Recovery/VARDEX-II"), and the image of its recovery package (the profile's own version).
std::string RecoveryFolderOf(const SimProfile& bootProfile);
std::string RecoveryImage(const SimProfile& bootProfile);
// Writes the recovery packages of both BOOT-mode profiles under the program folder; false when one
// could not be written.
bool WriteRecoveryPackages(const std::string& programFolder);
