// A table of boxes offscreen as a user meets it: a click opens a drop-down with its list and the
// pick reaches the model, the keyboard reaches every box that is enabled, an accessibility client
// reads each box as its text, and a box looks as the widget it stands for.
#include "ui/widgets/BoxTable.h"
#include "UiWait.h"
#include "WindowHarness.h"
#include "support/EventBound.h"
#include "ui/widgets/BoxModel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 102;
constexpr int kHeight = 22;

class BoxTableTest : public ::testing::Test {
protected:
    // Row 0: a drop-down with nothing shown yet and one showing "B"; row 1: a text box and a
    // drop-down that may not be changed.
    void SetUp() override {
        const BoxModel::Entries services = BoxModel::NumberedEntries({"", "Mux 1", "Mux 2"});
        const BoxModel::Entries letters = BoxModel::NumberedEntries({"A", "B"});
        m_boxes.Reset(2, 2, [&](int row, int column) {
            BoxModel::Cell cell;
            if (row == 0) {
                cell.entries = column == 0 ? services : letters;
                cell.chosen = column == 0 ? BoxModel::kNoEntry : 1;
            } else if (column == 0) {
                cell.text = "first";
            } else {
                cell.entries = letters;
                cell.enabled = false;
            }
            return cell;
        });
        m_table.SetCellSize(kWidth, kHeight);
        m_table.SetBoxes(&m_boxes);
        m_table.setGeometry(0, 0, 2 * kWidth, 2 * kHeight);
        m_window.resize(2 * kWidth + 20, 2 * kHeight + 20);
        m_window.show();
        m_window.activateWindow();
        m_table.setFocus();
    }

    // The editor open in a cell; a closed one is only hidden until it is deleted later.
    template <class Editor> Editor* OpenEditor() const {
        for (Editor* editor : m_table.viewport()->findChildren<Editor*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    QComboBox* OpenList() const { return OpenEditor<QComboBox>(); }
    QLineEdit* OpenTextBox() const { return OpenEditor<QLineEdit>(); }
    QModelIndex Cell(int row, int column) const { return m_boxes.index(row, column); }
    void Click(int row, int column) {
        QTest::mouseClick(m_table.viewport(), Qt::LeftButton, {},
                          m_table.BoxRect(Cell(row, column)).center());
    }

    QWidget m_window;
    BoxModel m_boxes{nullptr};
    BoxTable m_table{&m_window};
    QSignalSpy m_picked{&m_boxes, &BoxModel::Picked};
    QSignalSpy m_changed{&m_boxes, &BoxModel::Changed};
};

TEST_F(BoxTableTest, AClickOpensTheListOfTheBoxAndThePickReachesTheModel) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "the same entry again" : "a first pick");
        Click(0, 0);
        ASSERT_TRUE(WaitUntil([this] { return OpenList() && OpenList()->view()->isVisible(); },
                              kEventBoundMs));
        QComboBox* list = OpenList();
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->itemText(1), "Mux 1");
        EXPECT_EQ(list->itemText(2), "Mux 2");
        EXPECT_EQ(list->currentIndex(), again ? 2 : -1);
        list->view()->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list->view(), Qt::Key_Return);
        EXPECT_EQ(m_boxes.Text(0, 0), "Mux 2");
        EXPECT_EQ(m_boxes.ChosenValue(0, 0), 2);
        EXPECT_EQ(m_picked.count(), again ? 2 : 1);
        EXPECT_EQ(m_changed.count(), 1);
        QTest::keyClick(list, Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([this] { return !OpenList(); }, kEventBoundMs));
    }
}

