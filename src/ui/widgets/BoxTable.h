#pragma once
// A view of a BoxModel: each cell drawn as the drop-down list or text box it stands for and edited
// in place by a real one, opened by a click (a drop-down with its list open), by F2 or by typing.
// The boxes are reached with the keyboard as cells (Tab goes from box to box) and read by
// assistive tools as cell texts.
#include <QTableView>

class BoxModel;
class BoxDelegate;

class BoxTable : public QTableView {
    Q_OBJECT
public:
    explicit BoxTable(QWidget* parent);

    void SetBoxes(BoxModel* boxes);
    // Boxes this tall stand in the middle of taller rows; 0: as tall as their rows.
    void SetBoxHeight(int height);
    // Every row and column this size; a model reset keeps them.
    void SetCellSize(int width, int height);

    // In the viewport's coordinates: where a cell's box lies, and the room its text has.
    QRect BoxRect(const QModelIndex& index) const;
    QRect TextRect(const QModelIndex& index) const;

protected:
    // The box that takes the keyboard comes into view, as a widget that takes the focus does in
    // its scroll area.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    BoxDelegate* m_delegate;
};
