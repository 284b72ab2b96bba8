#pragma once
// A list of names shown as a one-column table under a heading.
#include <QStringListModel>

class NameListModel : public QStringListModel {
    Q_OBJECT
public:
    NameListModel(QString heading, QObject* parent)
        : QStringListModel(parent), m_heading(std::move(heading)) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
            return m_heading;
        return QStringListModel::headerData(section, orientation, role);
    }

private:
    QString m_heading;
};
