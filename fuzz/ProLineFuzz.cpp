// The PRO-script line parser, the label pass and the image-name pass on any script.
#include "FuzzInput.h"
#include "update/ProLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = FuzzLines(FuzzText(data, size));
    for (const std::string& line : lines) {
        ParseProLine(line);
        CountedImageName(line);
    }
    for (const ProLabel& label : CollectLabels(lines))
        FuzzCheck(label.lineNumber >= 1 && label.lineNumber <= static_cast<int>(lines.size()),
                  "a label points into the script");
    return 0;
}
