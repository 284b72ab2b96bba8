/*
 * Serves table cells straight from the report's store, keeping only the headings and one kind per
 * channel itself. Column 0 is the test point and column n is channel n - 1, whose text the store
 * makes for the kind set by ShowKinds. Until ShowKinds is called the channel columns are empty.
 */
#include "ui/reports/MeasurementTableModel.h"

#include "reports/BrantixReports.h"

// m_kinds is sized through m_report, which is declared before it and so is already set; the
// parameter has been moved from by then.
MeasurementTableModel::MeasurementTableModel(std::shared_ptr<const CBrantixReports> report,
                                             QStringList headings, QObject* parent)
    : QAbstractTableModel(parent), m_report(std::move(report)), m_headings(std::move(headings)),
      m_kinds(m_report->Store().ChannelCount(), kNoKind) {}

int MeasurementTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_report->Store().TestPointCount());
}

int MeasurementTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_kinds.size()) + 1;
}

QVariant MeasurementTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const DataloggerStore& store = m_report->Store();
    const auto row = static_cast<size_t>(index.row());
    if (index.column() == 0)
        return QString::fromStdString(store.testPoints[row]);
    const auto channel = static_cast<size_t>(index.column() - 1);
    if (m_kinds[channel] == kNoKind)
        return {};
    return QString::fromStdString(store.KindText(m_kinds[channel], row, channel));
}

QVariant MeasurementTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headings.size())
        return m_headings[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void MeasurementTableModel::ShowKinds(std::vector<int> kinds) {
    // A short list is padded with kNoKind and a long one cut, so data can index m_kinds by
    // channel.
    kinds.resize(m_kinds.size(), kNoKind);
    m_kinds = std::move(kinds);
    if (rowCount() > 0 && columnCount() > 1)
        emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}
