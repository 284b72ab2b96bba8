// The generic report panel on a real page, offscreen: the table and its kind selectors, the
// block list, and Generate with its writers, file names and result box.
#include "ui/reports/BrantixRepDlg.h"
#include "core/EquipmentInfo.h"
#include "reports/BrantixReports.h"
#include "reports/ReportClock.h"
#include "support/CpuTime.h"
#include "support/DataloggerFileBuilder.h"
#include "support/EventBound.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "ui/DialogScript.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/reports/ReportInfoDlg.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Three channels: LEVEL and MER; LEVEL and C/N; an unknown kind, MER and LEVEL.
DlFile ThreeChannelFile() {
    DlFile file;
    // The third number of each record is the frequency that the CSV export prints: 482000 for CH22
    // comes out as "482.00 MHz".
    file.plan.records = {{"CH21", 471250, 474000, {Entry(2, 0)}},
                         {"CH22", 479250, 482000, {Entry(2, 0)}},
                         {"CH23", 487250, 490000, {Entry(2, 0)}}};
    // The place of a kind in its channel's list is its slot. MER is slot 1 in both CH21 and CH23,
    // but CH23 has an unknown kind in slot 0, which makes slot and selector position differ there.
    file.channels = {
        {{MK_LEVEL, MK_MER}, 0, 0}, {{MK_LEVEL, MK_CN}, 0, 0}, {{50, MK_MER, MK_LEVEL}, 0, 0}};
    // Values lie flat in channel order, one triple per slot: 2 + 2 + 3 = 7 for each test point.
    // For TP1, 650 and 301 belong to CH21, 600 and 250 to CH22, and 1, 320 and 700 to CH23. They
    // are tenths, so 650 shows as 65.0. TP2 has other numbers so that a mixed-up row is noticed.
    file.testPoints = {{"TP1",
                        1,
                        {TenthsTriple(650), TenthsTriple(301), TenthsTriple(600), TenthsTriple(250),
                         TenthsTriple(1), TenthsTriple(320), TenthsTriple(700)}},
                       {"TP2",
                        1,
                        {TenthsTriple(651), TenthsTriple(302), TenthsTriple(601), TenthsTriple(251),
                         TenthsTriple(2), TenthsTriple(330), TenthsTriple(710)}}};
    return file;
}

// Fixture that writes datalogger files into a temporary folder, opens the panel on them and drives
// it by its controls and handlers. Reading and writing run as jobs, so each step that starts one
// must be followed by WaitForJob before its result is checked.
class BrantixRepDlgTest : public ::testing::Test {
protected:
    // With numbered texts a label or box reads "T" and the number of its text, which is why the
    // tests expect strings such as "T337". The page is shown because a child widget counts as
    // visible only when its parents are.
    void SetUp() override {
        g_pEquipmentInfo->SetTexts(NumberedTexts(700));
        m_page.resize(780, 400);
        m_page.show();
    }
    // The pointer is null when the panel has closed itself or the test deleted it, and deleting
    // null does nothing.
    void TearDown() override {
        delete m_panel.data();
        ExpectNoModalWidgetLeft();
    }

