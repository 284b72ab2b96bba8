#pragma once
// The narrow panel beside a measurement pane: the "Block" check box and the names of the test
// points, one per row of the pane, scrolled with the pane.
#include <QFont>
#include <QScrollArea>

#include <string>
#include <vector>

class NameListModel;
class QAbstractItemModel;
class QCheckBox;
class QTableView;

inline constexpr int kNimboColumnWidth = 80;
// Where the lists stand in the panes and panels, whose contents scroll together.
inline constexpr int kNimboTableTop = 55;

// The font of the lists and the smaller one of the flat-type drop-downs beside their rows.
QFont NimboListFont();
QFont NimboFlatTypeFont();
// One row height for every list of the certificate window and the drop-downs beside its rows,
// measured from their fonts, so that a drop-down always stands beside its own row.
int NimboRowHeight();
int NimboHeaderHeight();
// The top of row r of a list standing at kNimboTableTop, in its content's coordinates.
int NimboRowTop(int row);

// Rows shown for T test points: never fewer than 8.
int NimboShownRows(int testPoints);

class NimboSidePanel : public QScrollArea {
    Q_OBJECT
public:
    explicit NimboSidePanel(QWidget* parent);

    QCheckBox* BlockCheck() const { return m_block; }
    QTableView* NamesList() const { return m_namesList; }
    // The names list at that place, one row per name, headed by the residential type's name.
    void ShowNames(const std::vector<std::string>& names, QPoint topLeft);
    std::vector<std::string> Names() const;
    // Moves the name of one row to another, as the pane moved its row.
    void MoveName(int from, int to);
    // Follows the vertical position of its pane, which scrolls up to `maximum`.
    void FollowVertically(int position);
    void FollowRange(int maximum);

protected:
    QWidget* Content() const { return m_content; }
    // Makes the content as large as what it holds.
    void FitContent();
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content = nullptr;
    int m_followedRange = 0;
    QCheckBox* m_block = nullptr;
    NameListModel* m_names = nullptr;
    QTableView* m_namesList = nullptr;
};

// A view laid out as the panes' lists, as large as the model's table: fixed rows of
// NimboRowHeight(), columns of 80, no scroll bars.
QTableView* NewNimboTable(QWidget* parent, QAbstractItemModel* model);
