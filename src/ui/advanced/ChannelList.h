#pragma once
// The channel list of the plan page as a model over the store and a view of it: a plan of 65,535
// channels is shown without a widget per row, and showing it again costs nothing. The store
// keeps each plan's channels in list order; the model only reads them.
#include <QAbstractListModel>
#include <QListView>

class PlanStore;

class ChannelListModel : public QAbstractListModel {
    Q_OBJECT
public:
    ChannelListModel(const PlanStore& store, QObject* parent);

    // The channels of this plan, also after channels were added, removed or moved; -1 shows none.
    void ShowPlan(int plan);
    int ShownPlan() const { return m_plan; }
    // Two plans of the store changed rows (plan Up and Down): the one shown is followed, and
    // nothing else changed.
    void FollowSwap(int first, int second);
    // After a channel's label changed in place.
    void LabelChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const PlanStore& m_store;
    int m_plan = -1;
};

class ChannelListView : public QListView {
    Q_OBJECT
public:
    explicit ChannelListView(QWidget* parent);

    int count() const { return model() ? model()->rowCount() : 0; }
    int currentRow() const { return currentIndex().row(); }
    // Selects the row and scrolls it into view; -1 selects none.
    void setCurrentRow(int row);
    QString RowText(int row) const;
};
