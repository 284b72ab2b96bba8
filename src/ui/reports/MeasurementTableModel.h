#pragma once
// The generic panel's measurement table as a model: one row per test point, the test point's name
// and then one column per channel with the values of the kind chosen for it. Cells are made when
// the view asks for them, so a table of the largest file costs the same to show and to replace
// whatever reads it (a screen reader walking every cell included).
#include <QAbstractTableModel>
#include <QStringList>

#include <memory>
#include <vector>

class CBrantixReports;

class MeasurementTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The report object stays the same while the model shows it. `headings`: the test point
    // column's, then one per channel.
    MeasurementTableModel(std::shared_ptr<const CBrantixReports> report, QStringList headings,
                          QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A channel whose selector holds no kind shows an empty column.
    static constexpr int kNoKind = -1;
    // The kind each channel's column shows.
    void ShowKinds(std::vector<int> kinds);

private:
    std::shared_ptr<const CBrantixReports> m_report;
    QStringList m_headings;
    std::vector<int> m_kinds;
};
