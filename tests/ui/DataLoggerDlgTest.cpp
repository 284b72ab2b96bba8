// The Datalogger page, offscreen, against a simulated instrument with a scaled link timing:
// listing and receiving the instrument's files, the working folder, and View with its checks.
#include "ui/reports/DataLoggerDlg.h"
#include "core/AppFlags.h"
#include "core/Settings.h"
#include "link/JobExecution.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "reports/NimboSamples.h"
#include "reports/RegulatorySamples.h"
#include "support/DataloggerFileBuilder.h"
#include "support/EventBound.h"
#include "ui/DialogScript.h"
#include "ui/ReportOpeningWait.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/reports/BrantixRepDlg.h"
#include "ui/reports/ReportHolder.h"
#include "ui/reports/ReportTypes.h"
#include "ui/reports/Tdt2006Dlg.h"
#include "ui/reports/VM3NimboDlg.h"
#include "ui/widgets/GuiThread.h"
#include "update/UpdateTestFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The texts come in row order, so a comparison with a QStringList checks the order of the rows as
// well as their names.
QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Selects by text: a name that is not on the list is passed over, and an empty `texts` leaves
// nothing selected. Tests use the latter to reach the answer for an empty selection.
void SelectOnly(QListWidget* list, const QStringList& texts) {
    list->clearSelection();
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setSelected(texts.contains(list->item(row)->text()));
}

void CheckAll(QListWidget* list) {
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(Qt::Checked);
}

// Unticks the other rows as well, so a loop over several files needs no clean-up between its
// rounds. A name that is not listed leaves every row unticked.
void CheckOnly(QListWidget* list, const QString& name) {
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(list->item(row)->text() == name ? Qt::Checked
                                                                       : Qt::Unchecked);
}

// Records what View hands the opener of a kind, and puts the kind's own opener back.
class RecordingOpener {
public:
    // SetReportOpener returns the opener it replaces, which the destructor puts back. The lambda
    // holds `this`, so the recorder must stay where it was built for as long as its opener is
    // installed. `requests` is declared before the two other members and therefore exists before
    // the opener can be called.
    explicit RecordingOpener(int type)
        : m_type(type), m_previous(SetReportOpener(type, [this](const ReportRequest& request) {
              requests.push_back(request);
              return ReportShown{true, nullptr};
          })) {}
    ~RecordingOpener() { SetReportOpener(m_type, m_previous); }
    std::vector<ReportRequest> requests;

private:
    int m_type;
    ReportOpener m_previous;
};

// Drives the page through its handlers, as its buttons and lists would. The page is built by the
// first call of Page(), so a test can write files, change an opener or start the instrument
// beforehand and have the page start from that state. Jobs run beside the test; List() and
// Receive() return only after waiting for them.
class DataLoggerDlgTest : public UpdateTestFixture {
protected:
    void SetUp() override {
        UpdateTestFixture::SetUp();
        // The flag is a global that outlives a test, so it is cleared before and after each one.
        g_bDataloggerBusy = false;
        fs::create_directories(g_strUserFolder + "/BrantixFile");
        // Written before any page exists. Key "3" is the one from which
        // TheChosenFolderIsKeptInResourceXml reads back the working folder.
        WriteText(g_strUserFolder + "/Resource.xml",
                  ConfigText("Resource", {{"1", "Binary"}, {"2", ""}, {"3", ""}}));
    }
    void TearDown() override {
        // The hook is removed before the page is destroyed, because a hook may hold a plain
        // pointer to the page, as the one in AJobThatFailsRestoresThePageWithItsRoadsBox does.
        SetJobRunHook({});
        // The page is a child of the host, and a Qt parent deletes its children. Destroying the
        // host first would delete the page a second time through m_page.
        m_page.reset();
        m_host.reset();
        ExpectNoModalWidgetLeft();
        g_bDataloggerBusy = false;
        UpdateTestFixture::TearDown();
    }

