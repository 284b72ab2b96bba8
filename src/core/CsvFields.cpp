/*
 * Cuts a CSV line into trimmed fields and works out how many columns a file still needs.
 */
#include "core/CsvFields.h"

#include "core/FileNames.h"

std::vector<std::string> SplitCsvFields(std::string_view line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        fields.emplace_back(TrimWhitespace(line.substr(start, end - start)));
        if (end == std::string_view::npos || fields.size() == kMaxCsvFields)
            return fields;
        // After a trailing separator start equals the line's size, where substr still yields the
        // empty last field.
        start = end + 1;
    }
}

size_t AddedColumnsFor(size_t fieldCount, bool columnsAddedForFile) {
    return fieldCount > 3 && !columnsAddedForFile ? fieldCount : 0;
}
