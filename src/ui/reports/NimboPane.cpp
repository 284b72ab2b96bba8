#include "ui/reports/NimboPane.h"

#include "core/TextIds.h"
#include "reports/VM3NimboReports.h"
#include "ui/reports/NimboSidePanel.h"
#include "ui/widgets/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr int kSelectorTop = 5;
constexpr int kSelectorHeight = 25;
const QColor kNormalBackground(0, 255, 100);
const QColor kOutBackground(0, 255, 255);

} // namespace

NimboPane::NimboPane(NimboPaneSide side, const NimboDataSet& set, NimboSidePanel* panel,
                     QWidget* parent)
    : QScrollArea(parent), m_nRowOrder(CVM3NimboReports::IdentityRowOrder()), m_set(set),
      m_panel(panel), m_limits(ReadNimboLimits()), m_side(side) {
    setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    setWidget(m_content);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &NimboPane::OnVerticalAction);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        for (const QPointer<NimboSidePanel>& panel : m_followers) {
            if (panel) {
                panel->FollowVertically(value);
            }
        }
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        for (const QPointer<NimboSidePanel>& panel : m_followers) {
            if (panel) {
                panel->FollowRange(maximum);
            }
        }
    });
    if (m_panel) {
        AddFollower(m_panel);
    }
}

void NimboPane::AddFollower(NimboSidePanel* panel) {
    if (std::find(m_followers.begin(), m_followers.end(), panel) != m_followers.end()) {
        return;
    }
    m_followers.emplace_back(panel);
    panel->FollowRange(verticalScrollBar()->maximum());
    panel->FollowVertically(verticalScrollBar()->value());
}

void NimboPane::BuildFileView() {
    CreateMeasurementSelectors();
    const int channels = m_set.ChannelCount();
    m_list = NewNimboTable(m_content, TestPointCount(), channels);
    m_list->setObjectName("measurementList");
    m_list->setToolTip(UiText(TextId::NimboListTip));
    QStringList headers;
    for (int c = 0; c < channels; ++c) {
        headers << QString::fromStdString(m_set.Name(c));
    }
    m_list->setHorizontalHeaderLabels(headers);
    m_list->setItemDelegate(new NimboCellDelegate(this));
    m_list->itemDelegate()->setParent(m_list);
    m_list->move(0, kNimboTableTop);
    m_list->viewport()->installEventFilter(this);
    for (int r = 0; r < TestPointCount(); ++r) {
        for (int c = 0; c < channels; ++c) {
            m_list->setItem(r, c, new QTableWidgetItem);
        }
    }
    for (int c = 0; c < channels; ++c) {
        FillMeasurementColumn(c, ShownSlot(c));
    }
    FitContent(channels * kNimboColumnWidth + 10, m_list->geometry().bottom() + 10);
}

void NimboPane::CreateMeasurementSelectors() {
    for (int c = 0; c < m_set.ChannelCount(); ++c) {
        auto* combo = new QComboBox(m_content);
        combo->setObjectName(QString("measurement%1").arg(c));
        combo->setToolTip(UiText(TextId::ChooseMeasurementTip));
        combo->setGeometry(kNimboColumnWidth * c, kSelectorTop, kNimboColumnWidth, kSelectorHeight);
        for (int i = 0; i < m_set.KindCount(c); ++i) {
            const std::string name = KindChooserName(m_set.KindCode(c, i), m_set.Standard(c));
            if (!name.empty()) {
                combo->addItem(QString::fromStdString(name), i);
            }
        }
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, c] { OnMeasurementChanged(c); });
        m_selectors.push_back(combo);
    }
}

int NimboPane::ShownSlot(int c) const {
    if (c < 0 || c >= static_cast<int>(m_selectors.size()) || m_selectors[c]->currentIndex() < 0) {
        return kNoShownKind;
    }
    return m_selectors[c]->currentData().toInt();
}

void NimboPane::FillMeasurementColumn(int c, int slot) {
    for (int r = 0; m_list && r < TestPointCount(); ++r) {
        const std::string value =
            slot < 0 ? std::string() : m_set.ValueInLimitUnit(c, slot, m_nRowOrder[r]);
        m_list->item(r, c)->setText(QString::fromStdString(value));
    }
}

void NimboPane::SelectSlot(int c, int slot) {
    QComboBox* combo = m_selectors[c];
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findData(slot));
}

