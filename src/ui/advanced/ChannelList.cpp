/*
 * Shows one plan's channels straight from the store, without a copy of its own. The model keeps
 * just the plan's number, so whoever changes the store must tell it: ShowPlan resets the rows,
 * FollowSwap renumbers, LabelChanged repaints one row.
 */
#include "ui/advanced/ChannelList.h"

#include "plans/PlanStore.h"

ChannelListModel::ChannelListModel(const PlanStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store) {}

void ChannelListModel::ShowPlan(int plan) {
    beginResetModel();
    m_plan = plan;
    endResetModel();
}

void ChannelListModel::FollowSwap(int first, int second) {
    if (m_plan == first)
        m_plan = second;
    else if (m_plan == second)
        m_plan = first;
}

void ChannelListModel::LabelChanged(int row) {
    emit dataChanged(index(row), index(row), {Qt::DisplayRole});
}

int ChannelListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for children of a row, and a flat list has none.
    return parent.isValid() || m_plan < 0 ? 0 : m_store.Record(m_plan).ChannelCount();
}

QVariant ChannelListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return QString::fromStdString(
        m_store.Record(m_plan).m_channels[static_cast<size_t>(index.row())].label);
}

ChannelListView::ChannelListView(QWidget* parent) : QListView(parent) {
    // Rows of one height: the view lays out a long list without measuring each row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void ChannelListView::setCurrentRow(int row) {
    // Row -1, or any row out of range, gives an invalid index, which clears the current row.
    const QModelIndex index = model() ? model()->index(row, 0) : QModelIndex();
    setCurrentIndex(index);
    if (index.isValid())
        scrollTo(index);
}

QString ChannelListView::RowText(int row) const {
    return model() ? model()->index(row, 0).data().toString() : QString();
}
