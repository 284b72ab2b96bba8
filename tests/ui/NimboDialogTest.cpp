// The installation certificate window offscreen, on builder files: the file lists by plan kind,
// loading and changing files, services, Block, row drags, mirrored scrolling, cell colours,
// offsets, the certificate and both CSV exports.
#include "BoxPicks.h"
#include "DialogScript.h"
#include "UiWait.h"
#include "WindowHarness.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "link/JobExecution.h"
#include "reports/CertificateInfo.h"
#include "reports/NimboSamples.h"
#include "reports/ReportClock.h"
#include "support/DataloggerFileBuilder.h"
#include "support/EventBound.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "ui/reports/NimboSidePanel.h"
#include "ui/reports/ReportInfoDlg.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/reports/SatTypeNames.h"
#include "ui/reports/VM3FlatType.h"
#include "ui/reports/VM3NimboDlg.h"
#include "ui/reports/VM3NimboSatDlg.h"
#include "ui/reports/VM3NimboTerDlg.h"
#include "ui/widgets/BoxModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

#include <filesystem>
#include <fstream>

namespace {

// The fixture puts builder files into a temporary work folder, opens the real window on a list of
// their names and scripts the prompts it raises. The usual order in a test is Write, Open, act on
// the window, WaitForJob, and then compare labels, panes, report fields, recorded boxes or files
// on disk. Prompts a step will raise have to be queued before that step.
class NimboDialogTest : public ::testing::Test {
protected:
    // With numbered texts a program text shows as T and its number, so the tests expect boxes such
    // as T277 without depending on a language.
    void SetUp() override {
        g_pEquipmentInfo->SetTexts(NumberedTexts(700));
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"Logo", ""}}));
        std::filesystem::create_directories(
            std::filesystem::path(NimboCertificatePath()).parent_path());
        // The limits are in tenths like the readings: 450 stands for 45.0 and 800 for 80.0. The
        // colour tests rely on these numbers, so changing one here moves the border between in
        // range and out of range there.
        WriteText(NimboCertificatePath(), ConfigText("NimboReport", {{"TerDigitalPowerMin", "450"},
                                                                     {"TerDigitalPowerMax", "800"},
                                                                     {"TerDigitalCNMin", "250"},
                                                                     {"TerAnalogMin", "600"},
                                                                     {"TerAnalogMax", "800"}}));
        std::filesystem::create_directories(m_folder);
    }
    // Runs after the test body, when windows held in its local variables are already destroyed, so
    // a modal widget found here was left behind by the test.
    void TearDown() override { ExpectNoModalWidgetLeft(); }

    // Binary mode keeps the bytes as built on platforms that translate line ends, and trunc lets a
    // test write the same name again. The work folder must exist by now, which SetUp sees to.
    void Write(const std::string& name, const DlFile& file) const {
        std::ofstream out(m_folder + "/" + name, std::ios::binary | std::ios::trunc);
        out << DataloggerFileBytes(file);
    }
    // The list is file names separated and ended by semicolons, looked up in the work folder. The
    // window shares ownership of the report, so dialog->Report() stays valid after this function
    // returns. Draining the events lets the work posted by show() finish before a test looks at
    // widgets.
    std::unique_ptr<CVM3NimboDlg> Open(const std::string& fileList) {
        auto report = std::make_shared<CVM3NimboReports>();
        const NimboFiles files = ReadNimboFiles(*report, m_folder, fileList);
        auto dialog = std::make_unique<CVM3NimboDlg>(report, files, m_folder, "NIMBO", nullptr);
        dialog->show();
        DrainEvents();
        return dialog;
    }
    // Until the window's read or write job has reported.
    static void WaitForJob(const CVM3NimboDlg& dialog) {
        // A timeout is recorded as a failure but does not stop the test, so the checks after it
        // still run and may fail as a consequence.
        EXPECT_TRUE(WaitUntil([&dialog] { return !dialog.IsBusy(); }, kEventBoundMs));
    }
    // Generate with the services question answered Yes, the path chosen and the details window
    // handled by `details`.
    void GenerateCertificate(CVM3NimboDlg& dialog, const std::string& chosen,
                             std::function<void(CReportInfoDlg*)> details) {
        // The answer, the path and the script for the details window are set up before the call
        // because the prompts come up while OnGenerateCertificate runs.
        m_prompts.QueueAnswer(BoxAnswer::Yes);
        m_prompts.QueueChoice({chosen});
        DialogScript script;
        script.Then<CReportInfoDlg>(std::move(details));
        dialog.OnGenerateCertificate();
        WaitForJob(dialog);
        // Fails when the details window did not come up, which a finished job alone would not
        // show.
        EXPECT_TRUE(script.Done());
    }
    // Gives the boxes of the whole test in the order shown, not those since the last call. Tests
    // therefore look at back(), or compare with a count taken before the step.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const ShownBox& box : m_prompts.Boxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }
    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }

    // Members are built in this order and destroyed in reverse. The process state guard comes
    // first so that it is destroyed after the prompts and the folders, and m_folder has to follow
    // m_folders, from which it is computed.
    const ProcessStateGuard m_processState;
    TestFolders m_folders{"nimbo-dialog"};
    const std::string m_folder = (m_folders.Root() / "work").string();
    ScriptedPrompts m_prompts;
};

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

