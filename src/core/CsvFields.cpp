#include "core/CsvFields.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kWhite = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kWhite);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhite) - first + 1);
}

} // namespace

std::vector<std::string> SplitCsvFields(std::string_view line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        fields.emplace_back(Trimmed(line.substr(start, end - start)));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

size_t LeadingColumnsFor(size_t fieldCount, bool columnsAddedForFile) {
    return fieldCount > 3 && !columnsAddedForFile ? fieldCount : 0;
}
