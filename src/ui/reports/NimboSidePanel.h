#pragma once
// The narrow panel beside a measurement pane: the "Block" check box and the names of the test
// points, one per row of the pane, scrolled with the pane.
#include <QScrollArea>

#include <string>
#include <vector>

class QCheckBox;
class QTableWidget;

inline constexpr int kNimboRowHeight = 17;
inline constexpr int kNimboHeaderHeight = 18;
inline constexpr int kNimboColumnWidth = 80;
inline constexpr int kNimboTableTop = 55;

// Rows shown for T test points: never fewer than 8.
int NimboShownRows(int testPoints);

class NimboSidePanel : public QScrollArea {
    Q_OBJECT
public:
    explicit NimboSidePanel(QWidget* parent);

    QCheckBox* BlockCheck() const { return m_block; }
    QTableWidget* NamesList() const { return m_names; }
    // The names list at that place, one row per name, headed by the residential type's name.
    void ShowNames(const std::vector<std::string>& names, QPoint topLeft);
    std::vector<std::string> Names() const;
    // Moves the name of one row to another, as the pane moved its row.
    void MoveName(int from, int to);
    // Follows the vertical position of its pane.
    void FollowVertically(int position);

protected:
    QWidget* Content() const { return m_content; }
    // Makes the content as large as what it holds.
    void FitContent();

private:
    QWidget* m_content = nullptr;
    QCheckBox* m_block = nullptr;
    QTableWidget* m_names = nullptr;
};

// A table laid out as the panes' lists: fixed rows of 17, columns of 80, no scroll bars.
QTableWidget* NewNimboTable(QWidget* parent, int rows, int columns);
