// The datalogger file reader on any bytes: a file is read whole or refused, never in part; what it
// accepts has counts that hold, every report text of it can be made, and its "All Measurement"
// CSV keeps every value under its own test point whatever the names hold.
#include "FuzzInput.h"
#include "core/EquipmentInfo.h"
#include "reports/DataloggerFileReader.h"
#include "reports/GenericReports.h"

#include <memory>

namespace {

// The report base over a store read here, without a file.
class FuzzReport : public CGenericReports {
public:
    explicit FuzzReport(std::shared_ptr<const DataloggerStore> store) {
        m_store = std::move(store);
    }
};

std::string Refusal(std::string_view bytes) {
    DataloggerStore store;
    return ReadDataloggerBytes(bytes, store);
}

// The records of a CSV text as a spreadsheet reads them, as field counts.
std::vector<size_t> FieldCounts(const std::string& text, char separator) {
    std::vector<size_t> counts{1};
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted; // a doubled mark inside a field turns twice
        } else if (!quoted && c == separator) {
            ++counts.back();
        } else if (!quoted && c == '\n') {
            counts.push_back(1);
        }
    }
    FuzzCheck(!quoted, "every quoted field is closed");
    return counts;
}

void CheckCsv(const FuzzReport& report, const DataloggerStore& store) {
    const std::string text = report.ListSeparatedText("block.dl", ";");
    const std::vector<size_t> counts = FieldCounts(text, ';');
    // Title, file line, identification lines, an empty line and the units row come first; then
    // the heads, one row per slot, and the closing line.
    const size_t rows = store.SlotTotal();
    FuzzCheck(counts.size() >= rows + 2, "the CSV holds a row per slot");
    const size_t heads = counts.size() - rows - 2;
    for (size_t r = heads; r <= heads + rows; ++r)
        FuzzCheck(counts[r] == 4 + store.TestPointCount(),
                  "row " + std::to_string(r) + " has a field per test point");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool textsSet = [] {
        LanguageTable texts;
        for (int number = 0; number < 700; ++number)
            texts.Append("T" + std::to_string(number));
        g_pEquipmentInfo->SetTexts(texts);
        return true;
    }();
    (void)textsSet;
    const std::string_view bytes = FuzzText(data, size);
    auto store = std::make_shared<DataloggerStore>();
    if (!ReadDataloggerBytes(bytes, *store).empty())
        return 0;
    // Every byte belongs to the file: one more, or one less, and it is refused.
    FuzzCheck(!Refusal(std::string(bytes) + '\0').empty(), "a byte more is refused");
    FuzzCheck(!Refusal(bytes.substr(0, size - 1)).empty(), "a byte less is refused");
    FuzzCheck(store->ChannelCount() <= kMaxDataloggerChannels &&
                  store->TestPointCount() <= kMaxTestPoints,
              "the counts are within the store's limits");
    size_t textBytes = 0;
    for (size_t c = 0; c < store->ChannelCount(); ++c) {
        for (int i = 0; i < store->KindCount(c); ++i) {
            textBytes += store->KindName(c, i).size() + store->Unit(c, i).size();
            for (size_t t = 0; t < store->TestPointCount(); ++t)
                textBytes += store->ReportValue(c, i, t).size() +
                             store->KindText(store->Slot(c, i), t, c).size();
        }
    }
    FuzzCheck(textBytes <= 64 * size + 4096, "the texts grow with the file");
    CheckCsv(FuzzReport(store), *store);
    return 0;
}