    std::string Folder() const { return m_folders.Root().string(); }
    std::string PathOf(const std::string& name) const { return (m_folders.Root() / name).string(); }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a panel opens it. A file of the same name is replaced.
    void Write(const std::string& name, const DlFile& file) const {
        std::ofstream(PathOf(name), std::ios::binary) << DataloggerFileBytes(file);
    }
    // The panel of report kind 4 on the page, as View opens it.
    CBrantixRepDlg* Open(const std::string& fileList) {
        const ReportShown shown = OpenGenericReport(
            ReportRequest{&m_page, GenericReport, Folder(), fileList, {}, QRect(400, 4, 366, 384)});
        // The cast gives null when no panel was made. A panel can also vanish during the wait
        // below, when its first file turns out to be unreadable, so the pointer returned may be
        // null even though one was opened.
        m_panel = qobject_cast<CBrantixRepDlg*>(shown.child);
        EXPECT_EQ(shown.loaded, m_panel != nullptr);
        WaitForJob();
        return m_panel;
    }
    // Until the panel's read or write job has reported; a panel whose file did not load is gone.
    void WaitForJob() {
        // A panel that has gone ends the wait just as an idle one does; without the null test the
        // lambda would call through a null pointer.
        EXPECT_TRUE(WaitUntil([&] { return !m_panel || !m_panel->IsBusy(); }, kEventBoundMs));
        // An object given to deleteLater goes only when its DeferredDelete event is delivered.
        // Sending those events here lets m_panel turn null before the test looks at it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Generate with the save choice answered by `chosen`; the certificate window, when it
    // opens, is accepted or cancelled.
    void Generate(const std::string& chosen, bool acceptCertificate = true) {
        // The choice and the dialog script must both be in place before OnGenerateReport, which
        // asks for them while it runs. Not every report opens the certificate window, so
        // m_certificateAsked records whether it did.
        m_prompts.QueueChoice({chosen});
        DialogScript script;
        script.Then<CReportInfoDlg>([&](CReportInfoDlg* dialog) {
            m_certificateAsked = true;
            acceptCertificate ? dialog->accept() : dialog->reject();
        });
        m_panel->OnGenerateReport();
        WaitForJob();
    }
    std::string LastBox() const {
        return m_prompts.Boxes().empty() ? std::string() : m_prompts.Boxes().back().text;
    }
    // Column 0 holds the name of the test point, so channel 0 is in column 1. The text is the one
    // the view displays, with its unit.
    std::string Cell(int row, int column) const {
        const QAbstractItemModel* model = m_panel->MeasurementList()->model();
        return model->index(row, column).data().toString().toStdString();
    }
    // Selects the kind by its text, then calls the handler with the channel's index. A name the
    // selector does not list makes findText return -1, which clears the selection.
    void Choose(size_t channel, const QString& kindName) {
        QComboBox* selector = m_panel->KindSelectors()[channel];
        selector->setCurrentIndex(selector->findText(kindName));
        m_panel->OnKindSelChange(static_cast<int>(channel));
    }

    // Members are destroyed in reverse order: the page goes before the prompts and the folder, and
    // the process state guard goes last.
    const ProcessStateGuard m_processState;
    TestFolders m_folders{"generic-panel"};
    ScriptedPrompts m_prompts;
    QWidget m_page;
    // A QPointer turns null when the panel is destroyed, whether by itself, by a test or with its
    // page, so the tests can ask whether it is still there.
    QPointer<CBrantixRepDlg> m_panel;
    bool m_certificateAsked = false;
};

TEST_F(BrantixRepDlgTest, SelectorsListTheKindsAndKeepTheirSlots) {
    Write("A.dl", ThreeChannelFile());
    ASSERT_NE(Open("A.dl;"), nullptr);
    ASSERT_EQ(m_panel->KindSelectors().size(), 3u);
    QComboBox* third = m_panel->KindSelectors()[2];
    ASSERT_EQ(third->count(), 2); // the unknown kind has no entry
    EXPECT_EQ(third->itemText(0), "MER");
    // The item data is the slot, not the position in the list: the first entry, MER, carries 1
    // because slot 0 belongs to the unknown kind.
    EXPECT_EQ(third->itemData(0).toInt(), 1);
    EXPECT_EQ(third->itemData(1).toInt(), 2);
    const QAbstractItemModel* list = m_panel->MeasurementList()->model();
    EXPECT_EQ(list->rowCount(), 2);
    // One column for the names and one for each of the three channels.
    EXPECT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->headerData(0, Qt::Horizontal), "T250");
    EXPECT_EQ(list->headerData(1, Qt::Horizontal), "CH21");
    EXPECT_EQ(Cell(1, 0), "TP2");
    EXPECT_EQ(Cell(0, 1), "65.0 dB\u00B5V");
    // CH23 starts on MER, its first known kind: 320 tenths give 32.0. The value 1 in the unknown
    // slot is passed over.
    EXPECT_EQ(Cell(0, 3), "32.0 dB");
    EXPECT_EQ(m_panel->TitleLabel()->text(), "T577");
    EXPECT_TRUE(m_panel->BlockCheck()->isChecked());
    EXPECT_TRUE(m_panel->CsvCheck()->isChecked());
    EXPECT_TRUE(m_panel->AllRadio()->isChecked());
    EXPECT_EQ(m_panel->PlanKindLabel()->text(), "T52");
}

