/*
 * Checks the program's own widgets against fixed figures: skin cells, layout rectangles, dialog
 * units, cut texts and key presses. Free functions such as SkinCellFor and LayoutImageAndText are
 * tried on plain values without a widget, while the buttons and the drop-down are built, sized and
 * then asked for their state, layout or picture. Each test makes its own widgets, so no widget
 * state passes from one to the next.
 */
#include "ui/widgets/DialogUnits.h"
#include "ui/widgets/ElidedComboBox.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/TrayNot.h"

#include <QAbstractItemView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(ThemeButtonLook, CellFollowsStateWithDisabledFirst) {
    // Disabled wins over pressed and hot, and pressed wins over hot: the first row is pressed and
    // disabled at once and still gives the disabled cell.
    struct Case {
        bool pressed, disabled, hot;
        SkinCell cell;
    } cases[] = {
        {true, true, false, SkinCell::Disabled}, {false, true, true, SkinCell::Disabled},
        {true, false, true, SkinCell::Pressed},  {false, false, true, SkinCell::Hot},
        {false, false, false, SkinCell::Normal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkinCellFor(c.pressed, c.disabled, c.hot), c.cell)
            << c.pressed << c.disabled << c.hot;
    // The cells are 34 by 23 pixels and stacked downwards, so the fourth one, disabled, starts at
    // 3 * 23 = 69.
    EXPECT_EQ(SkinCellRect(SkinCell::Normal), QRect(0, 0, 34, 23));
    EXPECT_EQ(SkinCellRect(SkinCell::Hot), QRect(0, 23, 34, 23));
    EXPECT_EQ(SkinCellRect(SkinCell::Pressed), QRect(0, 46, 34, 23));
    EXPECT_EQ(SkinCellRect(SkinCell::Disabled), QRect(0, 69, 34, 23));
}

TEST(ThemeButtonLook, SkinIsMadeOnceForStylesOneToFour) {
    ThemeButton noStyle, first;
    EXPECT_FALSE(noStyle.SetSkin("Tahoma", 0));
    EXPECT_FALSE(noStyle.SetSkin("Tahoma", 5));
    EXPECT_FALSE(noStyle.HasSkin());
    ASSERT_TRUE(first.SetSkin("Tahoma", 1));
    EXPECT_EQ(first.font().pixelSize(), 14);
    // A skin once made stays: this call is refused although style 2 lies within the range, and the
    // font keeps the first family.
    EXPECT_FALSE(first.SetSkin("Courier", 2));
    EXPECT_EQ(first.font().family(), QFont("Tahoma").family());
}

TEST(ThemeButtonLook, PaintsItsOwnTextAndTheSkinOfItsState) {
    ThemeButton button;
    ASSERT_TRUE(button.SetSkin("Tahoma", 1));
    button.setText("Detect");
    button.resize(120, 30);
    // grab() renders the button without showing it. Only the enabled state changes before the
    // second picture, so a difference between the two comes from that state.
    const QImage normal = button.grab().toImage();
    button.setEnabled(false);
    const QImage disabled = button.grab().toImage();
    EXPECT_EQ(button.text(), "Detect");
    EXPECT_NE(normal, disabled);
    // The face is the skin (light grey), not the style's default button face.
    const QColor centre = normal.pixelColor(6, 15);
    EXPECT_GT(centre.red(), 190);
    EXPECT_EQ(centre.red(), centre.blue());
}

TEST(ThemeButtonLook, HotWhileThePointerIsOver) {
    ThemeButton button;
    ASSERT_TRUE(button.SetSkin("Tahoma", 1));
    button.resize(100, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers before it returns, so the cell can be read on the next line without a
    // real pointer or a running event loop.
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.CurrentCell(), SkinCell::Hot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.CurrentCell(), SkinCell::Normal);
    // Asking for the keyboard focus must not make the button hot.
    button.setFocus();
    EXPECT_EQ(button.CurrentCell(), SkinCell::Normal);
}

TEST(ImageButtonLayout, RectanglesForTheAlignmentFlags) {
    // For 0x25 the image's top is (30 - 13) / 2 = 8 and its last column 19; six free columns
    // follow, so the text runs from 26 to 100 - 6 - 1 = 93. The focus rectangle is the text's
    // grown by 2 on each side. For 0x11 the text would run from row 25 to row 23, an empty
    // rectangle whose bottom lies above its top.
    struct Case {
        int flags;
        QRect image, text, focus;
    } cases[] = {
        // {left, top, right, bottom} as the button draws them
        {0x25, QRect(QPoint(6, 8), QPoint(19, 20)), QRect(QPoint(26, 6), QPoint(93, 23)),
         QRect(QPoint(24, 4), QPoint(95, 25))},
        {0x27, QRect(QPoint(80, 8), QPoint(93, 20)), QRect(QPoint(6, 6), QPoint(73, 23)),
         QRect(QPoint(4, 4), QPoint(75, 25))},
        {0x11, QRect(QPoint(43, 6), QPoint(56, 18)), QRect(QPoint(6, 25), QPoint(93, 23)),
         QRect(QPoint(4, 23), QPoint(95, 25))},
    };
    for (const Case& c : cases) {
        const ImageButtonLayout layout =
            LayoutImageAndText(QRect(0, 0, 100, 30), {14, 13}, c.flags);
        EXPECT_EQ(layout.image, c.image) << c.flags;
        EXPECT_EQ(layout.text, c.text) << c.flags;
        EXPECT_EQ(layout.focus, c.focus) << c.flags;
    }
    EXPECT_TRUE(LayoutImageAndText(QRect(0, 0, 100, 30), {14, 13}, 0x04).text.isEmpty());
}

