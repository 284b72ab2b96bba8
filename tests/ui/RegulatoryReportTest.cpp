// The regulatory report frame offscreen: output and IF-test boxes by kind, the branch page's
// type rule, Block on the column selectors, file changes, and Generate with scripted save
// choices and observations.
#include "reports/PdfTestTools.h"
#include "reports/RegulatorySamples.h"
#include "reports/ReportClock.h"
#include "reports/ReportSamples.h"
#include "support/EventBound.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "ui/BoxPicks.h"
#include "ui/DialogScript.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/reports/BranchType.h"
#include "ui/reports/ObservationDlg.h"
#include "ui/reports/RegulatoryReportOpener.h"
#include "ui/reports/ReportHolder.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/reports/Tdt2006Dlg.h"
#include "ui/widgets/BoxModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Tests write sample files into the fixture's folder, call Open, act on the page, and then check
// the boxes recorded in m_prompts and the files left on disk.
class RegulatoryReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Texts are numbered, so an expected string such as "T328" identifies the text that was
        // shown. The highest number expected below is T678, which the table of 700 has to cover.
        g_pEquipmentInfo->SetTexts(NumberedTexts(700));
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"Logo", ""}}));
        CopyShippedConfig();
    }
    void TearDown() override {
        // The frame is destroyed before the check, so a modal widget found there is one that
        // outlived it.
        m_frame.reset();
        ExpectNoModalWidgetLeft();
    }

    std::string Folder() const { return m_folders.Root().string(); }
    std::string PathOf(const std::string& name) const { return (m_folders.Root() / name).string(); }
    void Write(const std::string& name, const DlFile& file) const {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete on disk before a test opens or exports it.
        std::ofstream(PathOf(name), std::ios::binary) << DataloggerFileBytes(file);
    }
    // The frame as the opener builds it, without its modal run.
    CTdt2006Dlg* Open(int kind, const std::string& fileList) {
        // Kind, folder and file list are set before TakeSelectedFiles and the first read. A second
        // Open in the same test replaces m_frame and destroys the earlier frame, so use only the
        // page pointer from the latest call.
        auto* page = new CTdt2006Dlg;
        page->m_nReportType = kind;
        page->m_strFolder = Folder();
        page->m_strFileList = fileList;
        EXPECT_TRUE(page->TakeSelectedFiles());
        // FirstFileReader returns a callable that is run here at once, so the page has its first
        // file before the holder is built around it. The opener's test at the end covers the same
        // read done in a job.
        EXPECT_TRUE(page->FirstFileReader()());
        m_frame = std::make_unique<ReportHolder>(page, kind);
        m_frame->show();
        return page;
    }
    void WaitForJob(const CTdt2006Dlg* page) {
        // The wait is bounded by kEventBoundMs and uses EXPECT, so a job that hangs is reported as
        // a failure and the test then goes on.
        EXPECT_TRUE(WaitUntil([page] { return !page->IsBusy(); }, kEventBoundMs));
    }
    // Picks by displayed text, for the zero-based test point t; AmplifierInput, for example, is
    // looked up as "T548". The branch goes first because choosing an amplifier type disables the
    // branch list of that row.
    void Choose(int t, const QString& branch, TextId type) {
        BoxModel& lists = *m_frame->BranchPage()->Lists();
        EXPECT_TRUE(Pick(lists, t, BranchType::kBranchColumn, branch));
        EXPECT_TRUE(
            Pick(lists, t, BranchType::kTypeColumn, QString::fromStdString(LanguageText(type))));
    }
    // Test points 0 and 1 the amplifier's input and output, 2 and 3 the best and worst of branch 1.
    void ChooseAmplifierAndOneBranch() {
        Choose(0, "", TextId::AmplifierInput);
        Choose(1, "", TextId::AmplifierOutput);
        Choose(2, "1", TextId::BestPoint);
        Choose(3, "1", TextId::WorstPoint);
    }
    // Gives an empty string when no box was shown, so a comparison fails with a message instead of
    // calling back() on an empty list.
    std::string LastBox() const {
        return m_prompts.Boxes().empty() ? std::string() : m_prompts.Boxes().back().text;
    }

    // Members are destroyed in reverse order, so this guard goes last, after the frame, the
    // prompts and the folder. Keep it first when adding members.
    const ProcessStateGuard m_processState;
    TestFolders m_folders{"regulatory"};
    ScriptedPrompts m_prompts;
    std::unique_ptr<ReportHolder> m_frame;
};