TEST_F(BrantixRepDlgTest, BlockAppliesAKindToEveryChannelThatHasIt) {
    Write("A.dl", ThreeChannelFile());
    ASSERT_NE(Open("A.dl;"), nullptr);
    // The block check is on by default, so the pick on CH21 spreads to CH23. CH22 measures only
    // LEVEL and C/N and therefore keeps its level.
    Choose(0, "MER");
    EXPECT_EQ(m_panel->KindSelectors()[0]->currentText(), "MER");
    EXPECT_EQ(m_panel->KindSelectors()[1]->currentText(), "T547");
    EXPECT_EQ(m_panel->KindSelectors()[2]->currentText(), "MER");
    // Row 1 is TP2: 302 tenths of MER, 601 of level and 330 of MER.
    EXPECT_EQ(Cell(1, 1), "30.2 dB");
    EXPECT_EQ(Cell(1, 2), "60.1 dB\u00B5V");
    EXPECT_EQ(Cell(1, 3), "33.0 dB");

    // With the check off, the next pick changes CH23 alone. Its level sits in slot 2, where TP1
    // has 700 tenths, hence 70.0.
    m_panel->BlockCheck()->setChecked(false);
    Choose(2, "T547");
    EXPECT_EQ(m_panel->KindSelectors()[0]->currentText(), "MER");
    EXPECT_EQ(Cell(0, 3), "70.0 dB\u00B5V");
}

