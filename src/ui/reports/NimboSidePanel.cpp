#include "ui/reports/NimboSidePanel.h"

#include "core/TextIds.h"
#include "ui/widgets/LineHeight.h"
#include "ui/widgets/NameListModel.h"
#include "ui/widgets/UiText.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace {

// The lists' border: drawn by the list itself, one pixel wide whatever the style.
constexpr int kListFrame = 1;

} // namespace

int NimboShownRows(int testPoints) {
    return std::max(testPoints, 8);
}

QFont NimboListFont() {
    return QFont("Courier New", 10);
}

QFont NimboFlatTypeFont() {
    QFont font;
    font.setPointSizeF(7.5);
    return font;
}

// A list line needs its text and two pixels above and below; a drop-down its text, its frame
// and its margins.
int NimboRowHeight() {
    const int line = TextLineHeight(QFontMetrics(NimboListFont())) + 4;
    const int dropDown = TextLineHeight(QFontMetrics(NimboFlatTypeFont())) + 8;
    return std::max(line, dropDown);
}

int NimboHeaderHeight() {
    return TextLineHeight(QFontMetrics(NimboListFont())) + 6;
}

int NimboRowTop(int row) {
    return kNimboTableTop + kListFrame + NimboHeaderHeight() + row * NimboRowHeight();
}

QTableView* NewNimboTable(QWidget* parent, QAbstractItemModel* model) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    table->setFont(NimboListFont());
    table->setFrameStyle(QFrame::Box | QFrame::Plain);
    table->setLineWidth(kListFrame);
    const int rowHeight = NimboRowHeight();
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The minimum first: a default below the header's own minimum would not be taken.
    table->verticalHeader()->setMinimumSectionSize(rowHeight);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->horizontalHeader()->setFixedHeight(NimboHeaderHeight());
    table->horizontalHeader()->setDefaultSectionSize(kNimboColumnWidth);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette palette = table->palette();
    palette.setColor(QPalette::Base, QColor(0, 255, 100));
    palette.setColor(QPalette::Text, Qt::black);
    table->setPalette(palette);
    table->resize(columns * kNimboColumnWidth + 2 * kListFrame,
                  NimboHeaderHeight() + NimboShownRows(rows) * rowHeight + 2 * kListFrame);
    return table;
}

NimboSidePanel::NimboSidePanel(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    m_content->setPalette(QPalette(QColor(204, 204, 204)));
    m_block = new QCheckBox(UiText(TextId::BlockLabel), m_content);
    m_block->setObjectName("blockCheck");
    m_block->setToolTip(UiText(TextId::IncludeBlockTip));
    m_block->setChecked(true);
    m_block->move(4, 8);
    setWidget(m_content);
}

void NimboSidePanel::ShowNames(const std::vector<std::string>& names, QPoint topLeft) {
    QStringList list;
    for (const std::string& name : names) {
        list << QString::fromStdString(name);
    }
    // Made before its view, so freed before it: a view that a screen reader walked then lets go
    // of its cells at once.
    m_names = new NameListModel(UiText(TextId::NimboResidential), m_content);
    m_names->setStringList(list);
    m_namesList = NewNimboTable(m_content, m_names);
    m_namesList->setObjectName("namesList");
    m_namesList->setToolTip(UiText(TextId::NimboListTip));
    m_namesList->move(topLeft);
    FitContent();
}

std::vector<std::string> NimboSidePanel::Names() const {
    std::vector<std::string> names;
    for (const QString& name : m_names ? m_names->stringList() : QStringList()) {
        names.push_back(name.toStdString());
    }
    return names;
}

void NimboSidePanel::MoveName(int from, int to) {
    const int rows = m_names ? m_names->rowCount() : 0;
    if (from < 0 || to < 0 || from >= rows || to >= rows || from == to) {
        return;
    }
    // The row goes before the one that stood at `to`, or after it when it moves down.
    m_names->moveRows({}, from, 1, {}, to > from ? to + 1 : to);
}

void NimboSidePanel::FollowVertically(int position) {
    verticalScrollBar()->setValue(position);
}

void NimboSidePanel::FollowRange(int maximum) {
    m_followedRange = maximum;
    FitContent();
}

void NimboSidePanel::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    FitContent();
}

// As large as what it holds, and tall enough to scroll as far as the pane it follows.
void NimboSidePanel::FitContent() {
    QRect bounds;
    for (QWidget* child : m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        bounds = bounds.united(child->geometry());
    }
    m_content->resize(std::max(bounds.right() + 4, width()),
                      std::max(bounds.bottom() + 12, viewport()->height() + m_followedRange));
}