// The largest files: 255 channels of three kinds, 255 test points.
DlFile LargestFile(uint8_t planKind) {
    DlFile file = UniformDataloggerFile(255, {MK_POWER, MK_CN, MK_MER}, 255);
    file.plan.kind = planKind;
    return file;
}

// The window holds as many widgets for the largest files as for small ones, and a change of file
// adds none: the lists, the drop-downs over and beside them and the names are views of models.
TEST_F(NimboDialogTest, TheWindowHoldsAsManyWidgetsForTheLargestFilesAsForSmallOnes) {
    Write("t.dl", NimboTerrestrialFile(3));
    Write("s.dl", NimboSatelliteFile(3));
    Write("largest-t.dl", LargestFile(7));
    Write("largest-s.dl", LargestFile(5));
    // The temporary window is destroyed at the end of this statement, so the two windows do not
    // exist side by side. The number is the yardstick for both later counts.
    const qsizetype small = Open("t.dl;s.dl;")->findChildren<QWidget*>().size();
    // The list is shown in reverse, so largest-t.dl is entry 0 and is open at once. Choosing entry
    // 1 later goes from 255 test points down to the 3 of t.dl.
    auto dialog = Open("t.dl;largest-t.dl;largest-s.dl;");
    ASSERT_EQ(dialog->SatellitePane()->TestPointCount(), 255);
    const int first = dialog->TerrestrialPane()->TestPointCount();
    EXPECT_EQ(dialog->findChildren<QWidget*>().size(), small);
    dialog->TerrestrialFiles()->setCurrentIndex(1);
    WaitForJob(*dialog);
    // Work posted by the change of file is handled before the widgets are counted again.
    DrainEvents();
    ASSERT_NE(dialog->TerrestrialPane()->TestPointCount(), first);
    EXPECT_EQ(dialog->findChildren<QWidget*>().size(), small);
}

// A file recorded at midnight shows its time like any other, hh:mm.
TEST_F(NimboDialogTest, TheFileDateKeepsItsZeros) {
    DlFile file = NimboTerrestrialFile(3);
    file.idLength = 23;
    // The fields after the serial number are day, month, hour, minute and year: 9, 2, 0, 0, 2026
    // reads 9 February 2026 00:00.
    file.id = {"SN0000000000TEST", 9, 2, 0, 0, 2026};
    Write("t.dl", file);
    auto dialog = Open("t.dl;");
    EXPECT_EQ(dialog->DateLabel(true)->text().toStdString(), "Date : 9 February 2026 00:00");
}

// The two sides differ when they have no file: the terrestrial pane still exists and reports
// HasFile() false, while SatellitePane() is null. Code that reaches for the satellite pane has to
// check for null first.
TEST_F(NimboDialogTest, FilesOfOneKindLeaveTheOtherSideDisabled) {
    Write("s.dl", NimboSatelliteFile(6));
    auto dialog = Open("s.dl;");
    EXPECT_FALSE(dialog->TerrestrialFiles()->isEnabled());
    EXPECT_FALSE(dialog->CsvButton(true)->isEnabled());
    EXPECT_FALSE(dialog->FlatSourceRadio(true)->isEnabled());
    EXPECT_TRUE(dialog->FlatSourceRadio(false)->isChecked());
    EXPECT_TRUE(dialog->CsvButton(false)->isEnabled());
    ASSERT_NE(dialog->SatellitePane(), nullptr);
    EXPECT_FALSE(dialog->TerrestrialPane()->HasFile());
    // One flat-type drop-down per satellite test point.
    EXPECT_EQ(dialog->FlatPanel()->FlatTypes()->rowCount(), 6);
    EXPECT_FALSE(dialog->FlatPanel()->BlockCheck()->isVisible());
    // The flats come from the one side that has a file: 6 satellite test points here, and 4
    // terrestrial ones in the second window.
    EXPECT_EQ(dialog->Report().m_nFlatCount, 6);
    EXPECT_EQ(dialog->Report().m_bFlatsFromTerrestrial, 0);

    Write("t.dl", NimboTerrestrialFile(4));
    auto terrestrialOnly = Open("t.dl;");
    EXPECT_FALSE(terrestrialOnly->SatelliteFiles()->isEnabled());
    EXPECT_FALSE(terrestrialOnly->CsvButton(false)->isEnabled());
    EXPECT_EQ(terrestrialOnly->SatellitePane(), nullptr);
    EXPECT_TRUE(terrestrialOnly->FlatSourceRadio(true)->isChecked());
    EXPECT_EQ(terrestrialOnly->Report().m_nFlatCount, 4);
}

