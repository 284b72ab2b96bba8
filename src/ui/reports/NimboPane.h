#pragma once
// What the terrestrial and satellite panes share: one row per test point and one column per
// channel, a drop-down above each column choosing the measurement it shows, cells coloured by
// the certificate limits, rows dragged into another order (the side panel's names follow) and
// vertical scrolling mirrored to the other pane.
#include "reports/NimboDataSet.h"
#include "reports/NimboRules.h"

#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>

#include <vector>

class BoxModel;
class BoxTable;
class NimboSidePanel;
class NimboValuesModel;
class QTableView;

class NimboPane : public QScrollArea {
    Q_OBJECT
public:
    // The pane reads the report's data set; it lives no longer than that set stays the same.
    NimboPane(NimboPaneSide side, const NimboDataSet& set, NimboSidePanel* panel, QWidget* parent);

    // The test point shown in each row (255 entries, the identity at first).
    std::vector<int> m_nRowOrder;

    int TestPointCount() const { return m_set.TestPointCount(); }
    const NimboDataSet& DataSet() const { return m_set; }
    QTableView* MeasurementList() const { return m_list; }
    // The measurement drop-downs: one row, a box over each channel's column.
    BoxModel* Measurements() const { return m_measurements; }
    BoxTable* MeasurementTable() const { return m_measurementTable; }
    NimboSidePanel* SidePanel() const { return m_panel; }
    // The slot each measurement drop-down shows; kNoShownKind when it shows none.
    int ShownSlot(int c) const;
    // The colour of a cell by the limits, the column's measurement, service and standard.
    NimboCellColour CellColour(int row, int c) const;

    // The pane whose vertical scrolling follows this one's, and back.
    void SetMirror(NimboPane* other) { m_mirror = other; }
    // A panel whose rows stand beside this pane's rows: it scrolls as far and as the pane does.
    // The pane's own side panel follows from the start.
    void AddFollower(NimboSidePanel* panel);
    // The drop of a dragged row: the row order, the values and the names move together.
    void DropRow(int from, int to);
    void FillMeasurementColumn(int c, int slot);
    // A measurement drop-down changed: its column, or with Block every column that has it.
    void OnMeasurementChanged(int c);

protected:
    // Builds the drop-downs and the table; a derived pane adds its rows above the table first.
    void BuildFileView();
    virtual QString ServiceOf(int) const { return {}; }
    QWidget* Content() const { return m_content; }
    void FitContent(int width, int height);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    const NimboDataSet& m_set;
    NimboSidePanel* m_panel;
    NimboLimits m_limits;

private:
    NimboPaneSide m_side;
    QWidget* m_content = nullptr;
    BoxModel* m_measurements = nullptr;
    BoxTable* m_measurementTable = nullptr;
    NimboValuesModel* m_values = nullptr;
    QTableView* m_list = nullptr;
    NimboPane* m_mirror = nullptr;
    std::vector<QPointer<NimboSidePanel>> m_followers;
    bool m_mirroring = false;
    int m_dragRow = -1;
    bool m_dragging = false;
    QPoint m_pressAt;

    void CreateMeasurementBoxes();
    void SelectSlot(int c, int slot);
    void OnVerticalAction(int action);
    void FollowMirror(int action, int position);
    void UpdateScrollSteps();
    bool HandleDragEvent(QEvent* event);
};

// Paints each cell with the colours of its pane's limits; a cell that is not tested gets the
// list's own colours.
class NimboCellDelegate : public QStyledItemDelegate {
public:
    explicit NimboCellDelegate(const NimboPane* pane)
        : QStyledItemDelegate(nullptr), m_pane(pane) {}
    // The text and background colours a cell is painted with.
    std::pair<QColor, QColor> CellColours(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const NimboPane* m_pane;
};
