// The XML reader on any bytes: no crash, no leak, and a tree exactly when the code allows one.
#include "FuzzInput.h"
#include "core/XmlTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = FuzzText(data, size);
    for (const char* firstTag : {"", "Client"}) {
        const XmlReadResult result = ReadXmlBytes(bytes, firstTag);
        const bool readable = result.code <= kXmlNoTagFound;
        FuzzCheck(readable == !result.node.IsEmpty(), "a tree exactly for codes 0 to 2");
        FuzzCheck(result.code == kXmlNoError || result.line >= 0, "a place for every fault");
    }
    return 0;
}
