#pragma once
// What a user does with the boxes of a BoxModel, and what a box and a list show.
#include "ui/widgets/BoxModel.h"

#include <QAbstractItemView>
#include <QStringList>

// Picks the entry of that text as the user does; false when the box does not list it.
inline bool Pick(BoxModel& boxes, int row, int column, const QString& entry) {
    const int found = boxes.FindEntry(row, column, entry);
    return found != BoxModel::kNoEntry && boxes.setData(boxes.index(row, column), found);
}

inline bool PickEntry(BoxModel& boxes, int row, int column, int entry) {
    return boxes.setData(boxes.index(row, column), entry);
}

inline QStringList EntryTexts(const BoxModel& boxes, int row, int column) {
    QStringList texts;
    for (const BoxModel::Entry& entry : boxes.EntriesOf(row, column))
        texts << entry.text;
    return texts;
}

inline QString CellText(const QAbstractItemView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

inline QStringList ColumnTexts(const QAbstractItemView* view, int column) {
    QStringList texts;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        texts << CellText(view, r, column);
    return texts;
}
