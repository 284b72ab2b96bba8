#pragma once
// The branch page: for every test point a branch number and a point type (amplifier input or
// output, best or worst point of its branch), beside the report page's grid rows.
#include "reports/RegulatoryRules.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QTableWidget;
class DataloggerStore;

class BranchType : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 272;

    explicit BranchType(QWidget* parent = nullptr);

    // Rebuilt for every file; earlier choices are lost.
    void BuildBranchGrid(const DataloggerStore& store);
    void Clear();

    std::vector<BranchChoice> Choices() const;
    QComboBox* BranchList(int t) const { return m_branches.at(static_cast<size_t>(t)); }
    QComboBox* TypeList(int t) const { return m_types.at(static_cast<size_t>(t)); }
    int PointCount() const { return static_cast<int>(m_types.size()); }

    // Amplifier points have no branch; a second input or output point loses its type.
    void OnTypeSelChange();

private:
    std::vector<QComboBox*> m_branches;
    std::vector<QComboBox*> m_types;
    QTableWidget* m_points = nullptr;
    std::vector<QWidget*> m_built;
};
