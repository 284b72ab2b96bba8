#pragma once
// The CSV viewer's table as its view reads it: only the cells shown are ever made into texts.
// Every cell and column title is centred; the titles are empty.
#include "ui/editors/CsvTable.h"

#include <QAbstractTableModel>

class CsvTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CsvTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    // The table replaces the one shown; an empty table gives the ten empty columns.
    void Show(CsvTable table);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    CsvTable m_table;
};
