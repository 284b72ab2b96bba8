/*
 * Builds firmware images in two record formats and runs every line through the instrument's line
 * check. The table kImages holds what differs between the formats, and one test loops over it for
 * several image lengths, joining the data bytes of each image so that the two formats can be
 * compared at the end.
 */
#include "support/FirmwareImages.h"
#include "support/SimImageRecords.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// getline cuts at the line feed only, so the carriage return is still on the line; it is checked
// and then taken off.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        EXPECT_EQ(line.back(), '\r') << line;
        line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

struct ImageCase {
    const char* name;
    std::string (*build)(int);
    size_t framingLines; // header and end record around the data records
    const char* endRecord;
};

const ImageCase kImages[] = {
    {"Motorola", BuildMotorolaImage, 2, "S9030000FC"},
    {"Intel-HEX", [](int lines) { return BuildIntelHexImage(lines); }, 1, ":00000001FF"},
};

// The instrument's own check takes every record; the data records carry the same bytes in both
// formats, 16 to a record.
TEST(FirmwareImages, EveryRecordPassesTheInstrumentsCheckAndBothFormatsCarryTheSameData) {
    for (const int dataLines : {0, 1, 40}) {
        std::vector<std::string> dataByFormat;
        for (const ImageCase& image : kImages) {
            SCOPED_TRACE(std::string(image.name) + " with " + std::to_string(dataLines));
            const std::vector<std::string> lines = CrLfLines(image.build(dataLines));
            // With 40 data lines, Motorola gives 42 lines and Intel-HEX 41.
            ASSERT_EQ(lines.size(), static_cast<size_t>(dataLines) + image.framingLines);
            EXPECT_EQ(lines.back(), image.endRecord);
            std::string data;
            for (const std::string& line : lines) {
                const ImageLineCheck check = CheckImageLine(line);
                EXPECT_EQ(check.kind, ImageLineKind::Valid) << line;
                EXPECT_EQ(check.record, line);
                // Framing records must add no data here, or the size check below fails: it wants
                // 0, 16 and 640 bytes for the three lengths.
                data += check.data;
            }
            EXPECT_EQ(data.size(), 16u * static_cast<size_t>(dataLines));
            dataByFormat.push_back(data);
        }
        EXPECT_EQ(dataByFormat[0], dataByFormat[1]);
    }
}

} // namespace