TEST_F(RegulatoryReportTest, OutputAndIfTestBoxesFollowTheKindAndThePlan) {
    // The first two arguments add up to the channels and the third is the number of test points:
    // (1, 2, 4) gives the three columns and four rows checked below. The fourth argument makes the
    // satellite file, whose plan label is T53 instead of T52.
    Write("ter.dl", RegulatoryFile(1, 2, 4));
    Write("sat.dl", RegulatoryFile(1, 2, 4, 5));
    for (int kind = 0; kind < 4; ++kind) {
        for (const char* file : {"ter.dl;", "sat.dl;"}) {
            CTdt2006Dlg* page = Open(kind, file);
            const bool satellite = file[0] == 's';
            // isVisibleTo asks whether the box would show if the page did, so the result depends
            // on the box's own state. Only sat.dl with kind 1 or 2 expects it, two of the eight
            // combinations.
            EXPECT_EQ(page->IfTestBox()->isVisibleTo(page), satellite && (kind == 1 || kind == 2))
                << kind << file;
            EXPECT_EQ(page->PdfBox()->isVisibleTo(page), kind < 2);
            EXPECT_EQ(page->XmlBox()->isChecked(), kind >= 2);
            EXPECT_EQ(page->PlanLabel()->text(), satellite ? "T53" : "T52");
            EXPECT_EQ(m_frame->windowTitle().startsWith("FENITEL"), kind >= 2);
        }
    }
    CTdt2006Dlg* page = Open(0, "ter.dl;");
    EXPECT_EQ(page->Grid()->model()->rowCount(), 4);
    EXPECT_EQ(page->Grid()->model()->columnCount(), 3);
    EXPECT_EQ(CellText(page->Grid(), 1, 0), QString::fromUtf8("61.0 dB\u00B5V"));
    EXPECT_EQ(m_frame->BranchPage()->PointCount(), 4);
    // Enter and Escape leave the frame open.
    QTest::keyClick(m_frame.get(), Qt::Key_Escape);
    QTest::keyClick(m_frame.get(), Qt::Key_Return);
    EXPECT_TRUE(m_frame->isVisible());
}

// The frame holds as many widgets for the largest file as for a small one, and a change of file
// adds none: the grid, the boxes over its columns and the branch lists are views of models.
TEST_F(RegulatoryReportTest, TheFrameHoldsAsManyWidgetsForTheLargestFileAsForASmallOne) {
    Write("small.dl", RegulatoryFile(1, 1, 2));
    // 128 + 127 channels make 255 columns, with 255 test points as rows. A widget for each cell,
    // column head or row would show up plainly in the count.
    Write("largest.dl", RegulatoryFile(128, 127, 255));
    // The small file is listed twice, so index 1 tests growing to the largest file and index 2
    // tests shrinking back.
    CTdt2006Dlg* page = Open(0, "small.dl;largest.dl;small.dl;");
    const qsizetype small = m_frame->findChildren<QWidget*>().size();
    for (const int file : {1, 2}) {
        // The combo box is set before its handler runs, which is the state a user's pick leaves.
        // The handler's work ends in a job, so the counts are read only after the wait.
        page->FileCombo()->setCurrentIndex(file);
        page->OnCbnSelchangeFile(file);
        WaitForJob(page);
        // Proves that the new file was really loaded. Without it, a page that ignored the change
        // would keep its widget count and pass.
        ASSERT_EQ(m_frame->BranchPage()->PointCount(), file == 1 ? 255 : 2);
        EXPECT_EQ(m_frame->findChildren<QWidget*>().size(), small) << file;
    }
}