    // Builds the page on first use, and again after a test has reset m_page, which is how a
    // restart of the page is played. In that case the old host is replaced too; it no longer has
    // the page as a child by then.
    CDataLoggerDlg& Page() {
        if (!m_page) {
            m_host = std::make_unique<QWidget>();
            m_host->resize(780, 400);
            m_page = std::make_unique<CDataLoggerDlg>(m_host.get());
            m_page->setGeometry(0, 0, 774, 392);
            // Shown after the page was added, so the page becomes visible with its parent and
            // needs no show() of its own.
            m_host->show();
        }
        return *m_page;
    }
    std::string Working(const std::string& name) const {
        return g_strUserFolder + "/BrantixFile/" + name;
    }
    // Uses m_page directly, so the page must have been built. A failed ASSERT here leaves only
    // this helper: the calling test records the failure and goes on. The events still queued when
    // the transfer ends are then delivered, so the checks see the page in its final state.
    void WaitForJobs() {
        ASSERT_TRUE(WaitUntil([this] { return !m_page->IsTransferring(); }));
        DrainEvents();
    }
    // Double-clicks row 0, which is "DATALOGGER" at the top level but ".." once the files are
    // listed. It therefore lists only from the top level; on an open listing the same click would
    // go back instead.
    void List() {
        Page().OnNmDblclkInstrumentList(Page().InstrumentList()->item(0));
        WaitForJobs();
    }
    // Replaces the selection by `names` before pressing the button, so nothing selected earlier is
    // sent along.
    void Receive(const QStringList& names) {
        SelectOnly(Page().InstrumentList(), names);
        Page().OnBnClickedSendToPc();
        WaitForJobs();
    }
    // Holds the boxes in the order they were shown since the test began. back() is the latest one,
    // while a comparison of the whole vector also proves that no other box appeared.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const ShownBox& box : m_prompts.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    bool Logged(const std::string& line) const { return CountLogLines(line) > 0; }
    // Counts entries equal to the whole line, not entries containing it, so a test can tell one
    // report of an error from two.
    int CountLogLines(const std::string& line) const {
        const std::vector<std::string> lines = LogEntries();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // In Qt, setChecked() emits no clicked() and setCurrentIndex() no activated(), so the page's
    // handlers are called by hand after each change. The kind serves as the index of its row in
    // the combo box.
    void ChooseReport(int type) {
        Page().GenerateCheck()->setChecked(true);
        Page().OnBnClickedGenerateReport();
        Page().ReportCombo()->setCurrentIndex(type);
        Page().OnCbnSelchangeReportType(type);
    }

    // Declared before m_page so that, even without TearDown, members are destroyed in the order
    // the parent link needs: the page first, then its host.
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CDataLoggerDlg> m_page;
};

TEST_F(DataLoggerDlgTest, ListsTheInstrumentsFilesAfterDotDot) {
    InstrumentSimulator& sim = StartInstrument();
    EXPECT_EQ(Texts(Page().InstrumentList()), QStringList{"DATALOGGER"});
    List();
    // An instrument without files still gives a listing, whose one row leads back.
    EXPECT_EQ(Texts(Page().InstrumentList()), QStringList{".."});
    EXPECT_TRUE(Logged("Listing Datalogger files"));

    sim.AddInstrumentFile("0A", "ALPHA", "a");
    sim.AddInstrumentFile("0A", "BETA", "b");
    Page().OnNmDblclkInstrumentList(Page().InstrumentList()->item(0)); // ".." goes back
    List();
    // The order is part of the check: BETA stands above ALPHA although ALPHA was added first, and
    // both come after "..".
    EXPECT_EQ(Texts(Page().InstrumentList()), (QStringList{"..", "BETA", "ALPHA"}));
    EXPECT_TRUE(Page().InstrumentList()->isEnabled());
    EXPECT_TRUE(Page().SendButton()->isEnabled());
    EXPECT_FALSE(g_bDataloggerBusy);
    EXPECT_TRUE(Page().StatusLabel()->text().isEmpty());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(DataLoggerDlgTest, ListingRefusalsNameTheCause) {
    // Built while no instrument has been started, so the first listing meets a missing connection.
    Page();
    List();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"T59"});
    EXPECT_TRUE(Logged("Check equipment connectivity"));

    StartInstrument();
    // Changed after the instrument was started: the link works and only the identity is wrong,
    // which gives a different box and log line from the missing connection above.
    g_pEquipmentInfo->ModifyIdentity([](EquipmentIdentity& identity) { identity.familyId = 99; });
    List();
    EXPECT_EQ(BoxTexts().back(), "T142");
    EXPECT_TRUE(Logged("Wrong family ID found."));
    EXPECT_EQ(Texts(Page().InstrumentList()), QStringList{"DATALOGGER"});
}

