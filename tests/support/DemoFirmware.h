#pragma once
// The firmware archive the local update server hands out for a simulated instrument: one update
// package (description, script and an Intel-HEX image sent line by line) that the simulator of
// that family takes, named in the program folder's INI.xml as shipped.
#include "support/SimProfiles.h"

#include <string>

// "Demo-VARDEX-II.zip"
std::string DemoArchiveName(const SimProfile& profile);
// The version the server offers: the simulated instrument's version plus 0.01.
std::string DemoFirmwareVersion(const SimProfile& profile);
// Writes the archive; false when it could not be written. `imageLines` data records.
bool WriteDemoFirmwareArchive(const std::string& path, const SimProfile& profile, int imageLines);
// The image's data records and end record, as the package holds it (CR LF line ends).
std::string DemoImage(int imageLines);