TEST_F(RegulatoryReportTest, ASecondAmplifierInputLosesItsTypeWhicheverRowChanged) {
    Write("ter.dl", RegulatoryFile(1, 1, 8));
    Open(0, "ter.dl;");
    const BoxModel& lists = *m_frame->BranchPage()->Lists();
    const int branch = BranchType::kBranchColumn;
    const int type = BranchType::kTypeColumn;
    // Row 7 takes the type first and row 3, above it, second. The latest choice stays: row 7 falls
    // back to no entry and gets its branch list back, although it comes later in the list. A
    // search for duplicates therefore has to look both above and below the changed row.
    Choose(7, "", TextId::AmplifierInput);
    EXPECT_FALSE(lists.IsEnabled(7, branch));
    Choose(3, "", TextId::AmplifierInput);
    EXPECT_EQ(LastBox(), "T328");
    EXPECT_EQ(lists.Chosen(7, type), BoxModel::kNoEntry);
    EXPECT_TRUE(lists.IsEnabled(7, branch));
    EXPECT_EQ(lists.Text(3, type), "T548");
    EXPECT_FALSE(lists.IsEnabled(3, branch));
}

TEST_F(RegulatoryReportTest, BlockSwitchesEveryChannelThatHasTheKind) {
    // Column 0 is the analogue channel and columns 1 and 2 are digital, so one pick can show both
    // a channel that follows and one that cannot.
    Write("ter.dl", RegulatoryFile(1, 2, 2));
    CTdt2006Dlg* page = Open(0, "ter.dl;");
    ASSERT_TRUE(m_frame->BlockBox()->isChecked());
    BoxModel& heads = *page->ColumnHeads();
    const int row = CTdt2006Dlg::kMeasurementRow;
    ASSERT_TRUE(Pick(heads, row, 1, "VBER"));
    EXPECT_EQ(heads.Text(row, 2), "VBER");
    EXPECT_EQ(heads.Text(row, 0), "T547"); // the analogue channel has no VBER
    // VBER values are written with a negative exponent, so "E-" in a cell tells that the grid, and
    // not only the column head, changed kind.
    EXPECT_TRUE(CellText(page->Grid(), 0, 2).contains("E-"));

    m_frame->BlockBox()->setChecked(false);
    // With Block off, entry 0 goes to column 1 alone: column 2 keeps VBER, while the cells of
    // column 1 lose their exponent.
    ASSERT_TRUE(PickEntry(heads, row, 1, 0));
    EXPECT_EQ(heads.Text(row, 2), "VBER");
    EXPECT_FALSE(CellText(page->Grid(), 0, 1).contains("E-"));
}

TEST_F(RegulatoryReportTest, CsvAloneSkipsTheBranchCheck) {
    Write("ter.dl", RegulatoryFile(1, 1, 4));
    CTdt2006Dlg* page = Open(0, "ter.dl;");
    Choose(0, "1", TextId::BestPoint); // incomplete on purpose
    page->PdfBox()->setChecked(false);
    // The chosen name keeps its .txt and gets the output's extension added, giving only.txt.csv.
    // Compare "road.PDF" in the TDT test, where the extension is replaced.
    m_prompts.QueueChoice({PathOf("only.txt")});
    page->OnBnClickedGenerateReport();
    WaitForJob(page);
    EXPECT_TRUE(std::filesystem::exists(PathOf("only.txt.csv")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("only.txt.pdf")));
    // No success: the box names the output that was not checked.
    EXPECT_EQ(LastBox(), "T317\nT678T246");
    EXPECT_EQ(m_prompts.Boxes().back().caption, "T101");
    // One box in all means that the incomplete branch choice raised no refusal of its own.
    EXPECT_EQ(m_prompts.Boxes().size(), 1u);

    // Now no output is checked. Generate answers with T326 before it returns, so no file name is
    // queued and no job is waited for.
    page->CsvBox()->setChecked(false);
    page->OnBnClickedGenerateReport();
    EXPECT_EQ(LastBox(), "T326");
}