TEST_F(BrantixRepDlgTest, ShownExportWritesTheChosenSlots) {
    Write("A.dl", ThreeChannelFile());
    ASSERT_NE(Open("A.dl;"), nullptr);
    m_panel->ShownRadio()->setChecked(true);
    // The block check is still on, but no other channel has C/N, so just CH22 changes.
    Choose(1, "C/N");
    Generate(PathOf("shown.csv"));
    EXPECT_EQ(LastBox(), "T337");
    // These are slots: LEVEL is 0 in CH21, C/N is 1 in CH22 and MER is 1 in CH23, although MER is
    // entry 0 of that last selector.
    const int expected[] = {0, 1, 1};
    for (size_t c = 0; c < 3; ++c)
        EXPECT_EQ(m_panel->Report().m_nShownKind[c], expected[c]) << c;
    const std::string csv = ReadText(PathOf("shown.csv"));
    // One line holds one channel with its shown kind and the values of both test points: 250 and
    // 251 tenths become 25.0 and 25.1.
    EXPECT_NE(csv.find(",CH22,482.00 MHz,C/N,25.0,25.1,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",CH23,490.00 MHz,MER,32.0,33.0,"), std::string::npos) << csv;
}

TEST_F(BrantixRepDlgTest, TheChosenNameGivesTheBaseOfEveryFile) {
    Write("A.dl", UniformDataloggerFile(2, {MK_LEVEL}, 2));
    ASSERT_NE(Open("A.dl;"), nullptr);
    m_panel->PdfCheck()->setChecked(true);
    m_panel->XmlCheck()->setChecked(true);
    struct Case {
        std::string chosen;
        bool padded;
        std::vector<std::string> written;
    };
    // A known extension is taken off whatever its case, and each writer adds its own in lower
    // case. The three base names differ, so a file left by one case cannot satisfy the next.
    const Case cases[] = {
        {"Report.CSV", false, {"Report.csv", "Report.pdf", "Report.xml"}},
        {"Other.Pdf", true, {"Other.csv", "Other.pdf", "Other.xml"}},
        {"Mine.xml", false, {"Mine.csv", "Mine.pdf", "Mine.xml"}},
    };
    for (const Case& c : cases) {
        // Blanks around the chosen path must not end up in the file names.
        Generate(c.padded ? "  " + PathOf(c.chosen) + " " : PathOf(c.chosen));
        EXPECT_EQ(LastBox(), "T337") << c.chosen;
        for (const std::string& name : c.written)
            EXPECT_TRUE(fs::is_regular_file(PathOf(name))) << c.chosen << " " << name;
    }
    // These names would appear if the typed extension were kept as part of the base.
    EXPECT_FALSE(fs::exists(PathOf("Report.CSV.csv")));
    EXPECT_FALSE(fs::exists(PathOf("Mine.xml.xml")));
    EXPECT_FALSE(fs::exists(PathOf("Mine.xml.csv")));
}

TEST_F(BrantixRepDlgTest, XmlAloneAsksTheRowsAndACancelWritesThemEmpty) {
    Write("A.dl", UniformDataloggerFile(1, {MK_LEVEL}, 1));
    ASSERT_NE(Open("A.dl;"), nullptr);
    m_panel->CsvCheck()->setChecked(false);
    m_panel->XmlCheck()->setChecked(true);
    // The false rejects the certificate window. That does not cancel the report: the XML is still
    // written, with the three certificate rows empty.
    Generate(PathOf("only"), false);
    EXPECT_TRUE(m_certificateAsked);
    EXPECT_EQ(LastBox(), "T337");
    EXPECT_TRUE(fs::is_regular_file(PathOf("only.xml")));
    EXPECT_FALSE(fs::exists(PathOf("only.csv")));
    EXPECT_EQ(m_panel->Report().m_strCertificate, (std::array<std::string, 3>{}));
}

TEST_F(BrantixRepDlgTest, AFailedWriterIsReportedByNameEvenWhenALaterOneSucceeds) {
    Write("A.dl", UniformDataloggerFile(1, {MK_LEVEL}, 1));
    ASSERT_NE(Open("A.dl;"), nullptr);
    m_panel->PdfCheck()->setChecked(true);
    // A directory that already has the name of the CSV makes opening that file for writing fail,
    // while the PDF beside it can still be written.
    fs::create_directory(PathOf("out.csv"));
    Generate(PathOf("out"));
    EXPECT_TRUE(fs::is_regular_file(PathOf("out.pdf")));
    // The box names just the file that failed, with its full path.
    EXPECT_EQ(LastBox(), "T339\n" + PathOf("out.csv"));
    EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");
    // The last result is that of the final writer alone, so it reads 0 although the CSV failed. Do
    // not use it to judge the whole run.
    EXPECT_EQ(m_panel->LastResult(), 0); // the PDF, written last

    m_panel->CsvCheck()->setChecked(false);
    m_panel->PdfCheck()->setChecked(false);
    // With no format checked the panel answers at once with a box, so no save choice is queued for
    // this call.
    m_panel->OnGenerateReport();
    EXPECT_EQ(LastBox(), "T338");
    m_panel->CsvCheck()->setChecked(true);
    // An empty choice stands for a cancelled save dialog.
    m_prompts.QueueChoice({});
    const size_t boxes = m_prompts.Boxes().size();
    m_panel->OnGenerateReport();
    EXPECT_FALSE(m_panel->IsBusy());
    EXPECT_EQ(m_prompts.Boxes().size(), boxes); // a cancelled choice writes nothing, says nothing
}

TEST_F(BrantixRepDlgTest, AFileWithoutTestPointsBuildsNoTable) {
    Write("A.dl", UniformDataloggerFile(3, {MK_LEVEL}, 0));
    ASSERT_NE(Open("A.dl;"), nullptr);
    // Without test points there is no table, no selector and no title, so these accessors give
    // null or an empty list. Code that uses them must allow for that.
    EXPECT_EQ(m_panel->MeasurementList(), nullptr);
    EXPECT_TRUE(m_panel->KindSelectors().empty());
    EXPECT_EQ(m_panel->TitleLabel(), nullptr);
    // The CSV, checked by default, is still written for such a file and counts as a success.
    Generate(PathOf("empty"));
    EXPECT_EQ(LastBox(), "T337");
    // A PDF without a page is not a PDF: it is refused with its reason, and not written.
    m_panel->PdfCheck()->setChecked(true);
    Generate(PathOf("empty"));
    // The CSV is written in this run too, so the box lists the PDF alone, followed by the reason
    // on its own line.
    EXPECT_EQ(LastBox(), "T339\n" + PathOf("empty.pdf") + "\nT667");
    EXPECT_FALSE(fs::exists(PathOf("empty.pdf")));
}

TEST_F(BrantixRepDlgTest, TheFileListGivesTheBlocks) {
    Write("A.dl", UniformDataloggerFile(1, {MK_LEVEL}, 1));
    Write("B.dl", UniformDataloggerFile(1, {MK_LEVEL}, 1));
    ASSERT_NE(Open("A.dl;B.dl"), nullptr); // the name after the last ";" is not taken
    EXPECT_EQ(m_panel->BlockCombo()->count(), 1);
    delete m_panel.data();

    // An empty list names no block: no panel comes back, and the box says why.
    EXPECT_EQ(Open(""), nullptr);
    EXPECT_EQ(LastBox(), "T91");
    std::ofstream(PathOf("bad.dl"), std::ios::binary) << "not a datalogger file";
    // The first block is the one read on opening. A good file later in the list does not make up
    // for a broken first one.
    EXPECT_EQ(Open("bad.dl;A.dl;"), nullptr);
    EXPECT_EQ(LastBox(), "bad.dl:T320");
}

// A listed file whose reads fail (a link to memory the process may not read, as a failing disk
// would give): the panel is not shown, or closes, and the box names the file and the reason.
TEST_F(BrantixRepDlgTest, AFileThatCannotBeReadIsNamedWithTheReason) {
    Write("B.dl", UniformDataloggerFile(1, {MK_LEVEL}, 1));
    fs::create_symlink("/proc/self/mem", PathOf("A.dl"));
    // The expected reason is built from the system's own message for EIO, so the test does not
    // depend on its wording.
    const std::string box = "A.dl: " + std::generic_category().message(EIO);
    EXPECT_EQ(Open("A.dl;B.dl;"), nullptr);
    EXPECT_EQ(LastBox(), box);

    // With the good file first the panel opens normally. The unreadable one is met only when its
    // block is selected, and then the open panel closes.
    ASSERT_NE(Open("B.dl;A.dl;"), nullptr);
    m_panel->BlockCombo()->setCurrentIndex(1);
    m_panel->OnBlockSelChange(1);
    WaitForJob();
    EXPECT_TRUE(m_panel.isNull());
    EXPECT_EQ(LastBox(), box);
    // One box for each of the two failures: the closing panel must not report its error twice.
    EXPECT_EQ(m_prompts.Boxes().size(), 2u);
}

TEST_F(BrantixRepDlgTest, ADeletedBlockKeepsTheShownOneAndABrokenOneClosesThePanel) {
    Write("A.dl", UniformDataloggerFile(2, {MK_LEVEL}, 2));
    Write("B.dl", UniformDataloggerFile(1, {MK_LEVEL}, 1));
    Write("C.dl", UniformDataloggerFile(4, {MK_LEVEL}, 3));
    ASSERT_NE(Open("A.dl;B.dl;C.dl;"), nullptr);
    // The file vanishes after the list was built, so its block can still be selected.
    fs::remove(PathOf("B.dl"));
    m_panel->BlockCombo()->setCurrentIndex(1);
    m_panel->OnBlockSelChange(1);
    WaitForJob();
    EXPECT_EQ(LastBox(), "B.dl: T91");
    // The selector goes back to the block that is still shown. Its table keeps three columns, the
    // names and the two channels of A.dl.
    EXPECT_EQ(m_panel->BlockCombo()->currentIndex(), 0);
    EXPECT_EQ(m_panel->MeasurementList()->model()->columnCount(), 3);

    // The handler goes by the index it is given, and the selector was not moved here: index 2
    // loads C.dl, whose four channels make five columns.
    m_panel->OnBlockSelChange(2);
    WaitForJob();
    EXPECT_EQ(m_panel->m_strCurrentBlock, "C.dl");
    EXPECT_EQ(m_panel->MeasurementList()->model()->columnCount(), 5);
    EXPECT_EQ(m_panel->KindSelectors().size(), 4u);

    // A.dl still exists but is cut to a single byte. Unlike a deleted block, which leaves the
    // shown one in place, a file that cannot be parsed closes the panel.
    std::ofstream(PathOf("A.dl"), std::ios::binary | std::ios::trunc) << "\xDA";
    m_panel->OnBlockSelChange(0);
    WaitForJob();
    EXPECT_TRUE(m_panel.isNull());
}

TEST_F(BrantixRepDlgTest, TheHeaderShowsTheSerialAndAWholeDate) {
    struct Case {
        uint8_t idLength, hour, minute;
        std::string serial, date;
    };
    // The number that opens each case is the id length written to the file. Zero hours and minutes
    // are real values and show as 00:00. At length 21 the serial is still whole but the date is
    // not, so the date stays empty instead of showing a part; at length 0 both are empty.
    const Case cases[] = {
        {23, 9, 5, "S/N : SN0123456789ABCD", "Date : 17 December 2026 09:05"},
        {23, 0, 0, "S/N : SN0123456789ABCD", "Date : 17 December 2026 00:00"},
        {23, 11, 0, "S/N : SN0123456789ABCD", "Date : 17 December 2026 11:00"},
        {21, 9, 5, "S/N : SN0123456789ABCD", ""}, // no month, no minute
        {0, 9, 5, "", ""},
    };
    for (const Case& c : cases) {
        DlFile file = UniformDataloggerFile(1, {MK_LEVEL}, 1, c.idLength);
        // The order is serial, day, month, hour, minute, year.
        file.id = {"SN0123456789ABCD", 17, 12, c.hour, c.minute, 2026};
        Write("A.dl", file);
        ASSERT_NE(Open("A.dl;"), nullptr);
        EXPECT_EQ(m_panel->SerialLabel()->text().toStdString(), c.serial) << int(c.idLength);
        EXPECT_EQ(m_panel->DateLabel()->text().toStdString(), c.date) << int(c.idLength);
        // The next round writes A.dl anew and opens a fresh panel, so the one that read the old
        // content has to go first.
        delete m_panel.data();
    }
}

TEST_F(BrantixRepDlgTest, BlocksAreReadByAJobWhileTheBarShows) {
    Write("A.dl", UniformDataloggerFile(2, {MK_LEVEL}, 2));
    Write("B.dl", UniformDataloggerFile(3, {MK_LEVEL}, 4));
    // Open() would wait for the job and so miss the state under test; the request is therefore
    // made directly.
    const ReportShown shown = OpenGenericReport(
        ReportRequest{&m_page, GenericReport, Folder(), "A.dl;B.dl;", {}, QRect(400, 4, 366, 384)});
    m_panel = qobject_cast<CBrantixRepDlg*>(shown.child);
    ASSERT_NE(m_panel, nullptr);
    auto* bar = m_panel->findChild<QProgressBar*>("ReportProgress");
    ASSERT_NE(bar, nullptr);
    // The panel is there at once; its table comes when the file has been read.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(m_panel->MeasurementList(), nullptr);
    WaitForJob();
    EXPECT_FALSE(bar->isVisible());
    ASSERT_NE(m_panel->MeasurementList(), nullptr);

    m_panel->BlockCombo()->setCurrentIndex(1);
    m_panel->OnBlockSelChange(1);
    // The shown block stays, its controls waiting, until the next one is read.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(m_panel->BlockCombo()->isEnabled());
    // Still the two channels of A.dl plus the name column. After the wait B.dl gives four columns,
    // and its fourth row is TP4.
    EXPECT_EQ(m_panel->MeasurementList()->model()->columnCount(), 3);
    WaitForJob();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(m_panel->BlockCombo()->isEnabled());
    EXPECT_EQ(m_panel->MeasurementList()->model()->columnCount(), 4);
    EXPECT_EQ(Cell(3, 0), "TP4");
}

TEST_F(BrantixRepDlgTest, GeneratedFilesAreThoseOfTheWritersByteForByte) {
    // A fixed clock gives the panel's files and the comparison files the same date, since a minute
    // passing between them would otherwise break the byte comparison.
    const ReportClock previous = SetReportClock([] { return ReportDate{17, 12, 2026, 9, 5}; });
    Write("A.dl", ThreeChannelFile());
    ASSERT_NE(Open("A.dl;"), nullptr);
    m_panel->PdfCheck()->setChecked(true);
    m_panel->XmlCheck()->setChecked(true);
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "All" : "Shown");
        (all ? m_panel->AllRadio() : m_panel->ShownRadio())->setChecked(true);
        // Both passes write the same names, so the second replaces the files of the first.
        Generate(PathOf("job"));
        EXPECT_EQ(LastBox(), "T337");
        CBrantixReports writers;
        ASSERT_TRUE(writers.Load(Folder(), "A.dl"));
        // The certificate texts and the shown slots are state of the panel's report, not of the
        // datalogger file. A fresh writer needs both copied before it can give equal output.
        writers.m_strCertificate = m_panel->Report().m_strCertificate;
        writers.m_nShownKind = m_panel->Report().m_nShownKind;
        if (all) {
            writers.ExportListSeparated("A.dl", PathOf("own.csv"));
            writers.WriteAllMeasurementPdf("A.dl", PathOf("own.pdf"));
        } else {
            writers.ExportCommaSeparated("A.dl", PathOf("own.csv"));
            writers.WriteShownMeasurementPdf("A.dl", PathOf("own.pdf"));
        }
        writers.WriteXmlReport("A.dl", PathOf("own.xml"));
        for (const char* extension : {".csv", ".pdf", ".xml"}) {
            const std::string written = ReadText(PathOf(std::string("job") + extension));
            // Two empty texts would compare equal, so the content is checked to be there first.
            EXPECT_FALSE(written.empty()) << extension;
            EXPECT_EQ(written, ReadText(PathOf(std::string("own") + extension))) << extension;
        }
    }
    SetReportClock(previous);
}

