/*
 * Measures a window that is already laid out and collects a LayoutFault for each rule its widgets
 * break. CheckWindowOnScreen judges the window's frame against its screen, then Walk goes down the
 * tree: at each level it checks texts and bounds, then compares siblings in pairs, then lets
 * WalkInto decide how to go deeper. Controls end the descent, and scroll areas continue from their
 * viewport. The window must be shown first, because children that are not visible are skipped and
 * geometry is read as it stands.
 */
#include "LayoutInspector.h"

#include "ui/widgets/BoxModel.h"
#include "ui/widgets/BoxTable.h"
#include "ui/widgets/ElidedComboBox.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ThemeButton.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMovie>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdlib>

namespace {

// A widget without an object name is told apart by the first 40 characters of its text if it is a
// label or a button. Others without a name get the class name alone.
QString Describe(const QWidget* widget) {
    QString name = widget->objectName();
    if (name.isEmpty()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            name = '"' + label->text().left(40) + '"';
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            name = '"' + button->text().left(40) + '"';
    }
    return QString(widget->metaObject()->className()) + " " + name;
}

QString SizeText(QSize size) {
    return QString("%1x%2").arg(size.width()).arg(size.height());
}

// Checks do not stop at the first fault: each appends to `faults` and goes on, so one run gives
// the whole list in the order of the walk.
class Inspector {
public:
    std::vector<LayoutFault> faults;

    // The widget is turned into text at once, so the faults keep no pointer and can outlive the
    // window.
    void Fault(const QWidget* widget, const QString& what) {
        faults.push_back({Describe(widget), what});
    }

    // The text needs `needed`; the control gives it `room`.
    void ExpectRoom(const QWidget* widget, const QString& text, QSize needed, QSize room) {
        // One direction too small is enough, and an exact fit passes: 80x15 in 80x15 is accepted,
        // 80x15 in 90x14 is a fault.
        if (needed.width() > room.width() || needed.height() > room.height())
            Fault(widget, QString("text \"%1\" needs %2, has %3")
                              .arg(text, SizeText(needed), SizeText(room)));
    }

    // Whole on the area where it stands, and small enough that a title bar and a frame still fit.
    void CheckWindowOnScreen(const QWidget* window) {
        const QScreen* screen = window->screen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        const QRect frame = window->frameGeometry();
        // The frame gets 8 pixels across and 36 down. On an area of 1024x768, a frame of 1000x740
        // fits as it is but becomes 1008x776, which is too high.
        const QSize decorated =
            frame.size() + QSize(2 * kFrameAllowance, kTitleBarAllowance + kFrameAllowance);
        // At most one of the two faults is reported: the size with decoration is looked at only
        // when the bare frame lies whole on the area.
        if (!area.contains(frame))
            Fault(window, QString("window at %1,%2 size %3 is not whole on the screen area %4")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(SizeText(frame.size()), SizeText(area.size())));
        else if (decorated.width() > area.width() || decorated.height() > area.height())
            Fault(window,
                  QString("window of %1 with a title bar (%2) is larger than the "
                          "screen area %3")
                      .arg(SizeText(frame.size()), SizeText(decorated), SizeText(area.size())));
    }