// Choices that break a rule end Generate with their box: no name is asked and no file written,
// the CSV included, whichever rule and report kind.
TEST_F(RegulatoryReportTest, ARefusedReportEndsGenerateWithNothingAskedOrWritten) {
    Write("ter.dl", RegulatoryFile(1, 1, 4));
    // Kinds 0 and 2 get only the amplifier's two points and are refused with T319; kind 1 gets
    // only the best and worst of branch 1 and is refused with T322.
    const struct {
        int kind;
        bool bestAndWorst;
        const char* box;
    } cases[] = {{0, false, "T319"}, {2, false, "T319"}, {1, true, "T322"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CTdt2006Dlg* page = Open(c.kind, "ter.dl;");
        ASSERT_TRUE(page->CsvBox()->isChecked());
        if (c.bestAndWorst) {
            Choose(2, "1", TextId::BestPoint);
            Choose(3, "1", TextId::WorstPoint);
        } else {
            Choose(0, "", TextId::AmplifierInput);
            Choose(1, "", TextId::AmplifierOutput);
        }
        // The prompts live through all the rounds, so each round counts its own box from the
        // number already shown.
        const size_t boxes = m_prompts.Boxes().size();
        // A name is queued although none should be asked for. If Generate did ask, it would have
        // an answer to write to, and both the recorded choices and the folder listing below would
        // show it.
        m_prompts.QueueChoice({PathOf("refused")});
        page->OnBnClickedGenerateReport();
        WaitForJob(page);
        ASSERT_EQ(m_prompts.Boxes().size(), boxes + 1);
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");
        EXPECT_TRUE(m_prompts.Choices().empty());
        EXPECT_EQ(RegularFileNames(Folder()), std::vector<std::string>{"ter.dl"});
    }
}

// The page writes its CSV through the one export of the reports: the same bytes as the generic
// export of the file, in both modes (a channel without a listed kind writes an empty row).
TEST_F(RegulatoryReportTest, TheCsvIsTheSharedExport) {
    // The page and the direct export run at different moments; a fixed clock keeps the time from
    // making their bytes differ.
    const FixedReportClock clock({14, 5, 2026, 11, 5});
    DlFile file = RegulatoryFile(1, 2, 3);
    file.channels[2].kinds = {50}; // a kind the selector does not list
    // The 3 + 2 + 1 triples are one for each kind of the three channels, the last term matching
    // the single kind just set. Every test point is resized the same way to keep the file
    // consistent.
    file.testPoints[0].triples.resize(3 + 2 + 1);
    file.testPoints[1].triples.resize(3 + 2 + 1);
    file.testPoints[2].triples.resize(3 + 2 + 1);
    Write("ter.dl", file);
    CGenericReports expected;
    ASSERT_TRUE(expected.ParseDataloggerFile(Folder(), "ter.dl"));
    // The list-separated export is the reference for the page's first mode, all kinds, and the
    // comma-separated one below for the shown kinds.
    ASSERT_EQ(expected.ExportListSeparated("ter.dl", PathOf("expected-all.csv")), 0);
    // One entry per channel: kind 1 for the first, matching the pick made on the page further
    // down, kind 0 for the second, and none for the channel whose kind is not listed.
    expected.m_nShownKind = {1, 0, kNoShownKind};
    ASSERT_EQ(expected.ExportCommaSeparated("ter.dl", PathOf("expected-shown.csv")), 0);

    CTdt2006Dlg* page = Open(0, "ter.dl;");
    page->CsvBox()->setChecked(true);
    page->PdfBox()->setChecked(false);
    page->XmlBox()->setChecked(false);
    m_prompts.QueueChoice({PathOf("all")});
    page->OnBnClickedGenerateReport();
    WaitForJob(page);
    // Block has to be off before the pick, or choosing entry 1 in column 0 could switch column 1
    // as well, and the page would no longer match the {1, 0, none} set on the reference.
    m_frame->BlockBox()->setChecked(false);
    ASSERT_TRUE(PickEntry(*page->ColumnHeads(), CTdt2006Dlg::kMeasurementRow, 0, 1));
    page->ShownRadio()->setChecked(true);
    m_prompts.QueueChoice({PathOf("shown")});
    page->OnBnClickedGenerateReport();
    WaitForJob(page);
    // Reads in binary so that line ends count too. A missing file reads as an empty string and so
    // differs from a reference that has content.
    const auto bytes = [this](const std::string& name) {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes("all.csv"), bytes("expected-all.csv"));
    EXPECT_EQ(bytes("shown.csv"), bytes("expected-shown.csv"));
}

TEST_F(RegulatoryReportTest, TheTdtRoadWritesCsvAndPdfWithObservations) {
    Write("ter.dl", RegulatoryFile(2, 3, 4));
    CTdt2006Dlg* page = Open(0, "ter.dl;");
    ChooseAmplifierAndOneBranch();
    page->ColumnHeads()->setData(page->ColumnHeads()->index(CTdt2006Dlg::kBroadcastRow, 2),
                                 QString::fromUtf8("La 2 Espa\u00F1a"));
    page->ShownRadio()->setChecked(true);
    // The upper-case extension is taken off the name: the outputs are expected as road.csv and
    // road.pdf.
    m_prompts.QueueChoice({PathOf("road.PDF")});
    DialogScript script;
    int asked = 0;
    // One scripted step for each observation dialog, in order; the empty answer stands for the
    // button that declines. The script has to be in place before Generate, because the dialogs
    // open while the job runs.
    for (const char* answer : {"nota uno", "", "nota tres"}) {
        // The answer is captured by value because the step runs after the loop has ended; asked is
        // captured by reference so that the steps share one count.
        script.Then<CObservationDlg>([&asked, answer](CObservationDlg* dialog) {
            ++asked;
            if (*answer == '\0') {
                dialog->findChild<QPushButton*>("noObservations")->click();
                return;
            }
            QTest::keyClicks(dialog->Edit(), answer);
            QTest::keyClick(dialog, Qt::Key_Escape); // inert
            dialog->findChild<QPushButton*>("done")->click();
        });
    }
    page->OnBnClickedGenerateReport();
    WaitForJob(page);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(LastBox(), "T329");
    ASSERT_TRUE(std::filesystem::exists(PathOf("road.csv")));
    ASSERT_TRUE(std::filesystem::exists(PathOf("road.pdf")));
    // The "-" sends the text to standard output, and 2>&1 adds error messages to it, so the string
    // also holds what the tool complained about.
    const std::string text = RunCommand("pdftotext '" + PathOf("road.pdf") + "' - 2>&1");
    EXPECT_NE(text.find("La 2 Espa\u00F1a"), std::string::npos);
    EXPECT_NE(text.find("nota uno"), std::string::npos);
    EXPECT_EQ(text.find("nota dos"), std::string::npos);
    EXPECT_NE(text.find("nota tres"), std::string::npos);
    EXPECT_NE(text.find("Tabla 3.4B-a"), std::string::npos);
}

TEST_F(RegulatoryReportTest, AFailedCsvHasItsOwnBoxBeforeTheReportsBox) {
    Write("ter.dl", RegulatoryFile(1, 1, 4));
    CTdt2006Dlg* page = Open(2, "ter.dl;");
    ChooseAmplifierAndOneBranch();
    // A folder that already has the CSV's name makes opening that file for writing fail, while
    // taken.xml beside it stays free.
    std::filesystem::create_directories(PathOf("taken.csv"));
    m_prompts.QueueChoice({PathOf("taken")});
    page->OnBnClickedGenerateReport();
    WaitForJob(page);
    const std::vector<ShownBox> boxes = m_prompts.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find(" : " + PathOf("taken.csv")), std::string::npos);
    EXPECT_EQ(boxes[0].caption, "T99");
    // The CSV's failure does not stop the report: its box comes first, then the report's own
    // result, and the XML is on disk.
    EXPECT_EQ(boxes[1].text, "T334");
    EXPECT_TRUE(std::filesystem::exists(PathOf("taken.xml")));
}

