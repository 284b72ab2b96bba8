// A generic report written from the datalogger page of the real Advanced-utilities window, held
// at the first page of its PDF with earlier files of the same names beside it: nothing on the
// page ends the run, and a run that Cancel or an exit stops says which files it wrote.
#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "reports/MeasurementKind.h"
#include "support/DataloggerFileBuilder.h"
#include "support/TestFolders.h"
#include "ui/DesktopFixture.h"
#include "ui/DialogScript.h"
#include "ui/HeldWriter.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/Ctab.h"
#include "ui/reports/BrantixRepDlg.h"
#include "ui/reports/DataLoggerDlg.h"
#include "ui/reports/ReportInfoDlg.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/reports/ReportTypes.h"
#include "ui/widgets/JobRunner.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char* const kOutputs[] = {".csv", ".pdf", ".xml"};

std::string EarlierContent(const std::string& extension) {
    return "earlier report" + extension;
}

class ReportRunOnPage : public DesktopFixture {
protected:
    void TearDown() override {
        m_held.reset();
        DesktopFixture::TearDown();
    }

    BrantixGui& Advanced() const { return *m_window->Brantix(); }
    CDataLoggerDlg& Page() const {
        return *qobject_cast<CDataLoggerDlg*>(Advanced().Tabs()->PageAt(Ctab::DataloggerPage));
    }
    std::string Work(const std::string& name) const { return (m_root / "work" / name).string(); }

    // The generic report of a file of many pages, viewed on the page as the user opens it.
    CBrantixRepDlg& ViewGenericReport() {
        StartWindow();
        m_window->OnAdvancedUtilities();
        DrainEvents();
        Advanced().Tabs()->setCurrentIndex(Ctab::DataloggerPage);
        fs::create_directories(m_root / "work");
        std::ofstream(Work("big.dl"), std::ios::binary)
            << DataloggerFileBytes(UniformDataloggerFile(40, {MK_LEVEL, MK_MER, MK_CN}, 60));
        CDataLoggerDlg& page = Page();
        page.m_strWorkingFolder = Work("");
        page.FolderEdit()->setText(QString::fromStdString(Work("")));
        page.ListPcFiles();
        page.PcList()->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(page.GenerateCheck(), Qt::LeftButton);
        page.ReportCombo()->setCurrentIndex(GenericReport);
        page.OnCbnSelchangeReportType(GenericReport);
        page.ViewButton()->click();
        m_panel = qobject_cast<CBrantixRepDlg*>(page.ReportWindow());
        EXPECT_TRUE(m_panel);
        EXPECT_TRUE(WaitUntil([this] { return !m_panel || !m_panel->IsBusy(); }));
        return *m_panel;
    }
    // CSV, PDF and XML over earlier files of theirs, held at the PDF's first page.
    void StartHeldRun() {
        for (const char* extension : kOutputs)
            std::ofstream(Work(std::string("out") + extension), std::ios::binary)
                << EarlierContent(extension);
        m_panel->PdfCheck()->setChecked(true);
        m_panel->XmlCheck()->setChecked(true);
        m_held.reset(); // its hook goes before the next one is set
        m_held = std::make_unique<HeldWriter>(1);
        m_prompts->QueueChoice({Work("out")});
        DialogScript script;
        script.Then<CReportInfoDlg>([](CReportInfoDlg* dialog) { dialog->accept(); });
        m_panel->findChild<QPushButton*>("GenerateReport")->click();
        auto* progress = m_panel->JobBar()->findChild<QLabel*>("ReportProgressText");
        ASSERT_TRUE(WaitUntil([&] {
            return m_held->IsHeld() && progress->text() == "out.pdf (1)";
        })) << progress->text().toStdString();
    }
    // The CSV is new, the PDF and the XML are the earlier ones, and nothing else is there.
    void ExpectNewCsvBesideEarlierPdfAndXml() const {
        const std::string csv = ReadText(Work("out.csv"));
        EXPECT_NE(csv, EarlierContent(".csv"));
        EXPECT_NE(csv.find("TP"), std::string::npos) << csv.substr(0, 200);
        EXPECT_EQ(ReadText(Work("out.pdf")), EarlierContent(".pdf"));
        EXPECT_EQ(ReadText(Work("out.xml")), EarlierContent(".xml"));
        EXPECT_EQ(RegularFileNames(Work("")),
                  (std::vector<std::string>{"big.dl", "out.csv", "out.pdf", "out.xml"}));
    }
    std::string StoppedLogLine() const {
        return "Report writing stopped; written: " + Work("out.csv") +
               "; not written: " + Work("out.pdf") + ", " + Work("out.xml");
    }
    std::string StoppedBox() const {
        return LanguageText(TextId::ReportWritingStopped) + "\n\n" +
               LanguageText(TextId::ReportFilesWritten) + "\n" + Work("out.csv") + "\n\n" +
               LanguageText(TextId::ReportFilesNotWritten) + "\n" + Work("out.pdf") + "\n" +
               Work("out.xml");
    }

    QPointer<CBrantixRepDlg> m_panel;
    std::unique_ptr<HeldWriter> m_held;
};

