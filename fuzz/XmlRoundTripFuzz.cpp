// What the reader accepts, the writer writes so that the reader reads the same tree back.
#include "FuzzInput.h"
#include "core/XmlTree.h"
#include "support/XmlTreeCompare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const XmlReadResult result = ReadXmlBytes(FuzzText(data, size));
    if (result.code != kXmlNoError)
        return 0;
    const std::optional<std::string> difference = XmlRoundTripDifference(result.node);
    FuzzCheck(!difference, "written and read back: " + difference.value_or(""));
    return 0;
}