TEST_F(RegulatoryReportTest, AFileThatIsGoneKeepsThePreviousOne) {
    // The files have 2, 4 and 3 channels, so the grid's column count tells which one is loaded.
    Write("a.dl", RegulatoryFile(1, 1, 2));
    Write("b.dl", RegulatoryFile(2, 2, 3));
    Write("c.dl", RegulatoryFile(0, 3, 5));
    CTdt2006Dlg* page = Open(0, "a.dl;b.dl;c.dl;");
    // Removed only after Open, so the list still offers b.dl and the failure comes when it is
    // chosen. The page then has to put the combo box back to a.dl and keep its grid of two
    // columns.
    std::filesystem::remove(PathOf("b.dl"));
    page->FileCombo()->setCurrentIndex(1);
    page->OnCbnSelchangeFile(1);
    WaitForJob(page);
    EXPECT_EQ(LastBox(), "b.dl: T91");
    EXPECT_EQ(page->FileCombo()->currentIndex(), 0);
    EXPECT_EQ(page->Grid()->model()->columnCount(), 2);

    // A failed change must not leave the page stuck: the next file loads normally, with 0 + 3
    // columns and 5 points.
    page->FileCombo()->setCurrentIndex(2);
    page->OnCbnSelchangeFile(2);
    WaitForJob(page);
    EXPECT_EQ(page->Grid()->model()->columnCount(), 3);
    EXPECT_EQ(m_frame->BranchPage()->PointCount(), 5);
    EXPECT_EQ(page->m_strCurrentFile, "c.dl");
}