// A PDF of 2,048 pages: long enough to be cancelled while it is made.
TEST_F(BrantixRepDlgTest, CancelLeavesNoPartOfTheReportAndKeepsTheEarlierFile) {
    // Twenty kinds per channel, numbered 0 to 13 and then 0 to 5 again, for 255 channels and 64
    // test points.
    std::vector<uint8_t> kinds;
    for (uint8_t kind = 0; kind < 20; ++kind)
        kinds.push_back(kind % 14);
    Write("big.dl", UniformDataloggerFile(255, kinds, 64));
    ASSERT_NE(Open("big.dl;"), nullptr);
    m_panel->CsvCheck()->setChecked(false);
    m_panel->PdfCheck()->setChecked(true);
    auto* bar = m_panel->findChild<QProgressBar*>("ReportProgress");
    auto* text = m_panel->findChild<QLabel*>("ReportProgressText");
    auto* cancel = m_panel->findChild<QPushButton*>("CancelReport");
    ASSERT_TRUE(bar && text && cancel);
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "a new file");
        fs::remove(PathOf("out.pdf"));
        if (earlier)
            std::ofstream(PathOf("out.pdf"), std::ios::binary) << "earlier report";
        const size_t boxes = m_prompts.Boxes().size();
        // Generate() would wait until the report is finished. Here the steps are done one by one
        // so that Cancel can be pressed in the middle.
        m_prompts.QueueChoice({PathOf("out")});
        DialogScript script;
        script.Then<CReportInfoDlg>([](CReportInfoDlg* dialog) { dialog->accept(); });
        m_panel->OnGenerateReport();
        // Pages are counted beside the bar while the generate button waits.
        ASSERT_TRUE(WaitUntil([&] { return text->text().contains("out.pdf ("); }, kEventBoundMs));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(m_panel->findChild<QPushButton*>("GenerateReport")->isEnabled());
        cancel->click();
        WaitForJob();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(m_panel->findChild<QPushButton*>("GenerateReport")->isEnabled());
        // The user asked for the cancel, so no result box follows.
        EXPECT_EQ(m_prompts.Boxes().size(), boxes);
        // The list must match exactly, so a temporary or half-written file left in the folder
        // fails the test.
        const std::vector<std::string> left = earlier
                                                  ? std::vector<std::string>{"big.dl", "out.pdf"}
                                                  : std::vector<std::string>{"big.dl"};
        EXPECT_EQ(RegularFileNames(Folder()), left);
        if (earlier) {
            EXPECT_EQ(ReadText(PathOf("out.pdf")), "earlier report");
        }
    }
}

