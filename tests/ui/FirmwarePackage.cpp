/*
 * Writes the smallest firmware package the window tests need and splits an image into its records
 * for comparison. INI.xml and Package.INI get the model name and ID from the same arguments, so
 * the two agree.
 */
#include "ui/FirmwarePackage.h"

#include "support/FirmwareImages.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& text) {
    // Binary mode keeps the CR LF ends as given; the temporary stream closes the file before the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

std::string IntelHexImage(int dataLines) {
    return BuildIntelHexImage(dataLines);
}

std::vector<std::string> ImageRecordLines(const std::string& image) {
    std::vector<std::string> lines;
    std::istringstream stream(image);
    // getline removes only the LF, so the CR is cut here: ":00000001FF\r" becomes ":00000001FF". A
    // line without CR stays whole.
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
    // Only the package folder is created; the program folder must exist already.
    fs::create_directories(packageFolder);
    WriteFile(packageFolder / "Package.INI", "NAME=" + modelName + "\r\nID=" + modelId +
                                                 "\r\nBAUD=115200\r\nPATCHFILE=image.pro\r\n"
                                                 "MODEL END\r\n");
    WriteFile(packageFolder / "image.pro", "SENDHEX IMAGE.HEX *UF\r\n");
    WriteFile(packageFolder / "image.hex", image);
}
