#pragma once
// What the CSV viewer shows of a file: its rows, each with the fields that have a column, and
// the number of columns. The fields lie back to back in one text, so a file of many short fields
// costs little more memory than the file itself.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CsvTable {
public:
    // The columns the viewer starts with, and has again before each file.
    static constexpr int kEmptyColumns = 10;

    int RowCount() const { return static_cast<int>(m_rowFirstField.size()); }
    int ColumnCount() const { return m_columns; }
    // Empty for a field the row does not have.
    std::string_view Field(int row, int column) const;

    // The viewer's rule: after the ten columns, those of the first line with more than three
    // fields, once per file; fields beyond the columns are not kept.
    void AddRow(const std::vector<std::string>& fields);

private:
    int m_columns = kEmptyColumns;
    bool m_columnsAdded = false;
    std::string m_text;
    std::vector<size_t> m_fieldEnds;     // offsets in m_text where each field ends
    std::vector<size_t> m_rowFirstField; // index of each row's first field in m_fieldEnds
};
