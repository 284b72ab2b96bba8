/*
 * Draws the cells of a BoxModel with the style's own combo box and line edit parts, and puts a
 * real widget over a cell only while it is edited. BoxTable sets up the view and hands the model
 * and box height to BoxDelegate, whose BoxIn and TextIn supply the geometry for painting, clicks,
 * editors and the table's own BoxRect and TextRect. A click passes through editorEvent to a queued
 * edit, which creates the editor and opens its list. A drop-down writes its pick straight to the
 * model, a text box through setModelData.
 */
#include "ui/widgets/BoxTable.h"

#include "ui/widgets/BoxModel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>

namespace {

// A line edit's own margin left and right of its text.
constexpr int kTextBoxMargin = 2;

bool IsDropDown(const QModelIndex& index) {
    return index.data(BoxModel::kEntriesRole).isValid();
}

QStyleOptionComboBox DropDownOption(const QStyleOptionViewItem& item, const QRect& box,
                                    const QString& text) {
    QStyleOptionComboBox option;
    // Only the part common to all style options is copied, such as state, palette and font
    // metrics; the combo box fields are set below.
    option.QStyleOption::operator=(item);
    option.rect = box;
    option.state &= ~QStyle::State_Selected;
    option.currentText = text;
    option.editable = false;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    // Styles may keep animation state on this object. Here it would be the one view, shared by all
    // its cells.
    option.styleObject = nullptr;
    return option;
}

QStyleOptionFrame TextBoxOption(const QStyleOptionViewItem& item, const QRect& box,
                                const QWidget* widget) {
    QStyleOptionFrame option;
    option.QStyleOption::operator=(item);
    option.rect = box;
    option.state = (item.state & ~QStyle::State_Selected) | QStyle::State_Sunken;
    // The frame width shrinks the contents rectangle that TextIn asks for, so it has to be set for
    // measuring as well as for drawing.
    option.lineWidth = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, widget);
    option.midLineWidth = 0;
    option.styleObject = nullptr;
    return option;
}

} // namespace

// Paints each cell as its box and edits it with a real one. A drop-down's pick reaches the model
// at once, as the list's activation does; closing it afterwards adds nothing.
class BoxDelegate : public QStyledItemDelegate {
public:
    explicit BoxDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), m_view(view) {}

    // Null until SetBoxes is called.
    BoxModel* boxes = nullptr;
    int boxHeight = 0;

    // Centres the box in its row: a cell at y 60, 30 tall, with boxHeight 21 gives y 60 + 9 / 2 =
    // 64, the odd pixel staying below. A height of 0, or one that fills the row, gives the whole
    // cell.
    QRect BoxIn(const QRect& cell) const {
        if (boxHeight <= 0 || boxHeight >= cell.height())
            return cell;
        return {cell.x(), cell.y() + (cell.height() - boxHeight) / 2, cell.width(), boxHeight};
    }

    // The style decides where the text lies, so this follows any theme. The option's widget has to
    // be set, as the style is taken from it. For a text box, contents 100 pixels wide leave 96
    // after both margins.
    QRect TextIn(const QStyleOptionViewItem& item, const QModelIndex& index) const {
        const QWidget* widget = item.widget;
        const QRect box = BoxIn(item.rect);
        if (IsDropDown(index)) {
            const QStyleOptionComboBox option = DropDownOption(item, box, {});
            return widget->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                   QStyle::SC_ComboBoxEditField, widget);
        }
        const QStyleOptionFrame option = TextBoxOption(item, box, widget);
        return widget->style()
            ->subElementRect(QStyle::SE_LineEditContents, &option, widget)
            .adjusted(kTextBoxMargin, 0, -kTextBoxMargin, 0);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& item,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell = item;
        initStyleOption(&cell, index);
        const QWidget* widget = cell.widget;
        const QRect box = BoxIn(cell.rect);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (IsDropDown(index)) {
            const QStyleOptionComboBox option = DropDownOption(cell, box, text);
            // A combo box is drawn in two parts: the frame and arrow here, then the label with the
            // current text over them.
            widget->style()->drawComplexControl(QStyle::CC_ComboBox, &option, painter, widget);
            widget->style()->drawControl(QStyle::CE_ComboBoxLabel, &option, painter, widget);
            return;
        }
        const QStyleOptionFrame option = TextBoxOption(cell, box, widget);
        widget->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, painter, widget);
        const QRect room = TextIn(cell, index);
        // The view paints other cells with the same painter, so the font and pen are put back
        // afterwards.
        painter->save();
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(
            (cell.state & QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled,
            QPalette::Text));
        painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                          cell.fontMetrics.elidedText(text, Qt::ElideRight, room.width()));
        painter->restore();
    }

    // The editors are the plain widgets the boxes stand for, frames included.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        if (!IsDropDown(index)) {
            auto* box = new QLineEdit(parent);
            box->setToolTip(index.data(Qt::ToolTipRole).toString());
            return box;
        }
        auto* list = new QComboBox(parent);
        list->addItems(index.data(BoxModel::kEntriesRole).toStringList());
        list->setToolTip(index.data(Qt::ToolTipRole).toString());
        // The activated signal comes for user picks only, even of the entry already shown. Filling
        // the editor in setEditorData therefore doesn't write back, and picking the same entry
        // again still reaches Picked. If the model is reset or destroyed meanwhile, the persistent
        // index turns invalid and the pick is dropped.
        connect(list, &QComboBox::activated, list,
                [boxes = boxes, cell = QPersistentModelIndex(index)](int entry) {
                    if (boxes && cell.isValid())
                        boxes->setData(cell, entry);
                });
        // Lets editorEvent find the list that its call to edit has just created.
        m_lastList = list;
        return list;
    }

    // A drop-down without a choice has the number -1, which leaves the combo box showing no entry.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* list = qobject_cast<QComboBox*>(editor))
            list->setCurrentIndex(index.data(Qt::EditRole).toInt());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // A drop-down is skipped because setData emits Picked even for an unchanged entry: writing
    // again on closing would report a second pick.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (!qobject_cast<QComboBox*>(editor))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& item,
                              const QModelIndex&) const override {
        editor->setGeometry(BoxIn(item.rect));
    }

    // A click on a box opens it, a drop-down with its list, as a click on a real one does.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& item,
                     const QModelIndex& index) override {
        const auto* mouse =
            event->type() == QEvent::MouseButtonPress ? static_cast<QMouseEvent*>(event) : nullptr;
        // The box may be lower than its row; a click in the strip above or below it opens nothing.
        if (mouse && mouse->button() == Qt::LeftButton && (index.flags() & Qt::ItemIsEnabled) &&
            BoxIn(item.rect).contains(mouse->position().toPoint())) {
            // Queued, so that the view finishes handling the press before an editor appears. The
            // persistent index follows the cell until then, and the call is dropped if the view is
            // destroyed first.
            QMetaObject::invokeMethod(
                m_view,
                [this, cell = QPersistentModelIndex(index)] {
                    if (!cell.isValid())
                        return;
                    // Cleared first so that a list from an earlier edit is not opened. After edit
                    // it is set only if createEditor made a drop-down; for a text box it stays
                    // null.
                    m_lastList.clear();
                    m_view->edit(cell);
                    if (m_lastList)
                        m_lastList->showPopup();
                },
                Qt::QueuedConnection);
        }
        return QStyledItemDelegate::editorEvent(event, model, item, index);
    }