TEST_F(DataLoggerDlgTest, ReceivesTheSelectedFilesIntoTheWorkingFolder) {
    InstrumentSimulator& sim = StartInstrument();
    // The two files differ in content, so bytes stored under the wrong name would show in the
    // comparisons below.
    const std::string first = DataloggerFileBytes(UniformDataloggerFile(2, {0, 4}, 3, 23));
    const std::string second = DataloggerFileBytes(UniformDataloggerFile(5, {0, 4}, 90));
    sim.AddInstrumentFile("0A", "ALPHA", first);
    sim.AddInstrumentFile("0A", "BETA", second);
    List();
    Receive({"ALPHA", "BETA"});
    // The stored name is the instrument's name with ".dl" added: ALPHA becomes ALPHA.dl in the
    // working folder.
    EXPECT_EQ(ReadText(Working("ALPHA.dl")), first);
    EXPECT_EQ(ReadText(Working("BETA.dl")), second);
    // One box for the whole transfer, not one for each file.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"T293"});
    EXPECT_EQ(m_prompts.Boxes().back().caption, "T100");
    EXPECT_TRUE(Logged("DataLogger file(s) received successfully"));
    // The logged command is "*?FL", the "0A" under which the file was added, and the file's name.
    EXPECT_TRUE(Logged("Result for the command *?FL0AALPHA : Success"));
    EXPECT_EQ(Texts(Page().PcList()), (QStringList{"ALPHA.dl", "BETA.dl"}));
    // A successful receive leaves the port open; the failing one in the next test closes it.
    EXPECT_TRUE(g_SerialPort.IsOpen());
}

TEST_F(DataLoggerDlgTest, ASecondFailingFileKeepsTheFirstAndClosesThePort) {
    InstrumentSimulator& sim = StartInstrument();
    const std::string first = DataloggerFileBytes(UniformDataloggerFile(2, {0, 4}, 3));
    sim.AddInstrumentFile("0A", "ALPHA", first);
    List();
    Page().InstrumentList()->addItem("GONE"); // listed, but no longer on the instrument
    Receive({"ALPHA", "GONE"});
    EXPECT_EQ(ReadText(Working("ALPHA.dl")), first);
    EXPECT_FALSE(fs::exists(Working("GONE.dl")));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"T63"});
    EXPECT_TRUE(Logged("Failed to receive file(s), check equipment connectivity"));
    EXPECT_FALSE(g_SerialPort.IsOpen());
    // The failure sends the list back to the top level, so the files must be listed again before
    // another receive.
    EXPECT_EQ(Texts(Page().InstrumentList()), QStringList{"DATALOGGER"});
    EXPECT_TRUE(Page().SendButton()->isEnabled());
}

// The frame carries no checksum: a file whose end came as the instrument's idle XONs over a lossy
// line is refused by the datalogger reader, stored nowhere, and the box and the log say why.
TEST_F(DataLoggerDlgTest, AFileTheDataloggerReaderRefusesIsAFailedReceive) {
    InstrumentSimulator& sim = StartInstrument();
    std::string arrived = DataloggerFileBytes(UniformDataloggerFile(2, {0, 4}, 3, 23));
    // Overwrites everything from byte 40 to the end with the same number of XON bytes. The size
    // stays right and only the content is wrong, so a check of the length alone would not notice.
    arrived.replace(40, arrived.size() - 40, arrived.size() - 40, '\x11');
    sim.AddInstrumentFile("0A", "ALPHA", arrived);
    std::string followed = DataloggerFileBytes(UniformDataloggerFile(2, {0, 4}, 3, 23));
    // Here the file itself is whole and five bytes too many follow it, which is the count the
    // reader names in the last check of this test.
    followed += std::string(5, '\x11');
    sim.AddInstrumentFile("0A", "BETA", followed);
    List();
    Receive({"ALPHA"});
    EXPECT_FALSE(fs::exists(Working("ALPHA.dl")));
    // The reader's reason stands between the two.
    const std::string start = "The file from the equipment does not read, nothing stored : ";
    const std::string end = " : " + Working("ALPHA.dl");
    const std::vector<std::string> log = LogEntries();
    // Finds the entry by its fixed start and end. The size condition keeps the two from
    // overlapping and demands at least one character of reason between them.
    const auto logged = std::find_if(log.begin(), log.end(), [&](const std::string& entry) {
        return entry.starts_with(start) && entry.ends_with(end) &&
               entry.size() > start.size() + end.size();
    });
    ASSERT_NE(logged, log.end()) << WholeLog();
    const std::string reason =
        logged->substr(start.size(), logged->size() - start.size() - end.size());
    // The reason cut out of the log is expected word for word in the box, so the user and the log
    // are told the same thing.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"T63\nALPHA.dl : " + reason});
    EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");
    EXPECT_TRUE(Texts(Page().PcList()).isEmpty());

    // The failed receive put the list back to its top level, so BETA has to be listed again before
    // it can be selected.
    List();
    Receive({"BETA"});
    EXPECT_FALSE(fs::exists(Working("BETA.dl")));
    EXPECT_EQ(BoxTexts().back(), "T63\nBETA.dl : 5 bytes follow the last test point");
}

