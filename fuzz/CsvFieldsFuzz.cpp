// The CSV viewer's split of a line: the first input byte is the separator, the rest the line.
// Every separator ends one field, up to the most fields a line gives, and each field is the text
// between two separators without the white space around it.
#include "FuzzInput.h"
#include "core/CsvFields.h"

#include <algorithm>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const char separator = static_cast<char>(data[0]);
    const std::string_view line = FuzzText(data + 1, size - 1);
    const std::vector<std::string> fields = SplitCsvFields(line, separator);
    const auto separators = static_cast<size_t>(std::count(line.begin(), line.end(), separator));
    FuzzCheck(fields.size() == std::min(separators + 1, kMaxCsvFields),
              "one field more than separators, up to the most a line gives");
    size_t start = 0;
    for (const std::string& field : fields) {
        const size_t end = std::min(line.find(separator, start), line.size());
        const std::string_view between = line.substr(start, end - start);
        FuzzCheck(between.find(field) != std::string_view::npos, "a field comes from its place");
        FuzzCheck(field.empty() || (!IsBlank(field.front()) && !IsBlank(field.back())),
                  "fields are trimmed: [" + field + "]");
        FuzzCheck(std::all_of(between.begin(), between.end(), IsBlank) == field.empty(),
                  "only a blank place gives an empty field");
        start = end + 1;
    }
    const size_t added = AddedColumnsFor(fields.size(), false);
    FuzzCheck(added == 0 || added == fields.size(), "added columns are none or every field");
    return 0;
}
