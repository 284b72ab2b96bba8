/*
 * Shows a data set's measurements as a table in a scroll area and keeps its neighbours in step.
 * BuildFileView makes the drop-downs, then the values model and the table, and fills the columns
 * from what the drop-downs show. A dragged row ends in DropRow, which changes m_nRowOrder and then
 * has the model and the side panel follow. Scrolling leaves by two routes: the bar's value and
 * range go to the follower panels, its actions to the mirror pane. The delegate asks CellColour
 * for the colours when a cell is painted.
 */
#include "ui/reports/NimboPane.h"

#include "core/TextIds.h"
#include "reports/VM3NimboReports.h"
#include "ui/reports/MeasurementBox.h"
#include "ui/reports/NimboSidePanel.h"
#include "ui/reports/NimboValuesModel.h"
#include "ui/widgets/BoxModel.h"
#include "ui/widgets/BoxTable.h"
#include "ui/widgets/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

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
    // Mirroring hangs on actions rather than on the value, because setValue triggers no action and
    // so does not travel on to the other pane.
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

// Adding a panel twice has no effect, so it is not scrolled twice. A new panel gets the current
// range and then the position, since a scroll bar clips a value that lies outside its range.
void NimboPane::AddFollower(NimboSidePanel* panel) {
    if (std::find(m_followers.begin(), m_followers.end(), panel) != m_followers.end()) {
        return;
    }
    m_followers.emplace_back(panel);
    panel->FollowRange(verticalScrollBar()->maximum());
    panel->FollowVertically(verticalScrollBar()->value());
}

// The models are made before their views, so freed before them: a view that a screen reader
// walked then lets go of its cells at once.
void NimboPane::BuildFileView() {
    // The drop-downs come first because ShownSlot, used below to fill the columns, reads them.
    CreateMeasurementBoxes();
    const int channels = m_set.ChannelCount();
    m_values = new NimboValuesModel(m_set, m_nRowOrder, m_content);
    m_list = NewNimboTable(m_content, m_values);
    m_list->setObjectName("measurementList");
    m_list->setToolTip(UiText(TextId::NimboListTip));
    m_list->setItemDelegate(new NimboCellDelegate(this));
    // A view does not own its delegate, so the table is made its parent and frees it.
    m_list->itemDelegate()->setParent(m_list);
    m_list->move(0, kNimboTableTop);
    // An item view gets its mouse events on the viewport, so a filter on the table itself would
    // miss the drags.
    m_list->viewport()->installEventFilter(this);
    for (int c = 0; c < channels; ++c) {
        FillMeasurementColumn(c, ShownSlot(c));
    }
    FitContent(channels * kNimboColumnWidth + 10, m_list->geometry().bottom() + 10);
}

void NimboPane::CreateMeasurementBoxes() {
    const DataloggerStore& store = *m_set.Store();
    const QString tip = UiText(TextId::ChooseMeasurementTip);
    m_measurements = new BoxModel(m_content);
    m_measurements->Reset(1, m_set.ChannelCount(),
                          [&](int, int c) { return MeasurementBox(store, c, tip); });
    m_measurementTable = new BoxTable(m_content);
    m_measurementTable->setObjectName("measurements");
    m_measurementTable->SetCellSize(kNimboColumnWidth, kSelectorHeight);
    m_measurementTable->SetBoxes(m_measurements);
    m_measurementTable->setGeometry(0, kSelectorTop, kNimboColumnWidth * m_set.ChannelCount(),
                                    kSelectorHeight);
    connect(m_measurements, &BoxModel::Changed, this,
            [this](int, int c) { OnMeasurementChanged(c); });
}

int NimboPane::ShownSlot(int c) const {
    // Also covers a call made before the drop-downs exist.
    if (!m_measurements || c < 0 || c >= m_measurements->columnCount()) {
        return kNoShownKind;
    }
    return m_measurements->ChosenValue(0, c).value_or(kNoShownKind);
}

void NimboPane::FillMeasurementColumn(int c, int slot) {
    if (m_values) {
        m_values->ShowSlot(c, slot);
    }
}

void NimboPane::SelectSlot(int c, int slot) {
    m_measurements->Choose(0, c, m_measurements->FindValue(0, c, slot));
}