void NimboPane::OnMeasurementChanged(int c) {
    if (!m_panel || !m_panel->BlockCheck()->isChecked()) {
        FillMeasurementColumn(c, ShownSlot(c));
        return;
    }
    const int chosen =
        KindOfChooserName(m_selectors[c]->currentText().toStdString(), NameCase::Any);
    for (int k = 0; k < m_set.ChannelCount(); ++k) {
        int last = -1;
        for (int i = 0; i < m_set.KindCount(k); ++i) {
            if (chosen >= 0 && m_set.KindCode(k, i) == chosen) {
                last = i;
            }
        }
        if (last >= 0) {
            SelectSlot(k, last);
            FillMeasurementColumn(k, last);
        }
    }
}

NimboCellColour NimboPane::CellColour(int row, int c) const {
    const QTableWidgetItem* item = m_list ? m_list->item(row, c) : nullptr;
    if (!item || c >= static_cast<int>(m_selectors.size())) {
        return NimboCellColour::Normal;
    }
    return NimboCellColourOf(item->text().toStdString(), m_side, m_set.Standard(c),
                             m_selectors[c]->currentText().toStdString(),
                             ServiceOf(c).toStdString(), m_limits);
}

void NimboPane::DropRow(int from, int to) {
    const int rows = TestPointCount();
    if (from < 0 || to < 0 || from >= rows || to >= rows || from == to) {
        return;
    }
    MoveEntry(m_nRowOrder, from, to);
    for (int c = 0; c < m_set.ChannelCount(); ++c) {
        FillMeasurementColumn(c, ShownSlot(c));
    }
    if (m_panel) {
        m_panel->MoveName(from, to);
    }
    m_list->selectRow(to);
}

bool NimboPane::eventFilter(QObject* watched, QEvent* event) {
    if (m_list && watched == m_list->viewport() && HandleDragEvent(event)) {
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

bool NimboPane::HandleDragEvent(QEvent* event) {
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse || mouse->button() == Qt::RightButton) {
        return false;
    }
    const QPoint at = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragRow = m_list->rowAt(at.y());
        m_pressAt = at;
        m_dragging = false;
        return false;
    case QEvent::MouseMove:
        if (m_dragRow < 0) {
            return false;
        }
        if ((at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
        }
        if (m_dragging) {
            const bool onRow =
                m_list->viewport()->rect().contains(at) && m_list->rowAt(at.y()) >= 0;
            m_list->viewport()->setCursor(onRow ? Qt::ArrowCursor : Qt::ForbiddenCursor);
        }
        return m_dragging;
    case QEvent::MouseButtonRelease: {
        const bool dropped = m_dragging;
        const int from = m_dragRow;
        m_dragRow = -1;
        m_dragging = false;
        if (!dropped) {
            return false;
        }
        m_list->viewport()->unsetCursor();
        const int to = m_list->viewport()->rect().contains(at) ? m_list->rowAt(at.y()) : -1;
        if (to >= 0) {
            DropRow(from, to);
        }
        return true;
    }
    default:
        return false;
    }
}

void NimboPane::OnVerticalAction(int action) {
    if (m_mirroring || !m_mirror) {
        return;
    }
    m_mirror->FollowMirror(action, verticalScrollBar()->sliderPosition());
}

void NimboPane::FollowMirror(int action, int position) {
    m_mirroring = true;
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) {
        verticalScrollBar()->setValue(position);
    } else {
        verticalScrollBar()->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
    }
    m_mirroring = false;
}

void NimboPane::FitContent(int width, int height) {
    m_content->resize(width, height);
    UpdateScrollSteps();
}

void NimboPane::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    UpdateScrollSteps();
}

void NimboPane::UpdateScrollSteps() {
    const int verticalRange = std::max(0, m_content->height() - viewport()->height());
    const int horizontalRange = std::max(0, m_content->width() - viewport()->width());
    verticalScrollBar()->setSingleStep(std::max(verticalRange / 20, 5));
    horizontalScrollBar()->setSingleStep(std::max(horizontalRange / 20, 5));
}

std::pair<QColor, QColor> NimboCellDelegate::CellColours(const QModelIndex& index) const {
    if (m_pane->CellColour(index.row(), index.column()) == NimboCellColour::OutOfRange) {
        return {QColor(255, 0, 0), kOutBackground};
    }
    return {QColor(0, 0, 0), kNormalBackground};
}

void NimboCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto [text, background] = CellColours(index);
    option->backgroundBrush = background;
    option->palette.setColor(QPalette::Text, text);
}