private:
    QAbstractItemView* m_view;
    // Becomes null by itself when the view deletes the editor. Mutable because createEditor is
    // const.
    mutable QPointer<QComboBox> m_lastList;
};

BoxTable::BoxTable(QWidget* parent) : QTableView(parent), m_delegate(new BoxDelegate(this)) {
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lets SetCellSize go below the style's minimum section size, which would otherwise win.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // The table doesn't scroll by bars of its own; currentChanged scrolls a surrounding
    // QScrollArea instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    // No mouse trigger is listed, because the delegate's editorEvent opens boxes on a click.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The boxes stand on their window's background, as the widgets they stand for would.
    viewport()->setAutoFillBackground(false);
}

// The view makes a new selection model for each model it is given and leaves the old one alive.
// The old one is therefore fetched before the switch and deleted after it.
void BoxTable::SetBoxes(BoxModel* boxes) {
    m_delegate->boxes = boxes;
    QItemSelectionModel* previous = selectionModel();
    setModel(boxes);
    delete previous;
}

void BoxTable::SetBoxHeight(int height) {
    m_delegate->boxHeight = height;
    viewport()->update();
}

void BoxTable::SetCellSize(int width, int height) {
    horizontalHeader()->setDefaultSectionSize(width);
    verticalHeader()->setDefaultSectionSize(height);
}

QRect BoxTable::BoxRect(const QModelIndex& index) const {
    return m_delegate->BoxIn(visualRect(index));
}

// Builds the option the way the view does for painting, so the result matches where paint puts the
// text.
QRect BoxTable::TextRect(const QModelIndex& index) const {
    QStyleOptionViewItem item;
    initViewItemOption(&item);
    item.rect = visualRect(index);
    return m_delegate->TextIn(item, index);
}

void BoxTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    QWidget* ancestor = parentWidget();
    // Finds the nearest scroll area around the table, however deeply nested; without one there is
    // nothing to scroll.
    while (ancestor && !qobject_cast<QScrollArea*>(ancestor))
        ancestor = ancestor->parentWidget();
    auto* area = qobject_cast<QScrollArea*>(ancestor);
    if (!area || !area->widget() || !current.isValid())
        return;
    const QRect box = BoxRect(current);
    // The scroll area expects positions within its content widget, not within this table's
    // viewport.
    const QPoint centre = viewport()->mapTo(area->widget(), box.center());
    // Rounding the middle down, a half box can be a pixel short.
    area->ensureVisible(centre.x(), centre.y(), box.width() / 2 + 1, box.height() / 2 + 1);
}
