// The S-record and Intel-HEX line readers: bounded lines, and the end-record check.
#include "FuzzInput.h"
#include "update/ImageLines.h"

#include <sstream>

// Checks the end record under both formats, then reads the same text line by line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(FuzzText(data, size));
    for (ImageFormatKind format : {ImageFormatKind::Motorola, ImageFormatKind::IntelHex}) {
        // A fresh stream per format, since reading moves the position.
        std::istringstream stream(text);
        CheckImageEnd(stream, format);
    }
    std::istringstream stream(text);
    std::string line;
    // Any result but Line ends the loop before the length check.
    for (ImageLine read; (read = NextImageLine(stream, line)) == ImageLine::Line;)
        FuzzCheck(line.size() <= kMaxImageLineBytes, "a line within the bound");
    return 0;
}