// A frame that runs on past the length it gave fails its receive; the instrument goes on sending
// the rest, and the next listing waits for a quiet line before its first command.
TEST_F(DataLoggerDlgTest, AFrameLongerThanItsLengthLeavesTheNextListingAQuietLine) {
    LinkTiming timing = CurrentLinkTiming();
    // Set before the instrument starts. The line must stay silent for 500 ms before it counts as
    // quiet, and the wait for that is bounded by kEventBoundMs.
    timing.stoppedReceiveQuietMs = 500;
    timing.stoppedReceiveBoundMs = kEventBoundMs;
    SetLinkTiming(timing);
    InstrumentSimulator& sim = StartInstrument();
    const std::string file = DataloggerFileBytes(UniformDataloggerFile(20, {0, 4}, 300));
    // Guards the set-up: the file must be far longer than the length declared below, or too little
    // would still be on its way when the receive stops.
    ASSERT_GT(file.size(), 20'000u);
    sim.AddInstrumentFile("0A", "ALPHA", file);
    List();
    sim.SetFrameLengthText("00000400");
    // Cuts after 1000, 2000, 3000 bytes and so on. With more than 20,000 bytes there are at least
    // 20 cuts, so the frame arrives in many pieces and its tail comes after the receive has
    // failed.
    std::vector<size_t> cuts;
    for (size_t at = 1000; at < file.size(); at += 1000)
        cuts.push_back(at);
    sim.SetFrameSplit(cuts, 2);
    Receive({"ALPHA"});
    EXPECT_FALSE(fs::exists(Working("ALPHA.dl")));
    EXPECT_TRUE(
        LoggedStartingWith("Data received from the equipment beyond the declared file length : "));
    List();
    EXPECT_EQ(Texts(Page().InstrumentList()), (QStringList{"..", "ALPHA"}));
    // Still the one box of the failed receive: the second listing succeeded without a complaint,
    // although bytes of the old frame were still arriving.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"T63"});
}

TEST_F(DataLoggerDlgTest, AListedNameThatIsNoPlainFileNameIsRefused) {
    InstrumentSimulator& sim = StartInstrument();
    sim.AddInstrumentFile("0A", "../x", "outside");
    List();
    ASSERT_EQ(Texts(Page().InstrumentList()), (QStringList{"..", "../x"}));
    Receive({"../x"});
    EXPECT_TRUE(Logged("File name refused for a file from the equipment : ../x"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"T63"});
    // Joined to the working folder, "../x.dl" would lie one level up, beside BrantixFile, which is
    // the path checked here.
    EXPECT_FALSE(fs::exists(g_strUserFolder + "/x.dl"));
    // The name is refused before anything is asked of the instrument: no line it received begins
    // with the command that fetches a file.
    for (const std::string& line : sim.ReceivedLines())
        EXPECT_EQ(line.rfind("*?FL", 0), std::string::npos) << line;
}

// A listing or receive that ends with an error: the page comes back as its road's failure
// leaves it, one box of that road says so, and the day log has one line with the reason.
TEST_F(DataLoggerDlgTest, AJobThatFailsRestoresThePageWithItsRoadsBox) {
    struct Case {
        const char* job;
        std::function<void()> road;
        std::string box;
    };
    // ALPHA is not on the instrument, so nothing gets selected for the receive. The box expected
    // is still the one for the thrown error, not the T292 that an empty selection gives in
    // ReceiveNeedsAnInstrumentAndFileItems.
    const Case cases[] = {
        {"Datalogger file listing", [this] { List(); }, "T291"},
        {"Datalogger file receive", [this] { Receive({"ALPHA"}); }, "T63"},
    };
    StartInstrument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        CDataLoggerDlg* page = &Page();
        // The hook is called with the running job and lets jobs of another description pass. The
        // name is copied into the lambda, so the hook does not depend on the loop's case.
        SetJobRunHook([page, job = std::string(c.job)](const Job& running) {
            if (running.Description() != job)
                return;
            // Puts the page in the state of a transfer under way, so that the checks below prove
            // the failure road undoes it. The widgets are changed through PostToGui because the
            // hook runs in the job, and Qt widgets may be touched only on the GUI thread.
            g_bDataloggerBusy = true;
            PostToGui(page, [page] {
                page->DisablePage();
                page->StatusLabel()->setText("busy");
            });
            throw std::runtime_error("the port went away");
        });
        // Boxes add up over the cases, so the count before the road is kept to prove that it adds
        // exactly one.
        const size_t boxes = BoxTexts().size();
        c.road();
        SetJobRunHook({});
        for (QWidget* control : std::initializer_list<QWidget*>{
                 Page().PcList(), Page().FolderEdit(), Page().GenerateCheck(),
                 Page().InstrumentList(), Page().SendButton()})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_FALSE(g_bDataloggerBusy);
        EXPECT_TRUE(Page().StatusLabel()->text().isEmpty());
        EXPECT_EQ(Texts(Page().InstrumentList()), QStringList{"DATALOGGER"});
        ASSERT_EQ(BoxTexts().size(), boxes + 1);
        EXPECT_EQ(BoxTexts().back(), c.box);
        EXPECT_EQ(CountLogLines(std::string(c.job) + " ended with an error : the port went away"),
                  1);
    }
}

