// The certificate window: names that cannot be edited, values of at most 35 characters, loading
// and saving through the file choices, and a broken file that loads nothing.
#include "ui/reports/ReportInfoDlg.h"
#include "core/EquipmentInfo.h"
#include "reports/CertificateInfo.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

class ReportInfoDlgTest : public ::testing::Test {
protected:
    // Fills the text table with 700 numbered entries, so a shown text gives away its id: "T543" in
    // a cell or a box is text 543.
    void SetUp() override { g_pEquipmentInfo->SetTexts(NumberedTexts(700)); }
    std::string PathOf(const std::string& name) const { return (m_folders.Root() / name).string(); }

    // Declared first and so destroyed last, after the prompts and the folders have gone.
    const ProcessStateGuard m_processState;
    TestFolders m_folders{"report-info"};
    ScriptedPrompts m_prompts;
};

// editItem opens an editor just for an editable cell, so a null result means the cell is
// read-only. The caller tries the name cell first, because an editor left open on a value cell
// would also be found here.
QLineEdit* OpenEditor(CReportInfoDlg& dialog, int row, int column) {
    dialog.List()->setCurrentCell(row, column);
    dialog.List()->editItem(dialog.List()->item(row, column));
    QApplication::processEvents();
    return dialog.List()->findChild<QLineEdit*>();
}

TEST_F(ReportInfoDlgTest, NamesStayAndValuesTakeAtMost35Characters) {
    CReportInfoDlg dialog(3);
    dialog.show();
    ASSERT_EQ(dialog.List()->rowCount(), 3);
    EXPECT_EQ(dialog.List()->item(1, 0)->text(), "T543");
    EXPECT_EQ(OpenEditor(dialog, 0, 0), nullptr);
    QLineEdit* editor = OpenEditor(dialog, 0, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 35);
    // Changing the cell is enough: the dialog copies the text into m_arrValues with no save or
    // accept in between.
    dialog.List()->item(2, 1)->setText("observed");
    EXPECT_EQ(dialog.m_arrValues[2], "observed");

    // Row counts other than 3, here 0 and 7, end up as the form of 11 rows.
    EXPECT_EQ(CReportInfoDlg(0).List()->rowCount(), 11);
    EXPECT_EQ(CReportInfoDlg(7).m_nRowCount, 11);
}

TEST_F(ReportInfoDlgTest, SavedRowsLoadBackAndACancelledLoadReadsTheDefaultFile) {
    {
        CReportInfoDlg dialog(3);
        dialog.m_arrValues = {"id", "street", "obs"};
        m_prompts.QueueChoice({PathOf("mine.xml")});
        dialog.OnSaveToFile();
        EXPECT_EQ(m_prompts.Boxes().back().text, "T568");
        EXPECT_EQ(m_prompts.Choices().back().choice.defaultSuffix, "xml");
    }
    // A second dialog starts without the first one's values, so what it shows after the load came
    // from the file.
    CReportInfoDlg dialog(3);
    m_prompts.QueueChoice({PathOf("mine.xml")});
    dialog.OnLoadFromFile();
    EXPECT_EQ(dialog.m_arrValues, (std::vector<std::string>{"id", "street", "obs"}));
    EXPECT_EQ(dialog.List()->item(1, 1)->text(), "street");
    EXPECT_EQ(m_prompts.Boxes().back().text, "T566");

    std::filesystem::create_directories(
        std::filesystem::path(GenericCertificatePath()).parent_path());
    ASSERT_EQ(SaveCertificateRows(GenericCertificatePath(), 3, {"a", "b", "c"}), 0);
    // An empty choice stands for Cancel. The load then takes the default file written above, so
    // "a", "b", "c" replace the rows of mine.xml.
    m_prompts.QueueChoice({});
    dialog.OnLoadFromFile();
    EXPECT_EQ(dialog.m_arrValues, (std::vector<std::string>{"a", "b", "c"}));

    // A cancelled save has no such fallback: it ends in a box of its own, T569.
    m_prompts.QueueChoice({});
    dialog.OnSaveToFile();
    EXPECT_EQ(m_prompts.Boxes().back().text, "T569");
    EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");
}

TEST_F(ReportInfoDlgTest, ABrokenFileShowsTheReadersMessageAndLoadsNothing) {
    // OBS is closed by a tag named Address, so the XML is not well formed.
    WriteText(PathOf("broken.xml"), "<GenericReport><OBS>x</Address>");
    CReportInfoDlg dialog(3);
    // The marker value shows that a failed load leaves the rows as they were instead of clearing
    // them.
    dialog.m_arrValues = {"keep", "", ""};
    m_prompts.QueueChoice({PathOf("broken.xml")});
    dialog.OnLoadFromFile();
    EXPECT_EQ(dialog.m_arrValues[0], "keep");
    EXPECT_NE(m_prompts.Boxes().back().text.find("XML Parsing error"), std::string::npos);
}

TEST_F(ReportInfoDlgTest, TheElevenRowFormUsesTheInstallationFile) {
    std::filesystem::create_directories(
        std::filesystem::path(NimboCertificatePath()).parent_path());
    CReportInfoDlg dialog(11);
    dialog.m_arrValues.assign(11, "v");
    dialog.OnSaveToFile();
    EXPECT_EQ(m_prompts.Boxes().back().text, "T568");
    // Neither saving nor loading this form needs a queued path; the save goes ahead without asking
    // for a file.
    EXPECT_TRUE(m_prompts.Choices().empty());
    CReportInfoDlg again(11);
    again.OnLoadFromFile();
    EXPECT_EQ(again.m_arrValues, std::vector<std::string>(11, "v"));
}

} // namespace