void NimboPane::OnMeasurementChanged(int c) {
    if (!m_panel || !m_panel->BlockCheck()->isChecked()) {
        FillMeasurementColumn(c, ShownSlot(c));
        return;
    }
    // With Block checked, columns are matched by kind and not by slot, since the same kind can sit
    // in different slots of two channels.
    const int chosen = KindOfChooserName(m_measurements->Text(0, c).toStdString(), NameCase::Any);
    for (int k = 0; k < m_set.ChannelCount(); ++k) {
        int last = -1;
        for (int i = 0; i < m_set.KindCount(k); ++i) {
            // The last matching slot wins: for kinds 2, 5, 5 and chosen 5, slot 2 is shown. A
            // channel without the kind keeps last at -1 and its column stays as it is.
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

// Judges the text the cell shows, read through the model, so row is a row on screen and not a test
// point number. A cell outside the model counts as Normal.
NimboCellColour NimboPane::CellColour(int row, int c) const {
    const QModelIndex cell = m_values ? m_values->index(row, c) : QModelIndex();
    if (!cell.isValid()) {
        return NimboCellColour::Normal;
    }
    return NimboCellColourOf(cell.data().toString().toStdString(), m_side, m_set.Standard(c),
                             m_measurements->Text(0, c).toStdString(), ServiceOf(c).toStdString(),
                             m_limits);
}

void NimboPane::DropRow(int from, int to) {
    const int rows = TestPointCount();
    // The bound is the number of test points, not the size of m_nRowOrder, which has more entries
    // than there are rows. A drop on the row's own place changes nothing.
    if (from < 0 || to < 0 || from >= rows || to >= rows || from == to) {
        return;
    }
    MoveEntry(m_nRowOrder, from, to);
    // The model is told after the order has changed, and the panel's names make the same move, so
    // names and values stay on the same row.
    m_values->Reordered();
    if (m_panel) {
        m_panel->MoveName(from, to);
    }
    m_list->selectRow(to);
}

bool NimboPane::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the event from the table, so a drag in progress does not also change
    // its selection.
    if (m_list && watched == m_list->viewport() && HandleDragEvent(event)) {
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

bool NimboPane::HandleDragEvent(QEvent* event) {
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    // A move event carries no button, so this test lets only right-button presses and releases
    // through to the table.
    if (!mouse || mouse->button() == Qt::RightButton) {
        return false;
    }
    const QPoint at = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // rowAt gives -1 below the last row, so a press there cannot start a drag. The press still
        // reaches the table, which selects as usual.
        m_dragRow = m_list->rowAt(at.y());
        m_pressAt = at;
        m_dragging = false;
        return false;
    case QEvent::MouseMove:
        if (m_dragRow < 0) {
            return false;
        }
        // The distance is across plus down: with a start distance of 10, a move of 6 and 5 makes
        // 11 and starts the drag. It then stays a drag even if the pointer returns.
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
        // The state is copied and cleared before anything else, so a release ends the drag
        // wherever it happens. A plain click is left to the table.
        const bool dropped = m_dragging;
        const int from = m_dragRow;
        m_dragRow = -1;
        m_dragging = false;
        if (!dropped) {
            return false;
        }
        m_list->viewport()->unsetCursor();
        // The release can come from outside the viewport while the button is held, and rowAt looks
        // only at the height, so the sideways position needs its own test.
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
    // While this pane is replaying the other's action it must not send it back, or two panes that
    // mirror each other would call one another without end.
    if (m_mirroring || !m_mirror) {
        return;
    }
    m_mirror->FollowMirror(action, verticalScrollBar()->sliderPosition());
}

void NimboPane::FollowMirror(int action, int position) {
    m_mirroring = true;
    // A slider move says nothing about how far, so the position is copied. Other actions, such as
    // a single step, are replayed and move this pane by its own step size.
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
    // A step is a twentieth of the hidden part, but at least 5: a range of 400 gives 20, a range
    // of 60 would give 3 and so gets 5. It depends on both content and viewport size, so a change
    // of either comes through here.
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
    // The base class fills the option from the model first; the pane's colours are set afterwards
    // so that they win.
    QStyledItemDelegate::initStyleOption(option, index);
    const auto [text, background] = CellColours(index);
    option->backgroundBrush = background;
    option->palette.setColor(QPalette::Text, text);
}
