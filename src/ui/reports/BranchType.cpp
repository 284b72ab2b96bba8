/*
 * Lays out a fixed-width page with two drop-downs per test point, a branch number and a point
 * type, next to a list of the test points' names. BuildBranchGrid fills both tables from a
 * DataloggerStore and shows the page's children, which the constructor and Clear leave hidden. A
 * change in the type column comes back through BoxModel::Changed to OnTypeSelChange, which hands
 * the whole column to TypeChangeRule and writes the outcome into the same model. Choices reads
 * that model back as text.
 */
#include "ui/reports/BranchType.h"

#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "reports/DataloggerStore.h"
#include "ui/reports/RegulatoryGeometry.h"
#include "ui/widgets/BoxModel.h"
#include "ui/widgets/BoxTable.h"
#include "ui/widgets/NameListModel.h"
#include "ui/widgets/UiText.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace {

// Wide enough for the heading and for the longest point type.
constexpr int kBranchWidth = 50;
constexpr int kTypeWidth = 124;
// The name list begins where the drop-down columns end: 50 + 124 = 174, which leaves 272 - 174 =
// 98 pixels for it.
constexpr int kPointsLeft = kBranchWidth + kTypeWidth;
// The drop-downs stand in the middle of the grid's rows.
constexpr int kListHeight = kRegulatoryRowHeight - 6;

} // namespace

// The page stands beside the report page's grid, from the grid's top: its rows are the grid's.
BranchType::BranchType(QWidget* parent) : QWidget(parent) {
    setObjectName("branchPage");
    auto* branchHead = new QLabel(UiText(TextId::BranchHeading), this);
    auto* typeHead = new QLabel(UiText(TextId::DataloggerType), this);
    branchHead->setGeometry(0, 0, kBranchWidth, kRegulatoryHeaderHeight);
    typeHead->setGeometry(kBranchWidth, 0, kTypeWidth, kRegulatoryHeaderHeight);
    m_lists = new BoxModel(this);
    m_listTable = new BoxTable(this);
    m_listTable->setObjectName("branchLists");
    m_listTable->SetCellSize(kBranchWidth, kRegulatoryRowHeight);
    m_listTable->SetBoxHeight(kListHeight);
    m_listTable->SetBoxes(m_lists);
    // Only the type column leads to the rule. OnTypeSelChange writes to the branch column itself,
    // and this test keeps such changes from calling it again.
    connect(m_lists, &BoxModel::Changed, this, [this](int, int column) {
        if (column == kTypeColumn)
            OnTypeSelChange();
    });
    m_names = new NameListModel(UiText(TextId::TestPointHeading), this);
    m_points = new QTableView(this);
    m_points->setObjectName("testPoints");
    m_points->verticalHeader()->hide();
    m_points->horizontalHeader()->setFixedHeight(kRegulatoryHeaderHeight);
    m_points->verticalHeader()->setDefaultSectionSize(kRegulatoryRowHeight);
    // 272 - 174 - 4 = 94 pixels, a little less than the view's 98, so the single column fits with
    // the scroll bars turned off.
    m_points->horizontalHeader()->setDefaultSectionSize(kWidth - kPointsLeft - 4);
    m_points->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_points->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_points->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_points->setFont(QFont("Courier New", 10));
    m_points->setStyleSheet("QTableView { background: rgb(0, 255, 100); }");
    m_points->setModel(m_names);
    Clear();
}

// Hides the direct children but leaves the models filled, so PointCount and Choices still answer
// for the last grid built.
void BranchType::Clear() {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
    }
}

int BranchType::PointCount() const {
    return m_lists->rowCount();
}

void BranchType::BuildBranchGrid(const DataloggerStore& store) {
    const int points = static_cast<int>(store.TestPointCount());
    // The empty first text lets a row go without a number. With 3 test points the texts are "",
    // "1", "2" and "3", so the highest branch number equals the number of points.
    QStringList numbers = {QString()};
    for (int n = 1; n <= points; ++n) {
        numbers << QString::number(n);
    }
    const BoxModel::Entries branches = BoxModel::NumberedEntries(numbers);
    const BoxModel::Entries types = BoxModel::NumberedEntries(
        {QString(), UiText(TextId::BestPoint), UiText(TextId::WorstPoint),
         UiText(TextId::AmplifierInput), UiText(TextId::AmplifierOutput)});
    const QString tip = UiText(TextId::ChooseBranchTypeTip);
    // Rows do not differ when built: the column alone decides which entries a cell gets.
    m_lists->Reset(points, 2, [&](int, int column) {
        BoxModel::Cell cell;
        cell.entries = column == kBranchColumn ? branches : types;
        cell.toolTip = tip;
        return cell;
    });
    m_listTable->horizontalHeader()->resizeSection(kTypeColumn, kTypeWidth);
    m_listTable->setGeometry(0, kRegulatoryHeaderHeight, kPointsLeft,
                             kRegulatoryRowHeight * points);
    QStringList names;
    for (const std::string& name : store.testPoints) {
        names << QString::fromStdString(name);
    }
    m_names->setStringList(names);
    // Starts at the top, while the drop-downs start below the headings: this view has a header of
    // its own, as high as the two heading labels, so both sets of rows line up.
    m_points->setGeometry(kPointsLeft, 0, kWidth - kPointsLeft, RegulatoryGridHeight(points));
    // Undoes the hiding done by the constructor or by Clear.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->show();
    }
    setFixedSize(kWidth, RegulatoryGridHeight(points) + 10);
}

// Element t belongs to test point t. Both fields are texts, not entry numbers, so the type has the
// wording UiText gave when the grid was built.
std::vector<BranchChoice> BranchType::Choices() const {
    std::vector<BranchChoice> rows;
    for (int t = 0; t < PointCount(); ++t) {
        rows.push_back({m_lists->Text(t, kBranchColumn).toStdString(),
                        m_lists->Text(t, kTypeColumn).toStdString()});
    }
    return rows;
}

void BranchType::OnTypeSelChange() {
    std::vector<std::optional<std::string>> types;
    for (int t = 0; t < PointCount(); ++t) {
        // A row with no entry chosen becomes nullopt, and the loop below leaves it untouched.
        types.push_back(
            m_lists->Chosen(t, kTypeColumn) == BoxModel::kNoEntry
                ? std::nullopt
                : std::optional<std::string>(m_lists->Text(t, kTypeColumn).toStdString()));
    }
    // The rule needs the whole column, since one row's type can depend on another's. Its answer is
    // matched by index, so it must not hold more rows than it was given.
    const std::vector<TypeRowChange> changes = TypeChangeRule(types);
    for (size_t t = 0; t < changes.size(); ++t) {
        if (!types[t]) {
            continue;
        }
        const int row = static_cast<int>(t);
        // Choices reads disabled lists too, so the number has to be cleared as well as the list
        // disabled.
        if (changes[t].clearBranch) {
            m_lists->Choose(row, kBranchColumn, BoxModel::kNoEntry);
        }
        m_lists->SetEnabled(row, kBranchColumn, changes[t].branchEnabled);
        // The type is taken back before the message opens, so the table already shows the outcome
        // behind the box.
        if (changes[t].clearType) {
            m_lists->Choose(row, kTypeColumn, BoxModel::kNoEntry);
            Prompts().ShowMessage(LanguageText(TextId::OneAmplifierPointEach),
                                  LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
        }
    }
}
