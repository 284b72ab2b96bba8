#pragma once
// The panel beside the terrestrial pane: the "Block" check box, the names of the test points and
// one flat-type drop-down per row. The drop-downs belong to row positions, not to test points,
// so a dragged row leaves them where they are.
#include "ui/reports/NimboSidePanel.h"

#include <string>
#include <vector>

class BoxModel;
class BoxTable;
class QLabel;

class VM3FlatType : public NimboSidePanel {
    Q_OBJECT
public:
    explicit VM3FlatType(QWidget* parent);

    // One drop-down per row, listing the empty name and the three flat types; none selected.
    void CreateFlatTypeSelectors(int rows);
    // Without a terrestrial file only the drop-downs are shown.
    void HideFileControls();
    // The drop-downs: one column, a box beside each row.
    BoxModel* FlatTypes() const { return m_flatTypes; }
    BoxTable* FlatTypeTable() const { return m_flatTypeTable; }
    // The text of each drop-down; empty where nothing is selected.
    std::vector<std::string> SelectedFlatTypes() const;

private:
    QLabel* m_service = nullptr;
    QLabel* m_type = nullptr;
    BoxModel* m_flatTypes = nullptr;
    BoxTable* m_flatTypeTable = nullptr;
};
