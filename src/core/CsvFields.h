#pragma once
// The CSV viewer's reading of a line: every separator ends one field, quotation marks have no
// special meaning, fields are trimmed of white space.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kMaxCsvFields = 255;

// "a;b;;" gives a, b and two empty fields: separators + 1 fields, up to kMaxCsvFields; the rest of
// a longer line is dropped.
std::vector<std::string> SplitCsvFields(std::string_view line, char separator);

// The viewer adds columns after its ten once per file, for the first line with more than three
// fields: that line's number of fields; else none.
size_t AddedColumnsFor(size_t fieldCount, bool columnsAddedForFile);