// The names go in as a, b, c and come out as c, b, a, and the first entry is the file opened. So
// the terrestrial pane starts with the 5 test points of c.dl, while the flats start with the 7 of
// the satellite file.
TEST_F(NimboDialogTest, ListsShowFilesInReverseAndTheSatelliteRadioWinsWithBothKinds) {
    DlFile a = NimboTerrestrialFile(3);
    DlFile b = NimboTerrestrialFile(4);
    DlFile c = NimboTerrestrialFile(5);
    c.idLength = 23;
    c.id = {"SN0000000000TEST", 9, 2, 14, 7, 2026};
    Write("a.dl", a);
    Write("b.dl", b);
    Write("c.dl", c);
    Write("s.dl", NimboSatelliteFile(7));
    Write("x.dl", NimboTerrestrialFile(0));
    auto dialog = Open("a.dl;b.dl;s.dl;c.dl;missing.dl;");
    EXPECT_EQ(Items(dialog->TerrestrialFiles()), (QStringList{"c.dl", "b.dl", "a.dl"}));
    EXPECT_EQ(dialog->TerrestrialPane()->TestPointCount(), 5);
    EXPECT_EQ(dialog->SerialLabel(true)->text(), "S/N : SN0000000000TEST");
    EXPECT_EQ(dialog->DateLabel(true)->text(), "Date : 9 February 2026 14:07");
    EXPECT_TRUE(dialog->FlatSourceRadio(false)->isChecked());
    EXPECT_FALSE(dialog->FlatSourceRadio(true)->isChecked());
    EXPECT_EQ(dialog->Report().m_nFlatCount, 7);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"missing.dl: T91"}));
    // Changing the source recounts the flats from the file shown on that side, 5 for c.dl, without
    // reading a file again.
    dialog->FlatSourceRadio(true)->click();
    EXPECT_EQ(dialog->Report().m_nFlatCount, 5);
    EXPECT_EQ(dialog->Report().m_bFlatsFromTerrestrial, 1);

    // A file deleted meanwhile keeps the previous selection and its pane.
    std::filesystem::remove(PathOf("b.dl"));
    CVM3NimboTerDlg* pane = dialog->TerrestrialPane();
    // Entry 1 is b.dl, just deleted. The read fails in its job, and the list goes back to entry 0
    // so that it agrees with the pane still shown.
    dialog->TerrestrialFiles()->setCurrentIndex(1);
    WaitForJob(*dialog);
    EXPECT_EQ(dialog->TerrestrialFiles()->currentIndex(), 0);
    EXPECT_EQ(dialog->TerrestrialPane(), pane);
    // Entry 2 is a.dl, which still exists. It has 3 test points and was given no identity, so the
    // serial number of c.dl must be cleared from the label.
    dialog->TerrestrialFiles()->setCurrentIndex(2);
    WaitForJob(*dialog);
    EXPECT_EQ(dialog->TerrestrialPane()->TestPointCount(), 3);
    EXPECT_EQ(dialog->SerialLabel(true)->text(), "");
}

// A file is sorted by its plan kind only when it reads whole: a cut one is left out of both lists
// with its box, and its side has no file.
TEST_F(NimboDialogTest, AFileThatDoesNotParseIsLeftOutOfTheListsWithItsBox) {
    std::string bytes = DataloggerFileBytes(NimboTerrestrialFile(4));
    // Taking 5 bytes off the end leaves the beginning of the file intact, plan kind included, so a
    // reader that looked at the start alone would still list it.
    bytes.resize(bytes.size() - 5);
    std::ofstream(PathOf("cut.dl"), std::ios::binary) << bytes;
    Write("s.dl", NimboSatelliteFile(3));
    auto dialog = Open("cut.dl;s.dl;");
    EXPECT_EQ(dialog->TerrestrialFiles()->count(), 0);
    EXPECT_EQ(dialog->SatelliteFiles()->count(), 1);
    ASSERT_EQ(m_prompts.Boxes().size(), 1u);
    EXPECT_EQ(m_prompts.Boxes().front().text, "cut.dl:T320");
    EXPECT_TRUE(LoggedStartingWith("Datalogger file refused : cut.dl : the file ends inside"));
    EXPECT_FALSE(dialog->TerrestrialPane()->HasFile());
    EXPECT_FALSE(dialog->CsvButton(true)->isEnabled());
    EXPECT_EQ(dialog->FlatPanel()->FlatTypes()->rowCount(), 3);
    // The refused file must leave nothing in the report either: the terrestrial set still has plan
    // kind 0.
    EXPECT_EQ(dialog->Report().m_TerSet.PlanKind(), 0);
}