TEST_F(BoxTableTest, TheKeyboardReachesEveryBoxThatIsEnabled) {
    m_table.setCurrentIndex(Cell(0, 1));
    QTest::keyClick(&m_table, Qt::Key_F2);
    ASSERT_NE(OpenList(), nullptr);
    QTest::keyClick(OpenList(), Qt::Key_Up);
    EXPECT_EQ(m_boxes.Text(0, 1), "A");
    // Tab goes on to the next box, a text box, open to be typed over.
    QTest::keyClick(OpenList(), Qt::Key_Tab);
    ASSERT_TRUE(WaitUntil([this] { return OpenTextBox() != nullptr; }, kEventBoundMs));
    EXPECT_FALSE(OpenList());
    EXPECT_EQ(m_table.currentIndex(), Cell(1, 0));
    EXPECT_EQ(OpenTextBox()->selectedText(), "first");
    QTest::keyClick(OpenTextBox(), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([this] { return !OpenTextBox(); }, kEventBoundMs));
    // Typing on a box opens it with what was typed; Return keeps the text.
    QTest::keyClicks(&m_table, "z");
    ASSERT_NE(OpenTextBox(), nullptr);
    QTest::keyClicks(OpenTextBox(), "ed");
    QTest::keyClick(OpenTextBox(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([this] { return !OpenTextBox(); }, kEventBoundMs));
    EXPECT_EQ(m_boxes.Text(1, 0), "zed");
    EXPECT_EQ(m_changed.count(), 2);
    // A box that may not be changed opens neither by key nor by click, nor takes a pick.
    m_table.setCurrentIndex(Cell(1, 1));
    QTest::keyClick(&m_table, Qt::Key_F2);
    Click(1, 1);
    DrainEvents();
    EXPECT_EQ(OpenList(), nullptr);
    EXPECT_FALSE(m_boxes.setData(Cell(1, 1), 0));
    EXPECT_EQ(m_boxes.Chosen(1, 1), BoxModel::kNoEntry);
}

TEST_F(BoxTableTest, AnAccessibilityClientReadsEachBoxAsItsText) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&m_table);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    const auto read = [table](int row, int column) {
        return table->tableInterface()->cellAt(row, column)->text(QAccessible::Name);
    };
    EXPECT_EQ(read(0, 0), "");
    EXPECT_EQ(read(0, 1), "B");
    EXPECT_EQ(read(1, 0), "first");
    m_boxes.setData(Cell(0, 0), 1);
    EXPECT_EQ(read(0, 0), "Mux 1");
}

// Tab from box to box scrolls the area the table stands in as far as the box it reaches.
TEST(BoxTableInAScrollArea, TheBoxTheKeyboardReachesComesIntoView) {
    QScrollArea area;
    auto* content = new QWidget;
    auto* table = new BoxTable(content);
    BoxModel boxes(table);
    const BoxModel::Entries entries = BoxModel::NumberedEntries({"", "A"});
    boxes.Reset(1, 20, [&](int, int) {
        BoxModel::Cell cell;
        cell.entries = entries;
        return cell;
    });
    table->SetCellSize(kWidth, kHeight);
    table->SetBoxes(&boxes);
    table->setGeometry(0, 0, 20 * kWidth, kHeight);
    content->resize(20 * kWidth, kHeight);
    area.setWidget(content);
    area.resize(3 * kWidth, 4 * kHeight);
    area.show();
    table->setFocus();
    table->setCurrentIndex(boxes.index(0, 0));
    for (int column = 1; column < 20; ++column)
        QTest::keyClick(table, Qt::Key_Tab);
    ASSERT_EQ(table->currentIndex(), boxes.index(0, 19));
    const QRect box = table->BoxRect(table->currentIndex());
    const QRect shown(table->viewport()->mapTo(area.viewport(), box.topLeft()), box.size());
    EXPECT_TRUE(area.viewport()->rect().contains(shown)) << "box at x " << shown.x();
}

// Pixel for pixel, the box of "B" and a drop-down of the same size showing "B".
TEST_F(BoxTableTest, ADropDownBoxLooksAsARealOne) {
    QComboBox real(&m_window);
    real.addItems({"A", "B"});
    real.setCurrentIndex(1);
    real.setGeometry(0, 2 * kHeight, kWidth, kHeight);
    real.show();
    m_table.clearFocus();
    const QImage box = m_table.viewport()
                           ->grab(m_table.BoxRect(Cell(0, 1)))
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(box, real.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

} // namespace
