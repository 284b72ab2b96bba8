// The CSV viewer: columns added after the ten once per file, the ten empty columns after a
// refusal, Windows-1252 letters, and a file read by a job while the window shows the progress.
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/ListSeparator.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "support/WatchedFifo.h"
#include "ui/UiWait.h"
#include "ui/editors/CSVEditor.h"

#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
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

QString Cell(const QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

int Rows(const QTableView* table) {
    return table->model()->rowCount();
}

int Columns(const QTableView* table) {
    return table->model()->columnCount();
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
    // The file is read by a job: the table is there once the job has reported.
    void Open(CCSVEditor& viewer, const std::string& path) {
        m_prompts.QueueChoice({path});
        viewer.OnBnClickedOpen();
        ASSERT_TRUE(WaitUntil([&] { return !viewer.IsReading(); }, 60000));
    }

    const ProcessStateGuard m_processState;
    TestFolders m_folders{"csv-viewer"};
    ScriptedPrompts m_prompts;
    ScopedCLocale m_locale;
};

TEST_F(CsvViewer, AddsTheColumnsOfTheFirstWideLineOnce) {
    ASSERT_EQ(ListSeparator(), ",");
    CCSVEditor viewer;
    QTableView* table = viewer.Table();
    EXPECT_EQ(viewer.windowTitle(), "T238");
    EXPECT_EQ(Columns(table), 10);
    EXPECT_EQ(table->columnWidth(0), 90);
    EXPECT_TRUE(table->showGrid());

    Open(viewer, File("wide.csv", "a,b,c\r\n1,2,3,4,5\r\n6,,8,9,10,11,12\r\n\"q,r\",s\r\n"));
    EXPECT_EQ(Columns(table), 15);
    EXPECT_EQ(table->columnWidth(14), 90);
    ASSERT_EQ(Rows(table), 4);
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
    EXPECT_EQ(Columns(table), 10);
    EXPECT_EQ(Rows(table), 1);
}

TEST_F(CsvViewer, ANameNotEndingInCsvIsRefusedWithTenEmptyColumns) {
    CCSVEditor viewer;
    Open(viewer, File("first.csv", "1,2,3,4,5\r\n"));
    ASSERT_EQ(Columns(viewer.Table()), 15);
    Open(viewer, File("notes.txt", "1,2,3,4,5\r\n"));
    EXPECT_EQ(Columns(viewer.Table()), 10);
    EXPECT_EQ(Rows(viewer.Table()), 0);
    EXPECT_EQ(m_prompts.Boxes().back().text, "T593");
    EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");
    EXPECT_TRUE(Logged("CSV file loading finished"));

    // A FIFO would hold the read for ever: refused at once, as a file that cannot be opened.
    const WatchedFifo fifo((m_folders.Root() / "pipe.csv").string());
    ASSERT_TRUE(fifo.Made());
    Open(viewer, fifo.Path());
    EXPECT_EQ(m_prompts.Boxes().back().text, fifo.Path() + ": Not a regular file");
    EXPECT_EQ(Rows(viewer.Table()), 0);
    EXPECT_FALSE(fifo.WasOpened());

    // A cancelled choice changes nothing.
    Open(viewer, File("again.csv", "1,2,3,4\r\n"));
    m_prompts.QueueChoice({});
    viewer.OnBnClickedOpen();
    EXPECT_EQ(Columns(viewer.Table()), 14);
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

// An 11 MB file of 300,000 lines is read by a job: meanwhile the window shows the progress and
// takes no other file; then every line is a row, its fields in their columns.
TEST_F(CsvViewer, ALargeFileIsReadWhileTheWindowShowsTheProgress) {
    std::string bytes;
    for (int line = 0; line < 300000; ++line)
        bytes += std::to_string(line) + ",2026-12-17,07:55:00,CH21,-45.3,\xE9t\xE9\r\n";
    const std::string path = File("large.csv", bytes);
    CCSVEditor viewer;
    int furthest = 0;
    QObject::connect(viewer.ReadProgress(), &QProgressBar::valueChanged,
                     [&](int value) { furthest = std::max(furthest, value); });
    m_prompts.QueueChoice({path});
    viewer.OnBnClickedOpen();
    EXPECT_TRUE(viewer.IsReading());
    EXPECT_FALSE(viewer.ReadProgress()->isHidden());
    EXPECT_FALSE(viewer.findChild<QPushButton*>("Open")->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !viewer.IsReading(); }, 60000));
    EXPECT_GT(furthest, 0);
    EXPECT_TRUE(viewer.ReadProgress()->isHidden());
    EXPECT_TRUE(viewer.findChild<QPushButton*>("Open")->isEnabled());
    ASSERT_EQ(Rows(viewer.Table()), 300000);
    EXPECT_EQ(Columns(viewer.Table()), 16);
    EXPECT_EQ(Cell(viewer.Table(), 299999, 0), "299999");
    EXPECT_EQ(Cell(viewer.Table(), 299999, 4), "-45.3");
    EXPECT_EQ(Cell(viewer.Table(), 0, 5), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    EXPECT_TRUE(Cell(viewer.Table(), 0, 6).isEmpty());
    EXPECT_EQ(
        viewer.Table()->model()->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
        Qt::AlignCenter);
    EXPECT_TRUE(Logged("CSV file successfully opened"));
    EXPECT_TRUE(Logged("CSV file loading finished"));
}
