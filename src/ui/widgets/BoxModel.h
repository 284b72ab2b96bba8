#pragma once
// The boxes a window shows side by side or one under another, as one table: each cell stands for
// a drop-down list (its entries and the one shown) or, without entries, for a text box. A
// BoxTable draws and edits them, so hundreds of boxes cost one model and one view, and a file
// with more of them is shown by a reset instead of new widgets.
#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BoxModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Entry {
        QString text;
        int value = 0;
    };
    using Entries = std::shared_ptr<const std::vector<Entry>>;
    static constexpr int kNoEntry = -1;
    // A drop-down's entry texts (a QStringList); nothing for a text box.
    static constexpr int kEntriesRole = Qt::UserRole + 1;

    struct Cell {
        Entries entries; // none: a text box
        int chosen = kNoEntry;
        QString text; // a text box's
        QString toolTip;
        bool enabled = true;
    };

    explicit BoxModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Entries numbered by their place.
    static Entries NumberedEntries(const QStringList& texts);

    void Reset(int rows, int columns, const std::function<Cell(int row, int column)>& cell);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The user's pick (an entry's number) or text.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The text of the entry shown (empty when none), or the text box's text.
    QString Text(int row, int column) const;
    int Chosen(int row, int column) const { return At(row, column).chosen; }
    std::optional<int> ChosenValue(int row, int column) const;
    const std::vector<Entry>& EntriesOf(int row, int column) const;
    int FindEntry(int row, int column, const QString& text) const;
    int FindValue(int row, int column, int value) const;
    bool IsEnabled(int row, int column) const { return At(row, column).enabled; }
    // The program's own change of a box: neither Picked nor Changed.
    void Choose(int row, int column, int entry);
    void SetEnabled(int row, int column, bool enabled);

signals:
    // The user picked an entry, perhaps the one shown, or entered a text.
    void Picked(int row, int column);
    // What the user picked or entered differs from what the box showed.
    void Changed(int row, int column);

private:
    int m_rows = 0;
    int m_columns = 0;
    std::vector<Cell> m_cells;

    const Cell& At(int row, int column) const;
    Cell& At(int row, int column);
    void Repaint(int row, int column);
};