// A screen reader that walks the table leaves an accessibility interface per cell it visited.
// Replacing the table, or closing the panel, must then cost what it costs unwalked.
TEST_F(BrantixRepDlgTest, AWalkedTableIsReplacedAndClosedAsCheaplyAsAnUnwalkedOne) {
    Write("A.dl", UniformDataloggerFile(60, {MK_LEVEL}, 60));
    Write("B.dl", UniformDataloggerFile(60, {MK_LEVEL}, 60));
    // Accessibility is turned on for the whole test, and the destructor turns it off again even
    // when an ASSERT leaves early.
    const struct AccessibilityOn {
        AccessibilityOn() { QAccessible::setActive(true); }
        ~AccessibilityOn() { QAccessible::setActive(false); }
    } accessibility;
    const auto walk = [this] {
        QAccessibleInterface* table =
            QAccessible::queryAccessibleInterface(m_panel->MeasurementList());
        int cells = 0;
        // Asking for a child makes its interface, which is the leftover this test is about. The
        // table has 60 rows of 61 columns, 3660 cells, so a count above 3600 shows that the walk
        // really covered it.
        for (int i = 0; i < table->childCount(); ++i)
            cells += table->child(i) != nullptr;
        return cells;
    };
    // Two ways for a table to go: another block replaces it, or the panel is deleted.
    const std::function<void()> roads[] = {[this] {
                                               m_panel->OnBlockSelChange(1);
                                               WaitForJob();
                                           },
                                           [this] { delete m_panel.data(); }};
    for (const auto& road : roads) {
        // Indexed by the walked flag: 0 holds the time without a walk, 1 the time after one.
        double seconds[2] = {};
        for (const bool walked : {false, true}) {
            ASSERT_NE(Open("A.dl;B.dl;"), nullptr);
            if (walked) {
                ASSERT_GT(walk(), 3600);
            }
            // CPU time of this thread is measured, not elapsed time, so waiting for the read job
            // and load from other processes hardly count.
            const double start = CpuSeconds(RUSAGE_THREAD);
            road();
            seconds[walked] = CpuSeconds(RUSAGE_THREAD) - start;
            // Does nothing after the second way, where the panel is already gone.
            delete m_panel.data();
        }
        // The fixed 0.1 s keeps tiny times from failing by noise: 0.02 s unwalked allows up to
        // 0.16 s walked. A cost that grows steeply with the visited cells goes well past that.
        EXPECT_LT(seconds[true], 3 * seconds[false] + 0.1)
            << "unwalked " << seconds[false] << " s, walked " << seconds[true] << " s";
    }
}

} // namespace
