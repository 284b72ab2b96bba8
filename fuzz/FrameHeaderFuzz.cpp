// The header of a file frame from the instrument.
#include "FuzzInput.h"
#include "link/EquipmentCommands.h"
#include "link/FileReceive.h"

// Parses the input as one header and holds its numbers to bounds only when the state is Valid.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FrameHeader header = ParseFrameHeader(FuzzText(data, size));
    if (header.state == FrameHeaderState::Valid) {
        // Three characters and eight length digits make 11; white space before them adds to it.
        FuzzCheck(header.contentOffset >= 11 && header.contentOffset <= size,
                  "the content starts after the header");
        FuzzCheck(header.totalBytes >= header.contentOffset + 4, "room for the trailer");
        FuzzCheck(header.totalBytes <= kMaxReceiveFrameBytes, "within the frame limit");
    }
    return 0;
}