TEST_F(DataLoggerDlgTest, ReceiveNeedsAnInstrumentAndFileItems) {
    Page();
    // Neither an instrument nor a selection is there. The box is the one for the missing
    // instrument, so the connection is checked before the selection.
    Receive({});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"T69"});
    EXPECT_TRUE(Logged("Equipment not detected"));
    InstrumentSimulator& sim = StartInstrument();
    sim.AddInstrumentFile("0A", "ALPHA", "a");
    Receive({});
    EXPECT_EQ(BoxTexts().back(), "T292");
    List();
    // ".." in the selection refuses the whole request: ALPHA, which could have been fetched, is
    // not stored either.
    Receive({"..", "ALPHA"});
    EXPECT_EQ(BoxTexts().back(), "T160");
    EXPECT_FALSE(fs::exists(Working("ALPHA.dl")));
}

TEST_F(DataLoggerDlgTest, ViewHandsTheCheckedFilesToTheChosenKind) {
    // The extension is in capitals, and the files are listed all the same. Their content does not
    // matter, because the recording opener takes the request in place of a real report.
    for (const char* name : {"A.DL", "B.DL", "C.DL"})
        WriteText(Working(name), "x");
    RecordingOpener opener(TdtReport);
    CheckAll(Page().PcList());
    Page().OnBnClickedView();
    // Files are ticked, but "Generate Report" is not and no kind is chosen, so View stops with a
    // box.
    EXPECT_EQ(BoxTexts().back(), "T290");

    ChooseReport(TdtReport);
    // Deleted behind the page's back: the row is still listed and ticked. View then names the
    // absent file and hands nothing to the opener, not even the two files that are still there.
    fs::remove(Working("A.DL"));
    Page().OnBnClickedView();
    EXPECT_EQ(BoxTexts().back(), "A.DL: T91");
    EXPECT_TRUE(opener.requests.empty());
    EXPECT_TRUE(Page().ViewButton()->isEnabled());

    WriteText(Working("A.DL"), "x");
    Page().OnBnClickedView();
    ASSERT_EQ(opener.requests.size(), 1u);
    // Each name is followed by a semicolon, the last one included. The folder travels separately,
    // so the names carry no path.
    EXPECT_EQ(opener.requests[0].fileList, "A.DL;B.DL;C.DL;");
    EXPECT_EQ(opener.requests[0].folder, g_strUserFolder + "/BrantixFile");
    EXPECT_EQ(opener.requests[0].page, &Page());
    EXPECT_EQ(Page().m_nCheckedCount, 3);
    EXPECT_TRUE(Page().ViewButton()->isEnabled());

    // Without a ticked file, View also unticks "Generate Report", disables the combo box and
    // clears the kind, so a kind has to be chosen anew.
    for (int row = 0; row < Page().PcList()->count(); ++row)
        Page().PcList()->item(row)->setCheckState(Qt::Unchecked);
    Page().OnBnClickedView();
    EXPECT_EQ(BoxTexts().back(), "T289");
    EXPECT_FALSE(Page().GenerateCheck()->isChecked());
    EXPECT_FALSE(Page().ReportCombo()->isEnabled());
    EXPECT_EQ(Page().ReportCombo()->currentIndex(), -1);
}

