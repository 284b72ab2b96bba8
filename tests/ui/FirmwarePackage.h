#pragma once
// A firmware package for the window tests: INI.xml of the program folder naming the instrument,
// and a package folder whose script sends one Intel-HEX image line by line.
#include <filesystem>
#include <string>
#include <vector>

// `dataLines` Intel-HEX data records of 16 bytes each and the end record, CR LF line ends.
std::string IntelHexImage(int dataLines);
// The records of an image, one per line, without line ends.
std::vector<std::string> ImageRecordLines(const std::string& image);

// Writes INI.xml into the program folder and Package.INI, the script and the image (sent with
// the line prefix "*UF") into the package folder, for the model name and ID (hexadecimal).
void WriteImagePackage(const std::filesystem::path& programFolder,
                       const std::filesystem::path& packageFolder, const std::string& modelName,
                       const std::string& modelId, const std::string& image);