// The file's date reads hh:mm, and a file recorded at hour 0 or minute 0 shows its date.
TEST_F(RegulatoryReportTest, TheFileDateKeepsItsZeros) {
    const struct {
        uint8_t hour, minute;
        // Minute 5 must be padded to 05, and 0:00 must read as midnight, not as a missing time.
        QString date;
    } cases[] = {{11, 5, "Date : 14 May 2026 11:05"}, {0, 0, "Date : 14 May 2026 00:00"}};
    for (const auto& c : cases) {
        DlFile file = RegulatoryFile(1, 1, 4);
        file.idLength = 23;
        // The order is serial number, day, month, hour, minute, year, so 14, 5, 11, 5, 2026
        // becomes "14 May 2026 11:05".
        file.id = {"SN0123456789ABCD", 14, 5, c.hour, c.minute, 2026};
        Write("dated.dl", file);
        Open(0, "dated.dl;");
        QStringList labels;
        for (const QLabel* label : m_frame->findChildren<QLabel*>()) {
            labels << label->text();
        }
        EXPECT_TRUE(labels.contains(c.date)) << labels.join(" | ").toStdString();
        EXPECT_TRUE(labels.contains("S/N : SN0123456789ABCD"));
    }
}

// The datalogger page waits with a bar over its report frame while the first file is read; the
// frame opens only on a file that loads.
TEST_F(RegulatoryReportTest, TheOpenerReadsTheFirstFileInAJobBeforeTheFrameOpens) {
    Write("ter.dl", RegulatoryFile(1, 2, 4));
    QWidget page;
    page.resize(780, 400);
    page.show();
    const auto open = [&](const std::string& list) {
        return OpenRegulatoryReport(
            ReportRequest{&page, 0, Folder(), list, {}, QRect(400, 4, 366, 384)});
    };
    EXPECT_EQ(open("").child, nullptr);
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "readable" : "missing");
        bool opened = false;
        DialogScript script;
        // The opener runs the frame modally, so the script closes it from inside; otherwise the
        // call would not come back to the test.
        script.Then<ReportHolder>([&opened](ReportHolder* frame) {
            opened = true;
            frame->close();
        });
        // The bar deletes itself when the read ends. QPointer turns null at that moment, where a
        // plain pointer would dangle.
        const QPointer<QWidget> bar = open(readable ? "ter.dl;" : "missing.dl;").child;
        ASSERT_NE(qobject_cast<ReportJobBar*>(bar.data()), nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(opened);
        EXPECT_TRUE(WaitUntil(
            [&bar] {
                // Qt holds back deleteLater events until control returns to the right event loop
                // level, which may not happen inside this wait. Sending them by hand lets the bar
                // go away and the condition come true.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return bar.isNull();
            },
            kEventBoundMs));
        EXPECT_EQ(opened, readable);
    }
}

