// The instrument's answers that the measurement panels, the instrument pane's listing and the plan
// listing read. Whatever comes, a reading moves a bar only within its scale, a listed name holds
// no link byte, and a plan row taken apart gives back the name it was built from.
#include "FuzzInput.h"
#include "core/DayLog.h"
#include "core/TextCodec.h"
#include "measure/MonitorChecks.h"
#include "measure/PanelDecoders.h"
#include "plans/PlanReceive.h"
#include "resources/EquipmentListing.h"

namespace {

bool HoldsLinkByte(const std::string& text) {
    return text.find('\r') != std::string::npos || text.find('\x11') != std::string::npos;
}

void CheckMeasurement(const std::string& answer) {
    DecodeFrequency(answer);
    DecodeValue(answer, true);
    DecodeValue(answer, false);
    DecodePacketErrors(answer);
    DecideBand(answer);
    SpectrumAnswerMeansSatellite(answer);
    const int digit = LastDigitOf(answer);
    FuzzCheck(digit >= 0 && digit <= 9, "a last digit outside 0-9");
    const DecodedRate rate = DecodeErrorRate(answer, {"QEF", -9});
    if (!rate.exponent)
        return;
    for (const BarMap map :
         {BarMap::PlusEightTo2, BarMap::PlusEightTo3, BarMap::PlusSeven, BarMap::VsbTable}) {
        const std::optional<int> bar = BarPositionOf(map, *rate.exponent);
        FuzzCheck(!bar || (*bar >= 0 && *bar <= 6), "a bar position off its scale");
    }
}

void CheckFolderListing(const std::string& answer) {
    if (const std::optional<int> count = ListingCount(answer))
        FuzzCheck(*count >= 0 && *count <= 0xFF, "a count beyond two hexadecimal digits");
    if (const std::optional<ListedEntry> entry = ListingEntry(answer))
        FuzzCheck(entry->name.size() <= 16 && !HoldsLinkByte(entry->name),
                  "a listed name with a link byte: " + entry->name);
}

void CheckPlanListing(const std::string& answer) {
    FuzzCheck(FolderCountOfAnswer(answer) >= -1, "a negative plan count");
    const std::string name = NameOfEntry(answer);
    // The instrument counts a name in its own bytes, not in UTF-8's.
    FuzzCheck(Utf8ToCp1252(name).size() <= 16, "a plan name longer than its field: " + name);
    FuzzCheck(!HoldsLinkByte(name), "a plan name with a link byte: " + name);
    const int fileType = FileTypeOfEntry(answer);
    const std::optional<std::string> row = InstrumentPlanRow(fileType, name);
    const bool planType = fileType == 1 || fileType == 2 || fileType == 4 || fileType == 5;
    FuzzCheck(row.has_value() == planType, "a row for a file type that is no plan's");
    if (!row)
        return;
    const InstrumentPlanRowParts parts = ParseInstrumentPlanRow(*row);
    FuzzCheck(parts.name == name, "a row taken apart gives another name: " + parts.name);
    FuzzCheck(parts.localName == *row, "a row rebuilt differently: " + parts.localName);
    FuzzCheck(parts.band == (fileType <= 2 ? "TER" : "SAT"), "a row of another band");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bLogEnabled = false;
    const std::string answer(FuzzText(data, size));
    CheckMeasurement(answer);
    CheckFolderListing(answer);
    CheckPlanListing(answer);
    return 0;
}
