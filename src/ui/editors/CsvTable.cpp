/*
 * Keeps the rows as offsets into one growing text: adding a row appends its kept fields and
 * records where each ends, and a lookup returns the slice between two neighbouring ends.
 */
#include "ui/editors/CsvTable.h"

#include "core/CsvFields.h"

#include <algorithm>

std::string_view CsvTable::Field(int row, int column) const {
    if (column < 0)
        return {};
    const size_t first = m_rowFirstField.at(static_cast<size_t>(row));
    // A row ends where the next one starts, and the last row with the last field stored.
    const size_t end = static_cast<size_t>(row) + 1 < m_rowFirstField.size()
                           ? m_rowFirstField[static_cast<size_t>(row) + 1]
                           : m_fieldEnds.size();
    const size_t field = first + static_cast<size_t>(column);
    if (field >= end)
        return {};
    const size_t start = field == 0 ? 0 : m_fieldEnds[field - 1];
    return std::string_view(m_text).substr(start, m_fieldEnds[field] - start);
}

void CsvTable::AddRow(const std::vector<std::string>& fields) {
    // Widening comes before the cut below, so the line that adds columns keeps its own extra
    // fields.
    if (const size_t added = AddedColumnsFor(fields.size(), m_columnsAdded)) {
        m_columns += static_cast<int>(added);
        m_columnsAdded = true;
    }
    m_rowFirstField.push_back(m_fieldEnds.size());
    const size_t kept = std::min(fields.size(), static_cast<size_t>(m_columns));
    for (size_t k = 0; k < kept; ++k) {
        m_text += fields[k];
        m_fieldEnds.push_back(m_text.size());
    }
}