TEST(ImageButtonLayout, LoadsTheBuiltInImageAndLaysOutOnResize) {
    CImageButton button;
    button.resize(100, 30);
    ASSERT_TRUE(button.LoadBitmapImage());
    EXPECT_EQ(button.Layout().image, QRect(6, 8, 14, 13));
    button.show();
    // Qt holds back the resize event of a hidden widget, so the button is shown first for this
    // resize to reach it at once.
    button.resize(200, 60);
    EXPECT_EQ(button.Layout().text.right(), 200 - 6 - 1);
}

TEST(DialogLayout, TemplateFontAndDialogUnits) {
    // Points become pixels by dpi / 72, rounded and negated: 8 * 96 / 72 = 10.67 gives -11.
    EXPECT_EQ(TemplateFontHeight(8, 96), -11);
    EXPECT_EQ(TemplateFontHeight(10, 96), -13);
    EXPECT_EQ(TemplateFontHeight(8, 120), -13);
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height, rounded: 74 * 6 / 4 = 111 and 121 * 13 / 8 = 196.6, so 197.
    EXPECT_EQ(DialogUnitsToPixels(QRect(74, 121, 50, 14), QSize(6, 13)), QRect(111, 197, 75, 23));
    const QSize base = DialogBaseUnits(TemplateFont());
    EXPECT_GT(base.width(), 3);
    EXPECT_GT(base.height(), 10);
}

TEST(TrayIcon, TipIsCutTo127Characters) {
    EXPECT_EQ(CutTrayTip(QString(200, 'x')).size(), 127);
    EXPECT_EQ(CutTrayTip("Velmora3"), "Velmora3");
    CTrayNot tray(nullptr, QIcon());
    tray.SetTip(QString(130, 'y'));
    EXPECT_EQ(tray.Tip().size(), 127);
}

// A skinned button asks for room for its caption beside the skin's edges, and paints it there.
TEST(ThemeButtonLook, AsksForItsCaptionsWidthAndPaintsItWithinTheEdges) {
    ThemeButton button;
    ASSERT_TRUE(button.SetSkin("Tahoma", 1));
    for (const char* caption : {"Up", "Delete channel", "Advanced utilities"}) {
        button.setText(caption);
        button.resize(button.sizeHint());
        const int text = button.fontMetrics().horizontalAdvance(caption);
        EXPECT_GE(button.TextArea().width(), text) << caption;
        EXPECT_GT(button.TextArea().left(), 0) << caption;
        // right() is the last column inside the area, so this keeps at least one column free for
        // the skin's right edge.
        EXPECT_LT(button.TextArea().right(), button.width() - 1) << caption;
    }
}

TEST(ElidedDropDown, ShowsALongEntryShortenedAndWholeInItsList) {
    ElidedComboBox combo;
    combo.addItems({"Short", QString("A report name far longer than the drop-down is wide")});
    combo.resize(120, 24);
    combo.setCurrentIndex(0);
    EXPECT_EQ(combo.ShownText(), "Short");
    combo.setCurrentIndex(1);
    EXPECT_TRUE(combo.ShownText().endsWith(QChar(0x2026))) << combo.ShownText().toStdString();
    EXPECT_LT(combo.fontMetrics().horizontalAdvance(combo.ShownText()), 120);
    combo.showPopup();
    // The popup's list has to be wider than the drop-down itself, or the long entry would be cut
    // there too.
    EXPECT_GE(combo.view()->width(),
              combo.view()->fontMetrics().horizontalAdvance(combo.itemText(1)));
    combo.hidePopup();
}

// Outside a dialog Qt leaves Return to auto-default buttons: the program's own buttons are
// pressed by Return and Enter in any window; Return with Shift is not a press.
TEST(ProgramButtons, ReturnAndEnterPressTheFocusedButtonInAnyWindow) {
    QWidget window;
    auto* skinned = new ThemeButton(&window);
    auto* image = new CImageButton(&window);
    for (QPushButton* button : std::initializer_list<QPushButton*>{skinned, image}) {
        // A new spy for each button starts its count at zero, so the 2 expected below are this
        // button's Return and keypad Enter.
        const QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(button, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(clicked.count(), 2) << button->metaObject()->className();
    }
}