TEST_F(DataLoggerDlgTest, KindsWithoutAnOpenerCannotBeChosen) {
    // The opener is taken away before the page is first built. It belongs to the program, not to
    // the page, so the last line puts it back for the tests that follow.
    const ReportOpener saved = SetReportOpener(NimboReport, {});
    auto* model = qobject_cast<QStandardItemModel*>(Page().ReportCombo()->model());
    EXPECT_FALSE(model->item(NimboReport)->isEnabled());
    EXPECT_TRUE(model->item(GenericReport)->isEnabled());
    EXPECT_EQ(Page().ReportCombo()->itemText(GenericReport), "T602");
    SetReportOpener(NimboReport, saved);
}

TEST_F(DataLoggerDlgTest, TheGenericPanelLivesOnTheFrameUntilItIsStale) {
    WriteText(Working("A.dl"), DataloggerFileBytes(UniformDataloggerFile(2, {0}, 2)));
    CheckAll(Page().PcList());
    ChooseReport(GenericReport);
    Page().OnBnClickedView();
    // The generic report is a panel inside the page, not a modal window: it is there as soon as
    // View returns, with no dialog script and no wait.
    auto* panel = qobject_cast<CBrantixRepDlg*>(Page().ReportWindow());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), Page().ReportFrame()->geometry());
    EXPECT_TRUE(panel->isVisible());
    // View stays disabled while the panel is open; the modal kinds give it back once their window
    // has closed.
    EXPECT_FALSE(Page().ViewButton()->isEnabled());

    Page().OnCloseUtilities();
    EXPECT_EQ(Page().ReportWindow(), nullptr);
    EXPECT_FALSE(Page().GenerateCheck()->isChecked());

    ChooseReport(GenericReport);
    Page().OnBnClickedView();
    ASSERT_NE(Page().ReportWindow(), nullptr);
    // The second way to close the panel: unticking the box, where the first was OnCloseUtilities.
    Page().GenerateCheck()->setChecked(false);
    Page().OnBnClickedGenerateReport();
    EXPECT_EQ(Page().ReportWindow(), nullptr);
}

TEST_F(DataLoggerDlgTest, TheChosenFolderIsKeptInResourceXml) {
    const std::string chosen = g_strUserFolder + "/Logs";
    fs::create_directories(chosen);
    WriteText(chosen + "/M.dl", "x");
    EXPECT_EQ(Page().FolderEdit()->text().toStdString(), g_strUserFolder + "/BrantixFile");
    m_prompts.QueueChoice({chosen});
    Page().OnBnClickedBrowse();
    EXPECT_EQ(GetResourceSetting("3"), chosen);
    EXPECT_EQ(Texts(Page().PcList()), QStringList{"M.dl"});

    // Destroying the page and calling Page() again builds a new one, which can know the folder
    // only from the stored setting.
    m_page.reset();
    EXPECT_EQ(Page().m_strWorkingFolder, chosen);
    m_page.reset();
    // Removed while no page exists. The new page finds the stored folder gone and falls back to
    // BrantixFile.
    fs::remove_all(chosen);
    EXPECT_EQ(Page().m_strWorkingFolder, g_strUserFolder + "/BrantixFile");
}

