// The CSV viewer: columns added after the ten once per file, the ten empty columns after a
// refusal, and Windows-1252 letters.
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/ListSeparator.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "support/WatchedFifo.h"
#include "ui/editors/CSVEditor.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// The user's regional settings for the length of a test: "C", whose list separator is ",".
class ScopedCLocale {
public:
    ScopedCLocale() {
        if (const char* old = std::getenv("LC_ALL"))
            m_saved = old;
        ::setenv("LC_ALL", "C", 1);
    }
    ~ScopedCLocale() {
        if (m_saved)
            ::setenv("LC_ALL", m_saved->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> m_saved;
};

QString Cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

class CsvViewer : public ::testing::Test {
protected:
    void SetUp() override { g_pEquipmentInfo->SetTexts(NumberedTexts(700)); }

    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = (m_folders.Root() / name).string();
        WriteText(path, bytes);
        return path;
    }
    void Open(CCSVEditor& viewer, const std::string& path) {
        m_prompts.QueueChoice({path});
        viewer.OnBnClickedOpen();
    }

    const ProcessStateGuard m_processState;
    TestFolders m_folders{"csv-viewer"};
    ScriptedPrompts m_prompts;
    ScopedCLocale m_locale;
};

TEST_F(CsvViewer, AddsTheColumnsOfTheFirstWideLineOnce) {
    ASSERT_EQ(ListSeparator(), ",");
    CCSVEditor viewer;
    QTableWidget* table = viewer.Table();
    EXPECT_EQ(viewer.windowTitle(), "T238");
    EXPECT_EQ(table->columnCount(), 10);
    EXPECT_EQ(table->columnWidth(0), 90);
    EXPECT_TRUE(table->showGrid());

    Open(viewer, File("wide.csv", "a,b,c\r\n1,2,3,4,5\r\n6,,8,9,10,11,12\r\n\"q,r\",s\r\n"));
    EXPECT_EQ(table->columnCount(), 15);
    EXPECT_EQ(table->columnWidth(14), 90);
    ASSERT_EQ(table->rowCount(), 4);
    // The columns went after the others: the header shown before them stays over its fields.
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(Cell(table, 0, column), QString("abc")[column]) << column;
    EXPECT_TRUE(Cell(table, 0, 7).isEmpty());
    EXPECT_EQ(Cell(table, 1, 4), "5");
    EXPECT_TRUE(Cell(table, 2, 1).isEmpty());
    EXPECT_EQ(Cell(table, 2, 6), "12");
    EXPECT_EQ(Cell(table, 3, 0), "\"q");
    EXPECT_EQ(viewer.FilePath(), (m_folders.Root() / "wide.csv").string());
    EXPECT_TRUE(Logged("CSV Viewer started"));
    EXPECT_TRUE(Logged("CSV file successfully opened"));

    // Each file starts again from the ten columns.
    Open(viewer, File("narrow.CSV", "x,y\r\n"));
    EXPECT_EQ(table->columnCount(), 10);
    EXPECT_EQ(table->rowCount(), 1);
}

TEST_F(CsvViewer, ANameNotEndingInCsvIsRefusedWithTenEmptyColumns) {
    CCSVEditor viewer;
    Open(viewer, File("first.csv", "1,2,3,4,5\r\n"));
    ASSERT_EQ(viewer.Table()->columnCount(), 15);
    Open(viewer, File("notes.txt", "1,2,3,4,5\r\n"));
    EXPECT_EQ(viewer.Table()->columnCount(), 10);
    EXPECT_EQ(viewer.Table()->rowCount(), 0);
    EXPECT_EQ(m_prompts.Boxes().back().text, "T593");
    EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");
    EXPECT_TRUE(Logged("CSV file loading finished"));

    // A FIFO would hold the read for ever: refused at once, as a file that cannot be opened.
    const WatchedFifo fifo((m_folders.Root() / "pipe.csv").string());
    ASSERT_TRUE(fifo.Made());
    Open(viewer, fifo.Path());
    EXPECT_EQ(m_prompts.Boxes().back().text, fifo.Path() + ": Not a regular file");
    EXPECT_EQ(viewer.Table()->rowCount(), 0);
    EXPECT_FALSE(fifo.WasOpened());

    // A cancelled choice changes nothing.
    Open(viewer, File("again.csv", "1,2,3,4\r\n"));
    m_prompts.QueueChoice({});
    viewer.OnBnClickedOpen();
    EXPECT_EQ(viewer.Table()->columnCount(), 14);
}

TEST_F(CsvViewer, ShowsWindows1252Letters) {
    CCSVEditor viewer;
    Open(viewer, File("letters.csv", "caf\xE9,\x80 5\n"));
    EXPECT_EQ(Cell(viewer.Table(), 0, 0), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(Cell(viewer.Table(), 0, 1), QString::fromUtf8("\xE2\x82\xAC 5"));
}

TEST_F(CsvViewer, EscapeDoesNothingAndExitIsLogged) {
    CCSVEditor viewer;
    viewer.show();
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_TRUE(viewer.isVisible());
    viewer.close();
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_TRUE(Logged("CSV Viewer closed"));
}
