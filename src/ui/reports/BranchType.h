#pragma once
// The branch page: for every test point a branch number and a point type (amplifier input or
// output, best or worst point of its branch), beside the report page's grid rows.
#include "reports/RegulatoryRules.h"

#include <QWidget>

#include <vector>

class BoxModel;
class BoxTable;
class DataloggerStore;
class NameListModel;
class QTableView;

class BranchType : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 272;
    // The drop-downs of each test point's row.
    static constexpr int kBranchColumn = 0;
    static constexpr int kTypeColumn = 1;

    explicit BranchType(QWidget* parent = nullptr);

    // Rebuilt for every file; earlier choices are lost.
    void BuildBranchGrid(const DataloggerStore& store);
    void Clear();

    std::vector<BranchChoice> Choices() const;
    BoxModel* Lists() const { return m_lists; }
    BoxTable* ListTable() const { return m_listTable; }
    int PointCount() const;

    // Amplifier points have no branch; a second input or output point loses its type.
    void OnTypeSelChange();

private:
    BoxModel* m_lists = nullptr;
    BoxTable* m_listTable = nullptr;
    NameListModel* m_names = nullptr;
    QTableView* m_points = nullptr;
};