// View through the kinds' own openers: the regulatory frame of kinds 0-3 (the IF box shown for
// satellite files of the ICT kinds only) and the certificate window of kind 5, each modal until
// its close box.
TEST_F(DataLoggerDlgTest, ViewOpensTheRegulatoryFramesAndTheCertificateWindow) {
    WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"Logo", ""}}));
    WriteText(Working("ter.dl"), DataloggerFileBytes(RegulatoryFile(1, 2, 4)));
    WriteText(Working("sat.dl"), DataloggerFileBytes(RegulatoryFile(1, 2, 4, 5)));
    WriteText(Working("nimbo.dl"), DataloggerFileBytes(NimboTerrestrialFile(4)));
    struct Case {
        int kind;
        const char* file;
        bool ifBox;
    };
    // Both conditions are needed for the box: sat.dl shows it for the two ICT kinds but not for
    // the TDT kinds, and ter.dl does not show it even for the ICT kinds.
    const Case cases[] = {{TdtReport, "sat.dl", false},       {IctReport, "sat.dl", true},
                          {FenitelIctReport, "sat.dl", true}, {FenitelTdtReport, "sat.dl", false},
                          {IctReport, "ter.dl", false},       {FenitelIctReport, "ter.dl", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.file);
        CheckOnly(Page().PcList(), c.file);
        ChooseReport(c.kind);
        bool shown = false;
        DialogScript script;
        // Armed before View is pressed: the frame is modal, so the checks and the closing must run
        // while it is open. `shown` proves that they ran, since expectations in a callback that is
        // not called cannot fail.
        script.Then<ReportHolder>([&](ReportHolder* frame) {
            shown = true;
            auto* page = qobject_cast<CTdt2006Dlg*>(frame->ReportArea()->widget());
            EXPECT_NE(page, nullptr);
            if (page) {
                // isVisibleTo() asks whether the box would be seen if the page were, so the answer
                // does not depend on the state of the windows around it.
                EXPECT_EQ(page->IfTestBox()->isVisibleTo(page), c.ifBox);
                EXPECT_EQ(page->m_strCurrentFile, c.file);
            }
            // Relies on the numbering of the kinds: among the cases here, the Fenitel ones are
            // numbered from FenitelIctReport upward.
            EXPECT_EQ(frame->windowTitle().startsWith("FENITEL"), c.kind >= FenitelIctReport);
            EXPECT_EQ(frame->parentWidget(), &Page());
            frame->close();
        });
        Page().OnBnClickedView();
        EXPECT_TRUE(WaitForReportOpening(Page()));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(Page().ViewButton()->isEnabled());
        EXPECT_TRUE(BoxTexts().empty());
    }

    CheckOnly(Page().PcList(), "nimbo.dl");
    ChooseReport(NimboReport);
    QStringList terrestrialFiles;
    DialogScript script;
    script.Then<CVM3NimboDlg>([this, &terrestrialFiles](CVM3NimboDlg* dialog) {
        for (int i = 0; i < dialog->TerrestrialFiles()->count(); ++i)
            terrestrialFiles << dialog->TerrestrialFiles()->itemText(i);
        EXPECT_EQ(dialog->parentWidget(), &Page());
        dialog->close();
    });
    Page().OnBnClickedView();
    EXPECT_TRUE(WaitForReportOpening(Page()));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(terrestrialFiles, QStringList{"nimbo.dl"});
    EXPECT_TRUE(Page().ViewButton()->isEnabled());
}

// View reads the checked files in a job: the page waits with a bar over its report frame, and a
// modal report opens once they are read.
TEST_F(DataLoggerDlgTest, ViewReadsTheFilesInAJobBeforeAModalReportOpens) {
    WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"Logo", ""}}));
    WriteText(Working("ter.dl"), DataloggerFileBytes(RegulatoryFile(1, 2, 4)));
    WriteText(Working("nimbo.dl"), DataloggerFileBytes(NimboTerrestrialFile(4)));
    const std::pair<int, const char*> roads[] = {{TdtReport, "ter.dl"}, {NimboReport, "nimbo.dl"}};
    for (const auto& [kind, file] : roads) {
        SCOPED_TRACE(kind);
        CheckOnly(Page().PcList(), file);
        ChooseReport(kind);
        bool opened = false;
        DialogScript script;
        // Asks only for a QDialog, so one script serves both the regulatory frame and the
        // certificate window.
        script.Then<QDialog>([&opened](QDialog* dialog) {
            opened = true;
            dialog->close();
        });
        Page().OnBnClickedView();
        // OnBnClickedView has returned while the files are still being read. Until the report
        // opens, the bar stands as the page's report window, and the list of files is locked.
        auto* bar = qobject_cast<ReportJobBar*>(Page().ReportWindow());
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->geometry(), Page().ReportFrame()->geometry());
        EXPECT_FALSE(Page().PcList()->isEnabled());
        // Checked before the wait: the dialog may open only after the job has reported.
        EXPECT_FALSE(opened);
        EXPECT_TRUE(WaitForReportOpening(Page()));
        EXPECT_TRUE(opened);
        EXPECT_TRUE(Page().PcList()->isEnabled());
        EXPECT_TRUE(Page().ViewButton()->isEnabled());
    }
}

