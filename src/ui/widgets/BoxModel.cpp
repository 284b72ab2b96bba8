/*
 * Holds a grid of boxes in one vector, row after row, and serves it to Qt views through item
 * roles. Reset fills the grid. A user's edit comes in through setData, which checks it, stores it
 * and emits Picked and perhaps Changed, while the program's own changes go through Choose and
 * SetEnabled, which only repaint. The lookups read a cell's chosen number as a position in its
 * entries, so it has to be kNoEntry or a valid position.
 */
#include "ui/widgets/BoxModel.h"

#include <QStringList>

#include <algorithm>

// Each entry's value is its position: "A", "B" become values 0 and 1. The list is shared and
// const, so many cells can point to one copy.
BoxModel::Entries BoxModel::NumberedEntries(const QStringList& texts) {
    std::vector<Entry> entries;
    for (int i = 0; i < texts.size(); ++i)
        entries.push_back({texts[i], i});
    return std::make_shared<const std::vector<Entry>>(std::move(entries));
}

// Asks the callback for the cells row by row, in the order At computes positions. The callback
// runs in the middle of the reset, so it can't read cells that are not filled yet.
void BoxModel::Reset(int rows, int columns, const std::function<Cell(int row, int column)>& cell) {
    beginResetModel();
    m_rows = rows;
    m_columns = columns;
    m_cells.clear();
    m_cells.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m_cells.push_back(cell(r, c));
    endResetModel();
}

int BoxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int BoxModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

// Cells lie row by row: with 3 columns, row 2 column 1 is number 2 * 3 + 1 = 7. A number past the
// end throws, but a column too large for its row is not noticed, so callers keep to the grid.
const BoxModel::Cell& BoxModel::At(int row, int column) const {
    return m_cells.at(static_cast<size_t>(row) * static_cast<size_t>(m_columns) +
                      static_cast<size_t>(column));
}

BoxModel::Cell& BoxModel::At(int row, int column) {
    return const_cast<Cell&>(std::as_const(*this).At(row, column));
}

QVariant BoxModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Cell& cell = At(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    // The same kind of value that setData takes: an entry's number for a drop-down, a string for a
    // text box.
    case Qt::EditRole:
        return cell.entries ? QVariant(cell.chosen) : QVariant(cell.text);
    case Qt::ToolTipRole:
        return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
    // An invalid value marks a text box. A drop-down with an empty list still returns a valid,
    // empty QStringList.
    case kEntriesRole: {
        if (!cell.entries)
            return {};
        QStringList texts;
        for (const Entry& entry : *cell.entries)
            texts << entry.text;
        return texts;
    }
    default:
        return {};
    }
}

Qt::ItemFlags BoxModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEditable;
    return At(index.row(), index.column()).enabled ? editable | Qt::ItemIsEnabled : editable;
}

bool BoxModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    Cell& cell = At(index.row(), index.column());
    if (!cell.enabled)
        return false;
    bool changed = false;
    if (cell.entries) {
        const int entry = value.toInt();
        // With three entries, -1 to 2 pass. The size is cast to int because an unsigned comparison
        // would turn -1 into a huge number.
        if (entry < kNoEntry || entry >= static_cast<int>(cell.entries->size()))
            return false;
        changed = entry != cell.chosen;
        cell.chosen = entry;
    } else {
        changed = value.toString() != cell.text;
        cell.text = value.toString();
    }
    // The cell is stored before the signals go out, so slots read the new state. The reference to
    // it is not used from here on, as a slot may call Reset and replace the cells.
    Repaint(index.row(), index.column());
    emit Picked(index.row(), index.column());
    if (changed)
        emit Changed(index.row(), index.column());
    return true;
}

QString BoxModel::Text(int row, int column) const {
    const Cell& cell = At(row, column);
    if (!cell.entries)
        return cell.text;
    return cell.chosen == kNoEntry ? QString() : cell.entries->at(cell.chosen).text;
}

std::optional<int> BoxModel::ChosenValue(int row, int column) const {
    const Cell& cell = At(row, column);
    if (!cell.entries || cell.chosen == kNoEntry)
        return std::nullopt;
    return cell.entries->at(cell.chosen).value;
}

// Text boxes share one static empty list, so a reference can be returned for them too.
const std::vector<BoxModel::Entry>& BoxModel::EntriesOf(int row, int column) const {
    static const std::vector<Entry> kNone;
    const Cell& cell = At(row, column);
    return cell.entries ? *cell.entries : kNone;
}

// Gives a position fit for Choose, not the entry's value. The first of several equal texts wins,
// and a text box gives kNoEntry.
int BoxModel::FindEntry(int row, int column, const QString& text) const {
    const std::vector<Entry>& entries = EntriesOf(row, column);
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&text](const Entry& entry) { return entry.text == text; });
    return found == entries.end() ? kNoEntry : static_cast<int>(found - entries.begin());
}

int BoxModel::FindValue(int row, int column, int value) const {
    const std::vector<Entry>& entries = EntriesOf(row, column);
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [value](const Entry& entry) { return entry.value == value; });
    return found == entries.end() ? kNoEntry : static_cast<int>(found - entries.begin());
}

// The number is stored unchecked, unlike in setData: pass kNoEntry or a position in the list, or
// Text and ChosenValue will throw.
void BoxModel::Choose(int row, int column, int entry) {
    At(row, column).chosen = entry;
    Repaint(row, column);
}

void BoxModel::SetEnabled(int row, int column, bool enabled) {
    At(row, column).enabled = enabled;
    Repaint(row, column);
}

void BoxModel::Repaint(int row, int column) {
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
}