// Covers two rules of the drop-downs above the list. A service already given to one channel is
// refused for another, and with Block on a measurement picked in one column is carried over to
// other columns.
TEST_F(NimboDialogTest, AServiceGoesToOneChannelAndBlockSwitchesEveryColumn) {
    DlFile ter = NimboTerrestrialFile(3);
    // Gives channel 0, slot 1 of the first test point the value 12.3, so the cell proves that the
    // column went over to C/N together with its heading.
    ter.testPoints[0].triples[TripleIndex(ter, 0, 1)] = TenthsTriple(123);
    Write("t.dl", ter);
    auto dialog = Open("t.dl;");
    CVM3NimboTerDlg* pane = dialog->TerrestrialPane();
    BoxModel& services = *pane->Services();
    ASSERT_TRUE(Pick(services, 0, 0, "Mux 1"));
    ASSERT_TRUE(Pick(services, 0, 1, "Mux 1"));
    // The second channel asking for Mux 1 gets box T288 and its cell is emptied; the first channel
    // keeps the service.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T288"}));
    EXPECT_EQ(services.Text(0, 1), "");
    EXPECT_EQ(services.Text(0, 0), "Mux 1");

    BoxModel& measurements = *pane->Measurements();
    // The pick is made in column 1, yet column 0 follows because Block is on. Column 2 stays on
    // T546, the text of the power kind, with its 60.0.
    ASSERT_TRUE(Pick(measurements, 0, 1, "C/N"));
    EXPECT_EQ(measurements.Text(0, 0), "C/N");
    EXPECT_EQ(CellText(pane->MeasurementList(), 0, 0), "12.3");
    EXPECT_EQ(measurements.Text(0, 2), "T546");
    EXPECT_EQ(CellText(pane->MeasurementList(), 0, 2), "60.0");

    // With Block off the same kind of pick stays in its own column: column 1 goes to VBER and
    // column 0 remains on C/N.
    dialog->FlatPanel()->BlockCheck()->setChecked(false);
    ASSERT_TRUE(Pick(measurements, 0, 1, "VBER"));
    EXPECT_EQ(measurements.Text(0, 0), "C/N");
    EXPECT_EQ(CellText(pane->MeasurementList(), 0, 1), "2.3E-5");
}

// A slot is the place of a kind in the file's channel, an entry its place in the drop-down. They
// part as soon as a kind is left out: with power, 77 and MER, entry 1 is MER but its slot is 2.
TEST_F(NimboDialogTest, SelectorsKeepSlotsWhenAKindIsLeftOut) {
    DlFile ter = NimboTerrestrialFile(3);
    // The kinds are changed before the triples because TripleIndex works from the channel's kinds
    // in the file.
    ter.channels[3].kinds = {MK_POWER, 77, MK_MER};
    for (DlTestPoint& point : ter.testPoints) {
        // The added kind needs a triple in each test point, or the readings behind it would be
        // taken for the wrong slot. Slot 1 gets 0.1 and slot 2 gets 28.5, so using the entry as a
        // slot would show 0.1.
        point.triples.insert(point.triples.begin() + TripleIndex(ter, 3, 1), TenthsTriple(1));
        point.triples[TripleIndex(ter, 3, 2)] = TenthsTriple(285);
    }
    Write("t.dl", ter);
    auto dialog = Open("t.dl;");
    CVM3NimboTerDlg* pane = dialog->TerrestrialPane();
    dialog->FlatPanel()->BlockCheck()->setChecked(false);
    EXPECT_EQ(EntryTexts(*pane->Measurements(), 0, 3), (QStringList{"T546", "MER"}));
    ASSERT_TRUE(PickEntry(*pane->Measurements(), 0, 3, 1));
    EXPECT_EQ(pane->ShownSlot(3), 2);
    EXPECT_EQ(ColumnTexts(pane->MeasurementList(), 3), (QStringList{"28.5", "28.5", "28.5"}));

    // The shown CSV writes the slot shown, not the entry's index.
    dialog->ShownCsvRadio(true)->setChecked(true);
    // The chosen name ends in .CSV and the file is looked for as .csv: the export writes the
    // extension in lower case.
    m_prompts.QueueChoice({PathOf("shown.CSV")});
    dialog->CsvButton(true)->click();
    WaitForJob(*dialog);
    EXPECT_EQ(BoxTexts().back(), "T284");
    std::ifstream in(PathOf("shown.csv"));
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(csv.find("28.5"), std::string::npos);
}