// "Generate Report" works from the keyboard and from an accessibility tool as with the mouse:
// ticked, the report kinds and View can be used; unticked, they cannot.
TEST_F(DataLoggerDlgTest, GenerateReportFollowsTheBoxHoweverItIsTicked) {
    QCheckBox* box = Page().GenerateCheck();
    const struct {
        const char* how;
        std::function<void()> toggle;
    } ways[] = {
        {"Space",
         [box] {
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Space);
         }},
        {"accessibility toggle",
         [box] {
             QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
             // An ASSERT in a lambda leaves only the lambda. The box would then stay as it was,
             // and the checks after toggle() would fail too.
             ASSERT_NE(accessible, nullptr);
             ASSERT_NE(accessible->actionInterface(), nullptr);
             accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // The same way is used twice, once to tick and once to untick, so each round ends with the
        // box as it began.
        way.toggle();
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(Page().ReportCombo()->isEnabled());
        EXPECT_TRUE(Page().ViewButton()->isEnabled());
        way.toggle();
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(Page().ReportCombo()->isEnabled());
        EXPECT_FALSE(Page().ViewButton()->isEnabled());
        EXPECT_EQ(Page().ReportCombo()->currentIndex(), -1);
    }
}

// Closing the window and choosing another folder untick "Generate Report" and close the report,
// but leave the report kind chosen, as ticking the box again shows; the user unticking it
// clears the kind.
TEST_F(DataLoggerDlgTest, ThePageUntickingGenerateReportKeepsTheReportKind) {
    const std::string chosen = g_strUserFolder + "/Other";
    fs::create_directories(chosen);
    // One choice is enough, since only the "folder chosen" way opens the prompt.
    m_prompts.QueueChoice({chosen});
    const struct {
        const char* what;
        std::function<void()> untick;
    } ways[] = {
        {"window closed", [this] { Page().OnCloseUtilities(); }},
        {"folder chosen", [this] { Page().OnBnClickedBrowse(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ChooseReport(FenitelTdtReport);
        way.untick();
        EXPECT_FALSE(Page().GenerateCheck()->isChecked());
        EXPECT_FALSE(Page().ReportCombo()->isEnabled());
        EXPECT_FALSE(Page().ViewButton()->isEnabled());
        // click() emits clicked() and so takes the user's road, unlike the setChecked() of
        // ChooseReport. The kind is read after it to prove that the page kept it while the box was
        // unticked.
        Page().GenerateCheck()->click();
        EXPECT_TRUE(Page().ReportCombo()->isEnabled());
        EXPECT_EQ(Page().ReportCombo()->currentIndex(), FenitelTdtReport);
    }
    // The last round left the box ticked, so this click unticks it as a user would, and the kind
    // is cleared.
    Page().GenerateCheck()->click();
    EXPECT_EQ(Page().ReportCombo()->currentIndex(), -1);
    fs::remove_all(chosen);
}

TEST_F(DataLoggerDlgTest, AFileThatDoesNotParseShowsWhyAndOpensNoReport) {
    DlFile miscounted = UniformDataloggerFile(4, {MK_LEVEL, MK_VA}, 2);
    miscounted.plan.channelCount = 3; // four records and four descriptors follow
    const std::pair<std::string, std::string> files[] = {
        {"not a datalogger file", "wrong marker"},
        {DataloggerFileBytes(miscounted), "the plan counts 3 channels but holds 4 records"},
    };
    for (const auto& [bytes, reason] : files) {
        WriteText(Working("bad.dl"), bytes);
        // The regulatory kinds, each of which must refuse both files with the same box and the
        // same log line.
        for (int kind : {TdtReport, IctReport, FenitelIctReport, FenitelTdtReport}) {
            SCOPED_TRACE(reason + " " + std::to_string(kind));
            CheckAll(Page().PcList());
            ChooseReport(kind);
            bool opened = false;
            DialogScript script;
            // No frame is expected. The script is there to close one that opens after all, because
            // a modal frame would otherwise hold the test.
            script.Then<ReportHolder>([&opened](ReportHolder* frame) {
                opened = true;
                frame->close();
            });
            const size_t boxes = BoxTexts().size();
            Page().OnBnClickedView();
            EXPECT_TRUE(WaitForReportOpening(Page()));
            EXPECT_FALSE(opened);
            ASSERT_EQ(BoxTexts().size(), boxes + 1);
            // The box gives the file and a general text in the user's language; the exact reason,
            // such as "wrong marker", goes to the log.
            EXPECT_EQ(BoxTexts().back(), "bad.dl:" + LanguageText(TextId::NotADataloggerFile));
            EXPECT_EQ(Page().ReportWindow(), nullptr);
            EXPECT_TRUE(Page().ViewButton()->isEnabled());
            EXPECT_TRUE(Logged("Datalogger file refused : bad.dl : " + reason));
        }
    }
}

} // namespace
