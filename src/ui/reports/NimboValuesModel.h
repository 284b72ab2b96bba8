#pragma once
// The list of a certificate pane as a model: one row per test point in the pane's row order, one
// column per channel with the measurement its drop-down shows, in the unit of the limits. Cells
// are made when the view asks for them.
#include <QAbstractTableModel>

#include <vector>

class NimboDataSet;

class NimboValuesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The set and the row order stay with their pane, which outlives the model.
    NimboValuesModel(const NimboDataSet& set, const std::vector<int>& rowOrder, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The slot a column shows; none below 0.
    void ShowSlot(int c, int slot);
    // The row order changed.
    void Reordered();

private:
    const NimboDataSet& m_set;
    const std::vector<int>& m_rowOrder;
    std::vector<int> m_slots;
};