// The drag changes m_nRowOrder, which holds for each shown position the file's test point. Values
// and names are both read through that order, so they have to move as one.
TEST_F(NimboDialogTest, DraggingRowThreeOntoRowZeroMovesValuesAndNamesTogether) {
    Write("t.dl", NimboTerrestrialFile(5));
    auto dialog = Open("t.dl;");
    CVM3NimboTerDlg* pane = dialog->TerrestrialPane();
    QTableView* list = pane->MeasurementList();
    // The type is chosen before the drag so that it can be seen afterwards to have stayed at
    // position 0 instead of going down with OFFAIR.
    ASSERT_TRUE(PickEntry(*dialog->FlatPanel()->FlatTypes(), 0, 0, 2));
    QWidget* viewport = list->viewport();
    const QPoint from = list->visualRect(list->model()->index(3, 1)).center();
    const QPoint to = list->visualRect(list->model()->index(0, 1)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, -8));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);

    // Row 3 is taken out of 0, 1, 2, 3, 4 and put in at position 0, which moves the three rows
    // above it down by one and leaves row 4 alone: 3, 0, 1, 2, 4.
    const std::vector<int> expected = {3, 0, 1, 2, 4};
    EXPECT_EQ(std::vector<int>(pane->m_nRowOrder.begin(), pane->m_nRowOrder.begin() + 5), expected);
    EXPECT_EQ(dialog->FlatPanel()->Names(),
              (std::vector<std::string>{"FLAT2", "OFFAIR", "LAUNCH", "FLAT1", "FLAT3"}));
    EXPECT_EQ(ColumnTexts(list, 1), (QStringList{"60.3", "60.0", "60.1", "60.2", "60.4"}));
    // Flat types belong to row positions.
    EXPECT_EQ(dialog->FlatPanel()->FlatTypes()->Chosen(0, 0), 2);
    // A drop outside the list changes nothing.
    pane->DropRow(1, 9);
    EXPECT_EQ(pane->m_nRowOrder[1], 0);
}

// The two panes have different row counts and so different scroll ranges. What is mirrored is the
// scroll action and not the value: each bar makes its own single step.
TEST_F(NimboDialogTest, VerticalScrollingIsMirroredToTheOtherPaneAndBothPanels) {
    Write("t.dl", NimboTerrestrialFile(40));
    Write("s.dl", NimboSatelliteFile(60));
    auto dialog = Open("t.dl;s.dl;");
    QScrollBar* ter = dialog->TerrestrialPane()->verticalScrollBar();
    QScrollBar* sat = dialog->SatellitePane()->verticalScrollBar();
    ASSERT_GT(ter->maximum(), 0);
    ASSERT_GT(sat->maximum(), ter->maximum());
    // triggerAction acts as a user's step on the bar and emits actionTriggered, which setValue
    // does not.
    ter->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(ter->value(), ter->singleStep());
    EXPECT_EQ(sat->value(), sat->singleStep());
    // Without this the test could not tell a mirrored step from a copied value.
    EXPECT_NE(ter->singleStep(), sat->singleStep());
    EXPECT_EQ(dialog->FlatPanel()->verticalScrollBar()->value(), ter->value());
    EXPECT_EQ(dialog->SatelliteNames()->verticalScrollBar()->value(), sat->value());
    // The mirroring has to work from the satellite side too: its jump to the top brings the
    // terrestrial pane and the flat panel back to 0.
    sat->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(ter->value(), 0);
    EXPECT_EQ(dialog->FlatPanel()->verticalScrollBar()->value(), 0);

    // Without a satellite pane only the terrestrial side moves.
    auto alone = Open("t.dl;");
    alone->TerrestrialPane()->verticalScrollBar()->triggerAction(
        QAbstractSlider::SliderSingleStepAdd);
    EXPECT_GT(alone->FlatPanel()->verticalScrollBar()->value(), 0);
}

TEST_F(NimboDialogTest, CellsAreColouredByTheLimitsAndAMinusOneCellByNothing) {
    DlFile ter = NimboTerrestrialFile(4);
    // 44.9 is just under the lower limit of 45.0 and gets the out of range colours. The next
    // point's -1.0 lies far below it but is not judged and keeps the ordinary ones, and 45.2 with
    // status 0x80 is judged as a normal reading.
    ter.testPoints[0].triples[TripleIndex(ter, 1, 0)] = TenthsTriple(449);
    ter.testPoints[1].triples[TripleIndex(ter, 1, 0)] = TenthsTriple(-10);
    ter.testPoints[2].triples[TripleIndex(ter, 1, 0)] = TenthsTriple(452, 0x80);
    Write("t.dl", ter);
    auto dialog = Open("t.dl;");
    QTableView* list = dialog->TerrestrialPane()->MeasurementList();
    auto* delegate = dynamic_cast<NimboCellDelegate*>(list->itemDelegate());
    // The cast gives null if the list has another delegate; stopping here keeps the lambda below
    // from using it.
    ASSERT_NE(delegate, nullptr);
    const QColor green(0, 255, 100), cyan(0, 255, 255);
    const auto colours = [&](int row) {
        return delegate->CellColours(list->model()->index(row, 1));
    };
    EXPECT_EQ(colours(0), std::make_pair(QColor(255, 0, 0), cyan));
    EXPECT_EQ(colours(1), std::make_pair(QColor(0, 0, 0), green));
    EXPECT_EQ(colours(2), std::make_pair(QColor(0, 0, 0), green));
    // The analogue channel's level by the analogue limits.
    EXPECT_EQ(dialog->TerrestrialPane()->CellColour(0, 0), NimboCellColour::InRange);
    // Renders the list offscreen so that the delegate's painting runs on these cells; the picture
    // itself is not compared.
    list->grab();
}