// The observations asked while the PDF is made hold the writer: the frame's close box meanwhile
// leaves it open, Cancel ends the writing and says what was not written.
TEST_F(RegulatoryReportTest, TheReportIsWrittenInAJobThatCancelLeavesWithoutAFile) {
    Write("ter.dl", RegulatoryFile(2, 3, 4));
    CTdt2006Dlg* page = Open(0, "ter.dl;");
    ChooseAmplifierAndOneBranch();
    page->CsvBox()->setChecked(false);
    // The first round writes over an existing road.pdf and the second starts without one, so both
    // keeping the old file and leaving no new one are covered.
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "a new file");
        std::filesystem::remove(PathOf("road.pdf"));
        if (earlier)
            std::ofstream(PathOf("road.pdf"), std::ios::binary) << "earlier report";
        const size_t boxes = m_prompts.Boxes().size();
        m_prompts.QueueChoice({PathOf("road")});
        bool barShown = false;
        bool frameStayed = false;
        DialogScript script;
        script.Then<CObservationDlg>([&](CObservationDlg* dialog) {
            barShown = page->JobBar()->Bar()->isVisible() &&
                       !page->findChild<QPushButton*>("generateButton")->isEnabled();
            m_frame->close(); // its close box
            frameStayed = m_frame->isVisible();
            // Cancel is clicked while the dialog is still open. The dialog is answered afterwards
            // because the writer is held until it gets its observation.
            page->JobBar()->CancelButton()->click();
            dialog->findChild<QPushButton*>("done")->click();
        });
        page->OnBnClickedGenerateReport();
        WaitForJob(page);
        EXPECT_TRUE(barShown);
        EXPECT_TRUE(frameStayed);
        EXPECT_FALSE(page->JobBar()->isVisible());
        EXPECT_TRUE(page->findChild<QPushButton*>("generateButton")->isEnabled());
        ASSERT_EQ(m_prompts.Boxes().size(), boxes + 1);
        EXPECT_EQ(LastBox(), "T675\n\nT677\n" + PathOf("road.pdf"));
        // The log grows over both rounds, so the same line is expected once after the first and
        // twice after the second.
        const std::vector<std::string> log = LogEntries();
        EXPECT_EQ(
            std::count(log.begin(), log.end(),
                       "Report writing stopped; written: none; not written: " + PathOf("road.pdf")),
            earlier ? 1 : 2);
        // The full listing also catches a partial or temporary file left by the stopped writer.
        const std::vector<std::string> left = earlier
                                                  ? std::vector<std::string>{"road.pdf", "ter.dl"}
                                                  : std::vector<std::string>{"ter.dl"};
        EXPECT_EQ(RegularFileNames(Folder()), left);
        if (earlier) {
            EXPECT_EQ(ReadText(PathOf("road.pdf")), "earlier report");
        }
    }
}

// Gives the direct run of the writer the same "nota" that the script types into the dialogs, so
// both runs have equal input.
class AnsweredObservations : public IObservationSource {
public:
    std::optional<std::string> AskObservation(const std::string&) override { return "nota"; }
};

TEST_F(RegulatoryReportTest, TheJobWritesTheWritersOwnBytes) {
    // The job and the direct run must carry the same date to be comparable byte for byte; the
    // earlier clock is put back at the end.
    const ReportClock previous = SetReportClock([] { return ReportDate{17, 12, 2026, 9, 5}; });
    Write("ter.dl", RegulatoryFile(2, 3, 4));
    for (const int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        CTdt2006Dlg* page = Open(kind, "ter.dl;");
        ChooseAmplifierAndOneBranch();
        m_prompts.QueueChoice({PathOf("job")});
        DialogScript script;
        for (int table = 0; table < 3; ++table)
            script.Then<CObservationDlg>([](CObservationDlg* dialog) {
                QTest::keyClicks(dialog->Edit(), "nota");
                dialog->findChild<QPushButton*>("done")->click();
            });
        page->OnBnClickedGenerateReport();
        WaitForJob(page);
        AnsweredObservations observations;
        page->Report().SetObservationSource(&observations);
        ASSERT_EQ(RunRegulatoryWriter(page->Report(), kind, PathOf("own")), 0);
        // The report holds a pointer to the local source, which has to be cleared before that
        // object goes out of scope.
        page->Report().SetObservationSource(nullptr);
        for (const char* extension : {".csv", kind == 0 ? ".pdf" : ".xml"}) {
            const std::string written = ReadText(PathOf(std::string("job") + extension));
            EXPECT_FALSE(written.empty()) << extension;
            // Only the PDF or XML is compared with the direct run. The CSV just has to have
            // content here; its bytes are checked in TheCsvIsTheSharedExport.
            if (std::string(extension) != ".csv") {
                EXPECT_EQ(written, ReadText(PathOf(std::string("own") + extension)));
            }
        }
    }
    SetReportClock(previous);
}

} // namespace