// The box, the report kind, View, the folder, the file list and the tabs: none of them closes the
// report while it writes; once the run has ended they work again.
TEST_F(ReportRunOnPage, NothingOnThePageEndsARunningReport) {
    ViewGenericReport();
    StartHeldRun();
    CDataLoggerDlg& page = Page();
    for (QWidget* control : std::initializer_list<QWidget*>{
             page.GenerateCheck(), page.ReportCombo(), page.ViewButton(), page.PcList(),
             page.findChild<QWidget*>("BrowseFolder")})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    QTest::mouseClick(page.GenerateCheck(), Qt::LeftButton);
    Advanced().Tabs()->setCurrentIndex(Ctab::MonitorPage);
    DrainEvents();
    EXPECT_EQ(Advanced().Tabs()->currentIndex(), Ctab::DataloggerPage);
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(page.GenerateCheck()->isChecked());
    ASSERT_TRUE(m_panel);
    EXPECT_TRUE(m_panel->IsBusy());
    EXPECT_TRUE(m_held->IsHeld());

    m_panel->JobBar()->CancelButton()->click();
    m_held->Release();
    ASSERT_TRUE(WaitUntil([this] { return !m_panel->IsBusy(); }));
    EXPECT_TRUE(page.GenerateCheck()->isEnabled());
    EXPECT_TRUE(page.ReportCombo()->isEnabled());
    EXPECT_FALSE(page.ViewButton()->isEnabled()); // as it was: the report is still shown
    EXPECT_TRUE(page.PcList()->isEnabled());
    Advanced().Tabs()->setCurrentIndex(Ctab::MonitorPage);
    EXPECT_EQ(Advanced().Tabs()->currentIndex(), Ctab::MonitorPage);
}

// Cancel, and the window's Exit answered Yes (after a No that lets the run go on), stop the run
// at its page; the box and the day log name the CSV as written and the PDF and XML as not.
TEST_F(ReportRunOnPage, AStoppedRunSaysWhichFilesItWrote) {
    for (const bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "Exit" : "Cancel");
        if (!m_window || !Advanced().isVisible())
            ViewGenericReport();
        StartHeldRun();
        const size_t boxes = m_prompts->Boxes().size();
        if (byExit) {
            m_prompts->QueueAnswer(BoxAnswer::No);
            Advanced().findChild<QAction*>("AdvExit")->trigger();
            DrainEvents();
            ASSERT_EQ(m_prompts->Boxes().size(), boxes + 1);
            EXPECT_EQ(m_prompts->Boxes().back().text,
                      LanguageText(TextId::DownloadRunningExitAnyway));
            EXPECT_TRUE(Advanced().isVisible());
            EXPECT_TRUE(m_panel->IsBusy());
            m_prompts->QueueAnswer(BoxAnswer::Yes);
            Advanced().findChild<QAction*>("AdvExit")->trigger();
            EXPECT_EQ(m_prompts->Boxes().back().text,
                      LanguageText(TextId::DownloadRunningExitAnyway));
        } else {
            m_panel->JobBar()->CancelButton()->click();
        }
        m_held->Release();
        ASSERT_TRUE(WaitUntil([&] { return !m_panel || !m_panel->IsBusy(); }));
        DrainEvents();
        ASSERT_EQ(m_prompts->Boxes().size(), boxes + (byExit ? 3 : 1));
        EXPECT_EQ(m_prompts->Boxes().back().text, StoppedBox());
        EXPECT_EQ(m_prompts->Boxes().back().caption, LanguageText(TextId::Information));
        EXPECT_EQ(CountInLog(StoppedLogLine()), byExit ? 2 : 1);
        ExpectNewCsvBesideEarlierPdfAndXml();
        EXPECT_EQ(Advanced().isVisible(), !byExit);
        EXPECT_EQ(CountInLog("Advanced utilities exited"), byExit ? 1 : 0);
        for (const char* extension : kOutputs)
            fs::remove(Work(std::string("out") + extension));
    }
}

// The program's exit asks as for any running work; on Yes the run stops at its page and is named
// in the day log before the exit line, with no box after it.
TEST_F(ReportRunOnPage, TheProgramsExitAsksAndLogsWhatTheStoppedRunWrote) {
    ViewGenericReport();
    StartHeldRun();
    m_prompts->QueueAnswer(BoxAnswer::No);
    m_window->close();
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{LanguageText(TextId::DownloadRunningExitAnyway)});
    EXPECT_TRUE(Advanced().isVisible());
    EXPECT_TRUE(m_panel->IsBusy());

    m_prompts->QueueAnswer(BoxAnswer::Yes);
    m_window->close();
    m_held->Release();
    ASSERT_TRUE(WaitUntil(
        [this] { return !Advanced().isVisible() && JobRunner::Instance().RunningCount() == 0; }));
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>(2, LanguageText(TextId::DownloadRunningExitAnyway)));
    const std::string log = DayLog();
    const size_t stopped = log.find(StoppedLogLine());
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_LT(stopped, log.find("<--------->EXITING VELMORA<-------->"));
    ExpectNewCsvBesideEarlierPdfAndXml();
}

} // namespace