// The pane shows levels in the unit of the limits (dBµV = dBmV + 60 = dBm + 108.75), exactly, and
// judges them there; an invalid reading is out of range.
TEST_F(NimboDialogTest, LevelsShowInTheLimitsUnitAndInvalidReadingsAreOutOfRange) {
    DlFile ter = NimboTerrestrialFile(5);
    // Status 0xC0 makes the reading invalid, unlike the 0x80 of the colour test: the cell shows !!
    // in place of a number and is out of range.
    ter.testPoints[0].triples[TripleIndex(ter, 1, 0)] = TenthsTriple(0, 0xC0);
    ter.testPoints[1].unit = 2;
    // 20.0 + 60 gives 80.0, exactly the upper limit, which still counts as in range.
    ter.testPoints[1].triples[TripleIndex(ter, 1, 0)] = TenthsTriple(200); // 20.0 dBmV
    ter.testPoints[2].unit = 3;
    // -60.0 + 108.75 gives 48.75. The second decimal must survive, so the conversion may not round
    // to tenths.
    ter.testPoints[2].triples[TripleIndex(ter, 1, 0)] = TenthsTriple(-600); // -60.0 dBm
    ter.testPoints[3].unit = 2;
    // 25.0 + 60 gives 85.0, above 80.0. Judged without conversion, the raw 25.0 would be out of
    // range as well, but on the wrong side.
    ter.testPoints[3].triples[TripleIndex(ter, 1, 0)] = TenthsTriple(250); // 25.0 dBmV
    Write("t.dl", ter);
    auto dialog = Open("t.dl;");
    const NimboPane* pane = dialog->TerrestrialPane();
    EXPECT_EQ(ColumnTexts(pane->MeasurementList(), 1).join(" ").toStdString(),
              "!! 80.0 48.75 85.0 60.4");
    using C = NimboCellColour;
    const std::vector<C> expected = {C::OutOfRange, C::InRange, C::InRange, C::OutOfRange,
                                     C::InRange};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(static_cast<int>(pane->CellColour(row, 1)), static_cast<int>(expected[row]))
            << row;
    }
}

TEST_F(NimboDialogTest, OffsetsRefuseOtherCharactersAndValuesAbove30) {
    Write("t.dl", NimboTerrestrialFile(3));
    auto dialog = Open("t.dl;");
    // This is the terrestrial off-air offset, the field the certificate test finds again in
    // m_strTerOffAirOffset.
    QLineEdit* edit = dialog->OffsetEdit(true, false);
    EXPECT_EQ(edit->maxLength(), 4);
    // Each key is checked as it is typed: the last one decides.
    const struct {
        const char* before;
        char typed;
        const char* stays;
        // The box expected for the key, or null when none may appear. 30 itself is allowed, 30.1
        // is too large and gives T287, and a minus sign or a comma gives T310. A refused text is
        // replaced by 0.
        const char* box;
    } cases[] = {{"3", '0', "30", nullptr},
                 {"30.", '1', "0", "T287"},
                 {"-", '1', "0", "T310"},
                 {"1,", '5', "0", "T310"},
                 {"2.", '5', "2.5", nullptr}};
    for (const auto& c : cases) {
        // Counted before the key so that a box left from an earlier case is not taken for this
        // one's.
        const size_t boxes = m_prompts.Boxes().size();
        // setText does not emit textEdited, so a start text such as a lone minus sign can be set
        // up without typing it.
        edit->setText(c.before);
        edit->end(false);
        QTest::keyClick(edit, c.typed);
        EXPECT_EQ(edit->text(), c.stays) << c.before << c.typed;
        EXPECT_EQ(m_prompts.Boxes().size() > boxes ? BoxTexts().back() : "", c.box ? c.box : "")
            << c.before << c.typed;
    }
    // Emptying the field gives 0, so the offset does not stay blank.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "0");
    // A QDialog closes on Escape by default and Return presses its default button; here neither
    // key may close the window.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
}

