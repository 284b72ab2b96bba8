/*
 * Answers a table view's requests straight from the data set and stores just the slot that each
 * channel column shows. The row order is a reference to the pane's own vector, so data() sees a
 * new order at once, but the view learns of it through Reordered().
 */
#include "ui/reports/NimboValuesModel.h"

#include "reports/NimboDataSet.h"

// Slots start at -1, so a column stays blank until ShowSlot() gives it a measurement.
NimboValuesModel::NimboValuesModel(const NimboDataSet& set, const std::vector<int>& rowOrder,
                                   QObject* parent)
    : QAbstractTableModel(parent), m_set(set), m_rowOrder(rowOrder),
      m_slots(static_cast<size_t>(set.ChannelCount()), -1) {}

int NimboValuesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_set.TestPointCount();
}

int NimboValuesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_slots.size());
}

QVariant NimboValuesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int slot = m_slots[static_cast<size_t>(index.column())];
    if (slot < 0)
        return QString();
    // View rows are translated here: with the order {2, 0, 1}, row 0 shows test point 2. The order
    // needs an entry for every test point, as the lookup is unchecked.
    return QString::fromStdString(
        m_set.ValueInLimitUnit(index.column(), slot, m_rowOrder[static_cast<size_t>(index.row())]));
}

QVariant NimboValuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QString::fromStdString(m_set.Name(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

void NimboValuesModel::ShowSlot(int c, int slot) {
    m_slots.at(static_cast<size_t>(c)) = slot;
    if (rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

// Cells are announced as changed, not moved, so a selection stays at its row position.
void NimboValuesModel::Reordered() {
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
