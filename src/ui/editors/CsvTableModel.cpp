/*
 * Hands a finished CsvTable to a Qt view: Show swaps the whole table inside a model reset, after
 * which the view asks for the counts and for single cells, whose UTF-8 fields become strings on
 * request.
 */
#include "ui/editors/CsvTableModel.h"

void CsvTableModel::Show(CsvTable table) {
    // The reset makes the view drop its indexes and ask for both counts again, as they can differ
    // between tables.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int CsvTableModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_table.RowCount();
}

int CsvTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.ColumnCount();
}

QVariant CsvTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    const std::string_view field = m_table.Field(index.row(), index.column());
    if (field.empty())
        return {};
    return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

QVariant CsvTableModel::headerData(int, Qt::Orientation, int role) const {
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}