// Sets one entry per row, from row 0 down. A failed ASSERT leaves this helper but not the calling
// test, which goes on with the types chosen so far.
void ChooseFlatTypes(CVM3NimboDlg& dialog, const std::vector<int>& entries) {
    for (size_t r = 0; r < entries.size(); ++r) {
        ASSERT_TRUE(
            PickEntry(*dialog.FlatPanel()->FlatTypes(), static_cast<int>(r), 0, entries[r]));
    }
}

// The results show what the entries mean: 2 is the off-air row, 3 the launch row and 1 a
// residential flat. The list is reversed, so t.dl is open first and u.dl is entry 1.
TEST_F(NimboDialogTest, GenerateWritesTheCertificateAndForgetsFlatTypesOfAnotherFile) {
    Write("t.dl", NimboTerrestrialFile(4));
    Write("u.dl", NimboTerrestrialFile(4));
    auto dialog = Open("u.dl;t.dl;");
    CVM3NimboTerDlg* pane = dialog->TerrestrialPane();
    // Two rows are marked off-air, which is refused with T277 before a prompt comes up; that is
    // why none is queued here.
    ChooseFlatTypes(*dialog, {2, 2, 3, 1});
    dialog->OnGenerateCertificate();
    WaitForJob(*dialog);
    EXPECT_EQ(BoxTexts().back(), "T277");

    ChooseFlatTypes(*dialog, {2, 3, 1, 1});
    for (int c = 0; c < 4; ++c) {
        // The fourth channel gets no service, so the question T280 comes up before the closing box
        // T282.
        ASSERT_TRUE(Pick(*pane->Services(), 0, c, QStringList{"A1", "Mux A", "FM", ""}[c]));
    }
    dialog->OffsetEdit(true, false)->setText("2");
    // The path has spaces around it and ends in .PDF; the file must appear as cert.pdf, trimmed
    // and with the extension in lower case.
    GenerateCertificate(*dialog, " " + PathOf("cert.PDF") + " ", [](CReportInfoDlg* info) {
        info->List()->item(9, 1)->setText("Ann Smith");
        info->accept();
    });
    EXPECT_EQ(m_prompts.Boxes().at(m_prompts.Boxes().size() - 2).text, "T280");
    EXPECT_EQ(BoxTexts().back(), "T282");
    EXPECT_TRUE(std::filesystem::exists(PathOf("cert.pdf")));
    const CVM3NimboReports& report = dialog->Report();
    EXPECT_EQ(report.m_nOffAirRow, 0);
    EXPECT_EQ(report.m_nLaunchRow, 1);
    EXPECT_EQ(report.m_nResidentialCount, 2);
    EXPECT_EQ(report.m_strInfo[9], "Ann Smith");
    EXPECT_EQ(report.m_strService[1], "Mux A");
    EXPECT_EQ(report.m_strTerOffAirOffset, "2");

    // A cancelled information dialog still writes, with empty rows.
    GenerateCertificate(*dialog, PathOf("again"), [](CReportInfoDlg* info) { info->reject(); });
    EXPECT_TRUE(std::filesystem::exists(PathOf("again.pdf")));
    EXPECT_EQ(report.m_strInfo[9], "");

    // Another file: the new flat panel has no types, and none of the old ones count. (The new
    // pane may take the old one's address: that the old one went is what tells.)
    const QPointer<CVM3NimboTerDlg> oldPane = pane;
    dialog->TerrestrialFiles()->setCurrentIndex(1);
    WaitForJob(*dialog);
    ASSERT_TRUE(oldPane.isNull());
    dialog->OnGenerateCertificate();
    WaitForJob(*dialog);
    EXPECT_EQ(BoxTexts().back(), "T277");
    EXPECT_TRUE(std::all_of(report.m_strFlatType.begin(), report.m_strFlatType.end(),
                            [](const std::string& type) { return type.empty(); }));
}

// Each side writes its own file: ter gets .csv added, sat.csv keeps its name, and each export ends
// with box T284.
TEST_F(NimboDialogTest, BothCsvExportsWriteTheirSidesFile) {
    Write("t.dl", NimboTerrestrialFile(3));
    Write("s.dl", NimboSatelliteFile(3));
    auto dialog = Open("t.dl;s.dl;");
    m_prompts.QueueChoice({PathOf("ter")});
    dialog->CsvButton(true)->click();
    WaitForJob(*dialog);
    dialog->ShownCsvRadio(false)->setChecked(true);
    m_prompts.QueueChoice({PathOf("sat.csv")});
    dialog->CsvButton(false)->click();
    WaitForJob(*dialog);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T284", "T284"}));
    EXPECT_TRUE(std::filesystem::exists(PathOf("ter.csv")));
    EXPECT_TRUE(std::filesystem::exists(PathOf("sat.csv")));
    // An empty choice is a file dialog that was cancelled: no third box may appear.
    m_prompts.QueueChoice({});
    dialog->CsvButton(false)->click();
    WaitForJob(*dialog);
    EXPECT_EQ(BoxTexts().size(), 2u);
}