    // `scrolled` tells that the container is a viewport, whose content may rightly reach beyond
    // it; the bounds check is then left out, while texts and overlaps are still checked.
    void Walk(const QWidget* container, bool scrolled) {
        QList<const QWidget*> shown;
        // A dialog can be a child by ownership and still be a window of its own, with a position
        // on the screen and not in this container, so windows are left out.
        for (const QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && child->isVisible())
                shown.push_back(child);
        for (const QWidget* child : shown) {
            // Polishing can change the font and the style's measures, so it has to come before
            // CheckText reads them.
            const_cast<QWidget*>(child)->ensurePolished();
            CheckText(child);
            // A child's geometry is in its parent's coordinates, as is rect(), which starts at
            // 0,0. In a parent 200 wide, a child at x 150 with width 60 ends at 209, past the last
            // pixel 199.
            if (!scrolled && !container->rect().contains(child->geometry()))
                Fault(child, QString("sticks out of its parent %1: %2,%3 %4 in %5")
                                 .arg(Describe(container))
                                 .arg(child->x())
                                 .arg(child->y())
                                 .arg(SizeText(child->size()), SizeText(container->size())));
        }
        // Starting at i + 1 compares each pair once and no widget with itself.
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                CheckApart(shown[i], shown[j]);
        for (const QWidget* child : shown)
            WalkInto(child);
    }

private:
    // Item views and tables of boxes are scroll areas too, so their own checks run inside this
    // branch. Going on from the viewport alone keeps the scroll bars and headers around it from
    // being taken for content.
    void WalkInto(const QWidget* widget) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget)) {
            if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
                CheckHeaders(view);
            if (const auto* boxes = qobject_cast<const BoxTable*>(widget))
                CheckBoxes(boxes);
            if (const auto* scroll = qobject_cast<const QScrollArea*>(widget))
                CheckInView(scroll);
            Walk(area->viewport(), true);
            return;
        }
        // What lies inside a control, such as the line edit of an editable combo box, is its own
        // part and no layout of the window.
        if (IsControl(widget))
            return;
        Walk(widget, false);
    }

    // Sideways scrolling is for a grid that outgrows its window: its columns, and the headings
    // and choosers that stand over them. A control of its own (a button, a box, a field, a line of
    // text) beyond the sides of the visible part is one a user does not know to scroll for, as
    // the window opens. Content may run on below the view, as a list does with what follows it.
    void CheckInView(const QScrollArea* area) {
        // A scroll area without a content widget has nothing to compare; item views do not come
        // here, as they are no QScrollArea.
        const QWidget* content = area->widget();
        if (!content)
            return;
        const QWidget* view = area->viewport();
        const std::vector<ColumnSpan> columns = GridColumns(content);
        // Unlike Walk, this search takes descendants at every depth, since a control nested in a
        // panel can be out of view as well.
        for (const QWidget* child : content->findChildren<QWidget*>()) {
            if (!child->isVisible() || !IsOwnControl(child) || InItemView(child, content))
                continue;
            // Mapping to the viewport includes the current scroll position, so this is the place
            // as the user sees it now.
            const QRect place(child->mapTo(view, QPoint(0, 0)), child->size());
            // Only left and right count. In a view 300 wide, a control at x 250 with width 50 ends
            // at 299 and passes; with width 51 it goes on to the column test.
            if (place.left() >= 0 && place.right() <= view->rect().right())
                continue;
            // GridColumns gives its edges in the content's coordinates, so the control is mapped
            // there as well before the two are compared.
            const QRect inContent(child->mapTo(content, QPoint(0, 0)), child->size());
            if (!OverColumns(inContent, columns))
                Fault(child, QString("lies beyond the visible part of its scroll area: %1,%2 %3 "
                                     "in a view of %4")
                                 .arg(place.x())
                                 .arg(place.y())
                                 .arg(SizeText(place.size()), SizeText(view->size())));
        }
    }

    // The left and right edges of each column of the tables a scrolled content holds.
    struct ColumnSpan {
        // Both edges are inclusive, in the manner of QRect::left() and QRect::right(), so they can
        // be compared with those directly.
        int left;
        int right;
    };
    // Columns of all visible tables go into one list. Without any table it is empty, OverColumns
    // then answers false, and a control beyond the sides is always a fault.
    static std::vector<ColumnSpan> GridColumns(const QWidget* content) {
        std::vector<ColumnSpan> columns;
        for (const QTableView* table : content->findChildren<QTableView*>()) {
            if (!table->isVisible() || !table->model())
                continue;
            for (int column = 0; column < table->model()->columnCount(); ++column) {
                if (table->isColumnHidden(column))
                    continue;
                // columnViewportPosition() counts from the table's viewport, so the position is
                // mapped from there and not from the table, whose frame and row header would shift
                // it.
                const int left =
                    table->viewport()
                        ->mapTo(content, QPoint(table->columnViewportPosition(column), 0))
                        .x();
                // The last pixel of a column is one less than left plus width: from 100 with width
                // 50 it is 149.
                columns.push_back({left, left + table->columnWidth(column) - 1});
            }
        }
        return columns;
    }

    // Stands over one column or a run of them, from the first's left edge to the last's right.
    static bool OverColumns(const QRect& place, const std::vector<ColumnSpan>& columns) {
        constexpr int kSlack = 2;
        const auto near = [](int a, int b) { return std::abs(a - b) <= kSlack; };
        // The two edges may match different columns, which is what allows a run. With columns 0 to
        // 49 and 50 to 149, a heading from 1 to 148 passes, while one from 0 to 100 ends at no
        // column's edge and fails.
        bool startsAtColumn = false;
        bool endsAtColumn = false;
        for (const ColumnSpan& column : columns) {
            startsAtColumn = startsAtColumn || near(column.left, place.left());
            endsAtColumn = endsAtColumn || near(column.right, place.right());
        }
        return startsAtColumn && endsAtColumn;
    }

    // Narrower than IsControl: labels without text, progress bars, tab bars and menu bars may lie
    // out of view without a fault.
    static bool IsOwnControl(const QWidget* widget) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            return !label->text().isEmpty();
        return qobject_cast<const QAbstractButton*>(widget) ||
               qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
               qobject_cast<const QAbstractSpinBox*>(widget) ||
               qobject_cast<const QAbstractSlider*>(widget);
    }

    // A row's own widgets scroll with the list or grid they belong to.
    static bool InItemView(const QWidget* widget, const QWidget* content) {
        // The search starts at the parent and stops before the content, so an item view that holds
        // the whole scroll area does not excuse what is inside.
        for (const QWidget* up = widget->parentWidget(); up && up != content;
             up = up->parentWidget())
            if (qobject_cast<const QAbstractItemView*>(up))
                return true;
        return false;
    }

    // Decides where the descent ends, so a container must not be listed here: its children would
    // go unchecked. A group box is therefore absent, though CheckText measures its title.
    static bool IsControl(const QWidget* widget) {
        return qobject_cast<const QAbstractButton*>(widget) ||
               qobject_cast<const QLabel*>(widget) || qobject_cast<const QComboBox*>(widget) ||
               qobject_cast<const QLineEdit*>(widget) ||
               qobject_cast<const QAbstractSpinBox*>(widget) ||
               qobject_cast<const QProgressBar*>(widget) || qobject_cast<const QTabBar*>(widget) ||
               qobject_cast<const QMenuBar*>(widget) ||
               qobject_cast<const QAbstractSlider*>(widget) ||
               qobject_cast<const QFileDialog*>(widget); // Qt's own view, laid out by Qt
    }

    // A text-less label or a bare frame only paints a background, a strip or a border.
    static bool IsDecoration(const QWidget* widget) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            return label->text().isEmpty() && label->pixmap().isNull() && !label->movie();
        // The exact class is compared because labels and scroll areas derive from QFrame; a
        // qobject_cast would make decorations of them too.
        return widget->metaObject() == &QFrame::staticMetaObject;
    }

    // Controls drawn over a background or inside a border, as dialogs of this kind place them,
    // are not in each other's way; two controls that share pixels are.
    void CheckApart(const QWidget* a, const QWidget* b) {
        // Both geometries are relative to the same parent, so this holds for siblings only.
        // Widgets that merely touch, one ending at 49 and the next starting at 50, have an empty
        // intersection.
        const QRect overlap = a->geometry().intersected(b->geometry());
        if (overlap.isEmpty())
            return;
        // The outer one must hold the inner one completely. A button that crosses the border of a
        // group box is still a fault.
        const auto encloses = [](const QWidget* outer, const QWidget* inner) {
            return (IsDecoration(outer) || qobject_cast<const QGroupBox*>(outer)) &&
                   outer->geometry().contains(inner->geometry());
        };
        if ((IsDecoration(a) && IsDecoration(b)) || encloses(a, b) || encloses(b, a))
            return;
        Fault(a, QString("overlaps %1 by %2 at %3,%4")
                     .arg(Describe(b), SizeText(overlap.size()))
                     .arg(overlap.x())
                     .arg(overlap.y()));
    }

    // The first match wins, so the order counts: a ThemeButton with a skin is measured by its own
    // text area before the style's checks can claim it, and one without a skin goes on down the
    // chain. Widgets that match nothing, such as line edits, have no text check.
    void CheckText(const QWidget* widget) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            CheckLabel(label);
        else if (const auto* theme = qobject_cast<const ThemeButton*>(widget);
                 theme && theme->HasSkin())
            CheckPainted(theme, theme->TextArea());
        else if (const auto* image = qobject_cast<const CImageButton*>(widget))
            CheckImageButton(image);
        else if (const auto* check = qobject_cast<const QCheckBox*>(widget))
            CheckStyled(check, QStyle::SE_CheckBoxContents);
        else if (const auto* radio = qobject_cast<const QRadioButton*>(widget))
            CheckStyled(radio, QStyle::SE_RadioButtonContents);
        else if (const auto* push = qobject_cast<const QPushButton*>(widget))
            CheckStyled(push, QStyle::SE_PushButtonContents);
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            CheckCombo(combo);
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            CheckTabs(tabs);
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            CheckGroupTitle(group);
    }

    void CheckLabel(const QLabel* label) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return;
        // The label's margin lies inside its contents rectangle and is taken off on all four
        // sides. With a contents width of 100, a margin of 2 and an indent of 5, 91 remain for the
        // text.
        QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                    -label->margin(), -label->margin());
        // A negative indent leaves the choice to Qt, so only a positive one is subtracted.
        if (label->indent() > 0)
            room.adjust(label->indent(), 0, 0, 0);
        // Under AutoText the label itself decides by the text whether it is markup. The same test
        // is used here, or tags would be measured as if they were shown.
        const bool rich =
            label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        QSize needed;
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            // A QTextDocument has a margin of its own by default, which would add to the needed
            // size on every side.
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            if (label->wordWrap())
                document.setTextWidth(room.width());
            // Adding 0.99 before the cut rounds fractions up: 120.3 becomes 121, while 120.0 stays
            // 120.
            needed = QSize(static_cast<int>(document.idealWidth() + 0.99),
                           static_cast<int>(document.size().height() + 0.99));
        } else if (label->wordWrap()) {
            // The width is fixed to the room and the height left practically open, so text that
            // wraps into too many lines shows up as too high. A single word wider than the room
            // makes the result too wide.
            needed = label->fontMetrics()
                         .boundingRect(QRect(0, 0, room.width(), 100000),
                                       Qt::TextWordWrap | Qt::TextExpandTabs, label->text())
                         .size();
        } else {
            needed =
                label->fontMetrics().size(Qt::TextExpandTabs | Qt::TextShowMnemonic, label->text());
        }
        ExpectRoom(label, label->text(), needed, room.size());
    }

    // TextShowMnemonic leaves the shortcut's ampersand out of the width: "&Save" is measured as
    // "Save".
    static QSize TextSize(const QAbstractButton* button) {
        return button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    }

    // For buttons that paint their own caption: the caller supplies the room, since the style does
    // not know it. Only its size is used, not its position.
    void CheckPainted(const QAbstractButton* button, const QRect& room) {
        if (!button->text().isEmpty())
            ExpectRoom(button, button->text(), TextSize(button), room.size());
    }

    // The caption is painted centred on its laid-out place, unclipped: across, it must keep clear
    // of the image; upright, of the button's bevel.
    void CheckImageButton(const CImageButton* button) {
        const QRect place =
            (button->m_nAlignment & kImageButtonShowText) ? button->Layout().text : button->rect();
        // The width comes from the caption's place, the height from the whole button less 4 for
        // the bevel: a button 24 high leaves 20 for the text.
        CheckPainted(button, QRect(0, 0, place.width(), button->height() - 4));
    }

    void CheckStyled(const QAbstractButton* button, QStyle::SubElement contents) {
        if (button->text().isEmpty())
            return;
        // The option is filled by hand because the button's own initStyleOption() is protected.
        // Whatever the style reads to place the contents has to be set here.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QSize needed = TextSize(button);
        // The icon shares the contents rectangle with the text, so its width and a gap of 4 are
        // added: a text of 60 with an icon of 16 needs 80.
        if (!button->icon().isNull())
            needed.rwidth() += button->iconSize().width() + 4;
        const QRect room = button->style()->subElementRect(contents, &option, button);
        ExpectRoom(button, button->text(), needed, room.size());
    }

    // Every entry must be read whole in the field once chosen, unless the drop-down shows a
    // longer one shortened with an ellipsis (and whole in its list).
    void CheckCombo(const QComboBox* combo) {
        // Whether the box is editable and has a frame can change the field the style returns, so
        // both are set before asking for it.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        // An ElidedComboBox is measured by the text it shows at the moment, which may already be
        // shortened; other boxes are measured by all entries, chosen or not. A box without entries
        // gives no fault.
        const auto* elided = qobject_cast<const ElidedComboBox*>(combo);
        QStringList shown;
        if (elided)
            shown << elided->ShownText();
        else
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
        // horizontalAdvance() counts ampersands as characters, unlike the mnemonic measure used
        // for buttons.
        for (const QString& text : shown)
            ExpectRoom(
                combo, text,
                QSize(combo->fontMetrics().horizontalAdvance(text), combo->fontMetrics().height()),
                field.size());
    }

    // The drop-downs a table of boxes draws, each as a real one (CheckCombo).
    void CheckBoxes(const BoxTable* table) {
        const QAbstractItemModel* model = table->model();
        const QFontMetrics metrics = table->fontMetrics();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex cell = model->index(row, column);
                const QSize room = table->TextRect(cell).size();
                // A cell without entries yields an empty list and is passed over, so plain cells
                // need no test of their own.
                for (const QString& text : cell.data(BoxModel::kEntriesRole).toStringList())
                    ExpectRoom(table, text,
                               QSize(metrics.horizontalAdvance(text), metrics.height()), room);
            }
    }

    void CheckTabs(const QTabBar* tabs) {
        for (int i = 0; i < tabs->count(); ++i) {
            // Each tab gets a fresh option with its own rectangle, from which the style derives
            // the room for that tab's text.
            QStyleOptionTab option;
            option.initFrom(tabs);
            option.rect = tabs->tabRect(i);
            option.text = tabs->tabText(i);
            option.shape = tabs->shape();
            option.documentMode = tabs->documentMode();
            const QRect room =
                tabs->style()->subElementRect(QStyle::SE_TabBarTabText, &option, tabs);
            ExpectRoom(tabs, tabs->tabText(i),
                       tabs->fontMetrics().size(Qt::TextShowMnemonic, tabs->tabText(i)),
                       room.size());
            // Tabs wider in total than the bar run past its end: in a bar 200 wide, the third of
            // three tabs of 80 ends at 239.
            if (!tabs->rect().contains(option.rect))
                Fault(tabs, QString("tab \"%1\" lies outside the tab bar").arg(tabs->tabText(i)));
        }
    }

    void CheckGroupTitle(const QGroupBox* group) {
        if (group->title().isEmpty())
            return;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect room = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                          QStyle::SC_GroupBoxLabel, group);
        // A style may size the label's rectangle by the title even when the box is narrower.
        // Cutting it to the box leaves the part that can be seen, so a title of 120 in a box of
        // 100 is a fault.
        ExpectRoom(group, group->title(),
                   group->fontMetrics().size(Qt::TextShowMnemonic, group->title()),
                   room.intersected(group->rect()).size());
    }

    // Only a table's visible horizontal header is measured; other item views return here without a
    // check.
    void CheckHeaders(const QAbstractItemView* view) {
        const auto* table = qobject_cast<const QTableView*>(view);
        const QHeaderView* header = table ? table->horizontalHeader() : nullptr;
        if (!header || !header->isVisible() || !view->model())
            return;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // `section` is a logical index in each call below, so size, hidden state and text belong
        // to the same column even after columns are moved.
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const QString text = view->model()->headerData(section, Qt::Horizontal).toString();
            if (text.isEmpty())
                continue;
            // The style's margin is counted on both sides: with a margin of 4, a text 50 wide
            // needs a section of at least 58.
            ExpectRoom(view, text,
                       QSize(header->fontMetrics().horizontalAdvance(text) + 2 * margin,
                             header->fontMetrics().height()),
                       QSize(header->sectionSize(section), header->height()));
        }
    }
};

} // namespace

std::vector<LayoutFault> LayoutFaults(const QWidget* window) {
    Inspector inspector;
    inspector.CheckWindowOnScreen(window);
    // Qt's own file dialog lays out its insides itself; only where it opens is the program's.
    if (!qobject_cast<const QFileDialog*>(window))
        inspector.Walk(window, false);
    return inspector.faults;
}

// Nothing inside the window is looked at, so this also suits a window whose contents are not to be
// judged.
std::vector<LayoutFault> PlacementFaults(const QWidget* window) {
    Inspector inspector;
    inspector.CheckWindowOnScreen(window);
    return inspector.faults;
}
