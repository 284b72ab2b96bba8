/*
 * Places two labels in a side panel and later adds one column of flat-type drop-downs. The box
 * model holds each row's entries and chosen text, the box table shows them, and the labels are
 * kept apart so that they can be hidden while the drop-downs stay. Selections are read back from
 * the model by row position.
 */
#include "ui/reports/VM3FlatType.h"

#include "core/TextIds.h"
#include "reports/NimboRules.h"
#include "ui/widgets/BoxModel.h"
#include "ui/widgets/BoxTable.h"
#include "ui/widgets/UiText.h"

#include <QCheckBox>
#include <QLabel>

namespace {

constexpr int kSelectorWidth = 85;

} // namespace

VM3FlatType::VM3FlatType(QWidget* parent) : NimboSidePanel(parent) {
    setObjectName("flatPanel");
    m_service = new QLabel(UiText(TextId::NimboServiceLabel), Content());
    m_service->move(4, 33);
    m_type = new QLabel(UiText(TextId::NimboTypeLabel), Content());
    m_type->move(4, kNimboTableTop + 2);
}

// The numbered entry list is built once and given to every row. The height follows the row count,
// so 5 rows make a table of 5 row heights starting at the top of row 0.
void VM3FlatType::CreateFlatTypeSelectors(int rows) {
    QStringList names;
    for (const std::string& name : NimboFlatTypeNames()) {
        names << QString::fromStdString(name);
    }
    const BoxModel::Entries entries = BoxModel::NumberedEntries(names);
    const QString tip = UiText(TextId::NimboFlatTypeTip);
    // Made before its view, so freed before it (see NimboPane).
    m_flatTypes = new BoxModel(Content());
    m_flatTypes->Reset(rows, 1, [&](int, int) {
        BoxModel::Cell cell;
        cell.entries = entries;
        cell.toolTip = tip;
        return cell;
    });
    m_flatTypeTable = new BoxTable(Content());
    m_flatTypeTable->setObjectName("flatTypes");
    m_flatTypeTable->setFont(NimboFlatTypeFont());
    m_flatTypeTable->SetCellSize(kSelectorWidth, NimboRowHeight());
    m_flatTypeTable->SetBoxes(m_flatTypes);
    m_flatTypeTable->setGeometry(0, NimboRowTop(0), kSelectorWidth, rows * NimboRowHeight());
    m_flatTypeTable->show();
    FitContent();
}

void VM3FlatType::HideFileControls() {
    BlockCheck()->hide();
    m_service->hide();
}

// Gives one string per row in row order, or an empty list while no drop-downs have been created.
std::vector<std::string> VM3FlatType::SelectedFlatTypes() const {
    std::vector<std::string> types;
    for (int r = 0; m_flatTypes && r < m_flatTypes->rowCount(); ++r) {
        types.push_back(m_flatTypes->Text(r, 0).toStdString());
    }
    return types;
}