// Holds the report writing job at its start until released.
class HeldReportJob {
public:
    HeldReportJob() {
        // The hook is copied into the job machinery, so it needs a shared_future; a plain future
        // can only be moved. Jobs with another description pass without waiting, so files can
        // still be read while this object exists.
        SetJobRunHook([released = m_release.get_future().share()](const Job& job) {
            if (job.Description() == "Report writing")
                released.wait();
        });
    }
    // Releasing comes first, so that a test leaving early does not keep the job blocked; then the
    // hook is removed so that later jobs run unhindered.
    ~HeldReportJob() {
        Release();
        SetJobRunHook({});
    }
    void Release() {
        // Setting a promise twice throws, and the destructor calls this again after a test has
        // released the job itself.
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

TEST_F(NimboDialogTest, TheCertificateAndTheCsvAreWrittenInJobsThatCancelLeavesWithoutAFile) {
    Write("t.dl", NimboTerrestrialFile(4));
    auto dialog = Open("t.dl;");
    ChooseFlatTypes(*dialog, {2, 3, 1, 1});
    // Both ways of starting a write job, the certificate and the CSV. Each returns while the job
    // is still held, so the steps after it are the same for both.
    const std::function<void()> roads[] = {[&] {
                                               m_prompts.QueueAnswer(BoxAnswer::Yes);
                                               m_prompts.QueueChoice({PathOf("out.pdf")});
                                               DialogScript script;
                                               script.Then<CReportInfoDlg>(
                                                   [](CReportInfoDlg* info) { info->accept(); });
                                               dialog->OnGenerateCertificate();
                                           },
                                           [&] {
                                               m_prompts.QueueChoice({PathOf("out.csv")});
                                               dialog->CsvButton(true)->click();
                                           }};
    const char* const names[] = {"out.pdf", "out.csv"};
    for (size_t road = 0; road < 2; ++road) {
        // The run over an earlier file comes first and the run without one last, so the PDF is
        // gone from the folder when the CSV's turn comes.
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(std::string(names[road]) + (earlier ? " over an earlier file" : ""));
            std::filesystem::remove(PathOf(names[road]));
            if (earlier)
                std::ofstream(PathOf(names[road]), std::ios::binary) << "earlier";
            // Must exist before the job starts, otherwise the job could finish before Cancel is
            // clicked.
            HeldReportJob held;
            roads[road]();
            // Counted after the start because the certificate has already asked its question by
            // then; from here on the cancelled job may add no box.
            const size_t boxes = m_prompts.Boxes().size();
            EXPECT_TRUE(dialog->JobBar()->Bar()->isVisible());
            EXPECT_FALSE(dialog->findChild<QPushButton*>("generateButton")->isEnabled());
            dialog->JobBar()->CancelButton()->click();
            // Cancel is already clicked, so the job finds itself cancelled as soon as it goes on.
            // Without the release the wait below would run to its bound.
            held.Release();
            WaitForJob(*dialog);
            EXPECT_FALSE(dialog->JobBar()->isVisible());
            EXPECT_TRUE(dialog->findChild<QPushButton*>("generateButton")->isEnabled());
            EXPECT_EQ(m_prompts.Boxes().size(), boxes);
            const std::vector<std::string> expected =
                earlier ? std::vector<std::string>{names[road], "t.dl"}
                        : std::vector<std::string>{"t.dl"};
            // Comparing the whole folder also catches a temporary file left by the cancelled job.
            EXPECT_EQ(RegularFileNames(m_folder), expected);
            if (earlier) {
                EXPECT_EQ(ReadText(PathOf(names[road])), "earlier");
            }
        }
    }
}

TEST_F(NimboDialogTest, TheCertificateJobWritesTheWritersOwnBytes) {
    // Both PDFs are written at different moments; a fixed clock keeps the time from making their
    // bytes differ.
    const ReportClock previous = SetReportClock([] { return ReportDate{17, 12, 2026, 9, 5}; });
    Write("t.dl", NimboTerrestrialFile(4));
    auto dialog = Open("t.dl;");
    ChooseFlatTypes(*dialog, {2, 3, 1, 1});
    GenerateCertificate(*dialog, PathOf("job.pdf"), [](CReportInfoDlg* info) {
        info->List()->item(9, 1)->setText("Ann Smith");
        info->accept();
    });
    EXPECT_EQ(BoxTexts().back(), "T282");
    // Writes the same report again directly, without the job; 0 means success.
    ASSERT_EQ(dialog->Report().WriteCertificatePdf(PathOf("own.pdf")), 0);
    const std::string written = ReadText(PathOf("job.pdf"));
    // Two empty texts would compare equal, so the job's file must be shown to have content first.
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, ReadText(PathOf("own.pdf")));
    SetReportClock(previous);
}

} // namespace
