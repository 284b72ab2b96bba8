#include "ui/reports/BranchType.h"

#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "reports/DataloggerStore.h"
#include "ui/reports/RegulatoryGeometry.h"
#include "ui/widgets/UiText.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

// Wide enough for the heading and for the longest point type.
constexpr int kBranchWidth = 50;
constexpr int kTypeWidth = 124;
constexpr int kPointsLeft = kBranchWidth + kTypeWidth;

// The page stands beside the report page's grid, from the grid's top: its rows are the grid's.
int RowTop(int t) {
    return kRegulatoryHeaderHeight + kRegulatoryRowHeight * t + 3;
}

} // namespace

BranchType::BranchType(QWidget* parent) : QWidget(parent) {
    setObjectName("branchPage");
}

void BranchType::Clear() {
    for (QWidget* widget : m_built) {
        delete widget;
    }
    m_built.clear();
    m_branches.clear();
    m_types.clear();
    m_points = nullptr;
}

void BranchType::BuildBranchGrid(const DataloggerStore& store) {
    Clear();
    const int points = static_cast<int>(store.TestPointCount());
    auto* branchHead = new QLabel(UiText(TextId::BranchHeading), this);
    auto* typeHead = new QLabel(UiText(TextId::DataloggerType), this);
    branchHead->setGeometry(0, 0, kBranchWidth, kRegulatoryHeaderHeight);
    typeHead->setGeometry(kBranchWidth, 0, kTypeWidth, kRegulatoryHeaderHeight);
    m_built = {branchHead, typeHead};
    const QStringList types = {QString(), UiText(TextId::BestPoint), UiText(TextId::WorstPoint),
                               UiText(TextId::AmplifierInput), UiText(TextId::AmplifierOutput)};
    QStringList numbers = {QString()};
    for (int n = 1; n <= points; ++n) {
        numbers << QString::number(n);
    }
    for (int t = 0; t < points; ++t) {
        auto* branch = new QComboBox(this);
        branch->addItems(numbers);
        branch->setCurrentIndex(-1);
        branch->setGeometry(0, RowTop(t), kBranchWidth, kRegulatoryRowHeight - 6);
        branch->setToolTip(UiText(TextId::ChooseBranchTypeTip));
        branch->setObjectName(QString("branch%1").arg(t));
        auto* type = new QComboBox(this);
        type->addItems(types);
        type->setCurrentIndex(-1);
        type->setGeometry(kBranchWidth, RowTop(t), kTypeWidth, kRegulatoryRowHeight - 6);
        type->setToolTip(UiText(TextId::ChooseBranchTypeTip));
        type->setObjectName(QString("type%1").arg(t));
        connect(type, &QComboBox::currentIndexChanged, this, [this] { OnTypeSelChange(); });
        m_branches.push_back(branch);
        m_types.push_back(type);
        m_built.push_back(branch);
        m_built.push_back(type);
    }
    m_points = new QTableWidget(points, 1, this);
    m_points->setObjectName("testPoints");
    m_points->setHorizontalHeaderLabels({UiText(TextId::TestPointHeading)});
    m_points->verticalHeader()->hide();
    m_points->horizontalHeader()->setFixedHeight(kRegulatoryHeaderHeight);
    m_points->verticalHeader()->setDefaultSectionSize(kRegulatoryRowHeight);
    m_points->setColumnWidth(0, kWidth - kPointsLeft - 4);
    m_points->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_points->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_points->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_points->setFont(QFont("Courier New", 10));
    m_points->setStyleSheet("QTableWidget { background: rgb(0, 255, 100); }");
    for (int t = 0; t < points; ++t) {
        m_points->setItem(t, 0, new QTableWidgetItem(QString::fromStdString(store.testPoints[t])));
    }
    m_points->setGeometry(kPointsLeft, 0, kWidth - kPointsLeft, RegulatoryGridHeight(points));
    m_built.push_back(m_points);
    for (QWidget* widget : m_built) {
        widget->show();
    }
    setFixedSize(kWidth, RegulatoryGridHeight(points) + 10);
}

std::vector<BranchChoice> BranchType::Choices() const {
    std::vector<BranchChoice> rows;
    for (size_t t = 0; t < m_types.size(); ++t) {
        rows.push_back(
            {m_branches[t]->currentText().toStdString(), m_types[t]->currentText().toStdString()});
    }
    return rows;
}

void BranchType::OnTypeSelChange() {
    std::vector<std::optional<std::string>> types;
    for (QComboBox* type : m_types) {
        types.push_back(type->currentIndex() < 0
                            ? std::nullopt
                            : std::optional<std::string>(type->currentText().toStdString()));
    }
    const std::vector<TypeRowChange> changes = TypeChangeRule(types);
    for (size_t t = 0; t < changes.size(); ++t) {
        if (!types[t]) {
            continue;
        }
        QComboBox* branch = m_branches[t];
        if (changes[t].clearBranch) {
            branch->setCurrentIndex(-1);
        }
        branch->setEnabled(changes[t].branchEnabled);
        if (changes[t].clearType) {
            const QSignalBlocker blocker(m_types[t]);
            m_types[t]->setCurrentIndex(-1);
            Prompts().ShowMessage(LanguageText(TextId::OneAmplifierPointEach),
                                  LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
        }
    }
}
