/*
 * Passes the requested line count to the shared image builders and splits text into lines.
 */
#include "update/ImageFiles.h"

#include "support/FirmwareImages.h"

#include <sstream>

std::string MotorolaImage(int dataLines) {
    return BuildMotorolaImage(dataLines);
}

std::string IntelHexImage(int dataLines) {
    return BuildIntelHexImage(dataLines);
}

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // getline removes only the LF, so the CR of a CR LF goes here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
