/*
 * Drives the resource window as a user would, against a simulated instrument, a store folder on
 * disk and, in one test, a local FTP server. The fixture builds the window; a test fills the store
 * or the simulator, walks the panes by double-clicks, selects rows and calls the handler of a
 * button. Transfers run as jobs, so a test waits for Idle, then drains the posted events, and
 * after that reads panes, boxes, log and files. Answers to questions are queued before the step
 * that asks them. The exit tests close the window in the middle of a job and watch when it hides.
 */
#include "core/JobFailure.h"
#include "core/Settings.h"
#include "core/TextIds.h"
#include "link/JobExecution.h"
#include "link/LinkTiming.h"
#include "resources/ResourceStore.h"
#include "support/DataloggerFileBuilder.h"
#include "support/EventBound.h"
#include "support/FtpTestServer.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/main/ReturnMarks.h"
#include "ui/resources/ResourceDialogs.h"
#include "ui/resources/Resource_Update.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/UiText.h"
#include "update/UpdateTestFixture.h"

#include <QDesktopServices>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

QStringList Texts(QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Emits the list's own signal instead of sending mouse events, so the row need not be scrolled
// into view. The ASSERT leaves just this helper: when the row is missing the failure is recorded
// and the calling test goes on.
void DoubleClick(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    emit list->itemDoubleClicked(found.front());
}

// The pane's texts after its ".." row, which must be first.
QStringList TextsAfterUp(QListWidget* list) {
    // A pane without ".." in front yields a marker text, so the comparison in the test fails and
    // prints the reason instead of quietly losing a real first row.
    QStringList texts = Texts(list);
    if (texts.isEmpty() || texts.front() != "..")
        return {"(no .. first)"};
    texts.pop_front();
    return texts;
}

// Clears the selection first, because the roads work on what is selected and a row left over from
// an earlier step would be sent or deleted too.
void SelectOnly(QListWidget* list, const QString& text) {
    list->clearSelection();
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    found.front()->setSelected(true);
}

} // namespace

// Holds one window for each test, over a fresh store and scripted prompts. Tests that need an
// instrument start it themselves with StartComplete; the others run with no instrument at all.
class ResourceWindowTest : public UpdateTestFixture {
protected:
    void SetUp() override {
        UpdateTestFixture::SetUp();
        // Setting "1" is the transfer mode and "2" the store's folder. With "2" equal to the user
        // folder the options dialog shows Default, which the options test relies on.
        WriteText(g_strUserFolder + "/Resource.xml",
                  ConfigText("Resource", {{"1", "Binary"}, {"2", g_strUserFolder}}));
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"ComPort", "0"}}));
        m_main = std::make_unique<QWidget>();
        m_main->setObjectName("Velmora 3");
        // The parent owns the window, so deleting m_main deletes it as well.
        m_window = new Resource_Update(m_main.get(), m_marks,
                                       [](const std::string&, const std::string&,
                                          const std::string&) { return std::string(); });
        m_window->show();
    }
    // The order matters. The hook goes first so that it strikes no further job, then the jobs are
    // stopped and waited for while the window they report to still exists, and after that the
    // window is deleted with its parent.
    void TearDown() override {
        SetJobRunHook({});
        m_window->StopJobs();
        WaitUntil([&] { return !m_window->IsBusy(); });
        m_main.reset();
        UpdateTestFixture::TearDown();
    }
    // Sets the version by hand on the shared identity, on top of what StartInstrument has
    // prepared, so a test can go straight to the panes.
    InstrumentSimulator& StartComplete() {
        InstrumentSimulator& sim = StartInstrument();
        g_pEquipmentInfo->ModifyIdentity(
            [](EquipmentIdentity& identity) { identity.version = "3.10"; });
        return sim;
    }
    QListWidget* Pane(ResourcePane pane) const { return m_window->PaneList(pane); }
    // Waits for the job alone. What the job posted to the window may still be queued, so the tests
    // call DrainEvents after this and before they read a pane or a box.
    bool Idle() {
        return WaitUntil([&] { return !m_window->IsBusy(); });
    }
    std::string Store(const std::string& relative) const {
        return g_strUserFolder + "/Resource/" + relative;
    }
    // Double-clicks "PC" and then each folder of the path in the PC pane.
    void OpenPcFolder(const QStringList& path) {
        // Needs the pane at its root, where "PC" is a row. An empty path stops at the list of
        // models; {"VARDEX-II", "Datalogger"} ends two folders further down.
        QListWidget* pc = Pane(ResourcePane::Pc);
        DoubleClick(pc, "PC");
        for (const QString& folder : path)
            DoubleClick(pc, folder);
    }
    // The program waits longer than the instrument takes to give a file cut short up.
    static void SettleLongerThanTheInstrumentWaits() {
        LinkTiming timing = CurrentLinkTiming();
        // The extra 1000 ms lets the simulator leave its wait for the rest of a file before the
        // program sends anything else. A command sent earlier would be taken as file data and
        // lost.
        timing.interruptedSendSettleMs = kSimAbandonTransferMs + 1000;
        SetLinkTiming(timing);
    }
    // Gathers the texts of all boxes since the test began, so a test that loops compares against a
    // count taken before its step.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const ShownBox& box : m_prompts.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    ReturnMarks m_marks;
    std::unique_ptr<QWidget> m_main;
    // Owned by m_main as its child, so it must not be deleted here, and it dangles once TearDown
    // has reset m_main.
    Resource_Update* m_window = nullptr;
};

TEST(ResourceDropTest, OnlyThreePairsStartARoad) {
    const ResourcePane panes[] = {ResourcePane::Server, ResourcePane::Pc, ResourcePane::Equipment};
    int roads = 0;
    // Goes through all nine pairs, a pane dropped on itself included. Three hits here together
    // with the three pairs named below mean that the other six start nothing.
    for (ResourcePane source : panes)
        for (ResourcePane target : panes)
            roads += RoadForDrop(source, target) != DropRoad::None ? 1 : 0;
    EXPECT_EQ(roads, 3);
    EXPECT_EQ(RoadForDrop(ResourcePane::Server, ResourcePane::Pc), DropRoad::ServerToPc);
    EXPECT_EQ(RoadForDrop(ResourcePane::Pc, ResourcePane::Equipment), DropRoad::PcToEquipment);
    EXPECT_EQ(RoadForDrop(ResourcePane::Equipment, ResourcePane::Pc), DropRoad::EquipmentToPc);
    EXPECT_EQ(RoadForDrop(ResourcePane::Pc, ResourcePane::Server), DropRoad::None);
}

TEST_F(ResourceWindowTest, ListReceiveSendBackAndDeleteADataloggerFile) {
    InstrumentSimulator& sim = StartComplete();
    const std::string log = DataloggerFileBytes(UniformDataloggerFile(2, {0, 4}, 3));
    // "0A" is the instrument's code for the folder the pane calls Datalogger; the file has no
    // extension there.
    sim.AddInstrumentFile("0A", "LOG1", log);
    QListWidget* equipment = Pane(ResourcePane::Equipment);
    EXPECT_EQ(Texts(equipment), QStringList{"Equipment"});
    // The pane lists nothing until it is asked: the first step opens the root, the second starts
    // the job that reads the folder from the instrument.
    DoubleClick(equipment, "Equipment");
    DoubleClick(equipment, "Datalogger");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    EXPECT_EQ(Texts(equipment), (QStringList{"..", "LOG1"}));

    SelectOnly(equipment, "LOG1");
    m_window->OnEquipmentToPc();
    ASSERT_TRUE(Idle());
    // The received file gets the extension .dl, and the PC pane moves to the folder it was stored
    // in, though nobody opened that folder by hand.
    ASSERT_TRUE(DrainEvents());
    QListWidget* pc = Pane(ResourcePane::Pc);
    EXPECT_EQ(Texts(pc), (QStringList{"..", "LOG1.dl"}));
    EXPECT_EQ(m_window->PcState().model, "VARDEX-II");

    SelectOnly(pc, "LOG1.dl");
    // Drops what the simulator noted so far, so that the one received file counted below is the
    // one sent back.
    sim.ClearRecords();
    m_window->OnPcToEquipment();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(sim.ReceivedFiles().size(), 1u);
    // The bytes are the ones the instrument held at the start, so the way to the PC and back
    // changes nothing in the file.
    EXPECT_EQ(sim.ReceivedFiles()[0].data, log);
    EXPECT_TRUE(sim.ReceivedFiles()[0].complete);

    ASSERT_TRUE(DrainEvents());
    // The send has put the equipment pane back to its root, so the folder is opened again from
    // there before the file can be selected.
    DoubleClick(equipment, "Equipment");
    DoubleClick(equipment, "Datalogger");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    SelectOnly(equipment, "LOG1");
    // Deleting asks first, and the answer has to be in the queue before the handler runs.
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    m_window->OnDeleteFromEquipment();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    EXPECT_TRUE(sim.FolderFiles("0A").empty());
    EXPECT_EQ(Texts(equipment), QStringList{".."});
}

namespace {

// Notes what the window's message and status lines say at the moment each box opens, as the
// user reads them beside the box.
class LinesAtEachBox : public ScriptedPrompts {
public:
    explicit LinesAtEachBox(Resource_Update* window) : m_window(window) {}
    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                          BoxButtons buttons) override {
        // A box may be raised from a job's thread, but the labels belong to the window's thread.
        // The worker therefore hands the read over and blocks until it is done, which keeps the
        // lines as they were when the box opened. On the window's own thread the read is called
        // directly, as a blocking call to the same thread would deadlock.
        const auto read = [this] {
            // Message and status joined by a bar: an idle window with an empty status line gives
            // the idle text followed by "|".
            m_lines.push_back(m_window->MessageLabel()->text().toStdString() + "|" +
                              m_window->StatusLine()->text().toStdString());
        };
        if (QThread::currentThread() == m_window->thread())
            read();
        else
            QMetaObject::invokeMethod(m_window, read, Qt::BlockingQueuedConnection);
        return ScriptedPrompts::ShowMessage(text, caption, kind, buttons);
    }
    std::vector<std::string> Lines() const { return m_lines; }

private:
    Resource_Update* m_window;
    std::vector<std::string> m_lines;
};

} // namespace

// The box that says the files were sent comes once the window no longer says it is sending.
TEST_F(ResourceWindowTest, TheSuccessBoxOfASendComesAfterTheLinesOfTheSend) {
    InstrumentSimulator& sim = StartComplete();
    EnsureResourceFolders();
    WriteText(Store("VARDEX-II/Datalogger/LONG.dl"), std::string(5'000, 'l'));
    OpenPcFolder({"VARDEX-II", "Datalogger"});
    SelectOnly(Pane(ResourcePane::Pc), "LONG.dl");
    std::vector<ShownBox> boxes;
    std::vector<std::string> lines;
    {
        // These prompts take the place of the fixture's for this block, so the box of the send is
        // found here and not in m_prompts. The results are copied out before they are destroyed.
        LinesAtEachBox prompts(m_window);
        m_window->OnPcToEquipment();
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(DrainEvents());
        boxes = prompts.Boxes();
        lines = prompts.Lines();
    }
    // The prompts of the block are gone, so the fixture's are set again before anything else,
    // TearDown included, can show a box.
    SetPrompts(&m_prompts);
    EXPECT_EQ(sim.FileContent("0A", "LONG"), std::string(5'000, 'l'));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LanguageText(TextId::FilesSentSuccessfully));
    // One entry, since one box opened, and at that moment the message was back to idle and the
    // status line was empty.
    EXPECT_EQ(lines, std::vector<std::string>{LanguageText(TextId::ResourceIdle) + "|"});
}

// A plan or datalogger file that came over a lossy line with the instrument's idle XONs in place
// of its end does not read: the window's readers refuse it, it is stored nowhere, the failure box
// shows and the log says why.
TEST_F(ResourceWindowTest, AReceivedFileItsReaderRefusesIsAFailedReceive) {
    DlPlan plan;
    plan.records = {{"CH21", 471250, 474000, {}}, {"CH22", 479250, 482000, {}}};
    // Keeps the first 42 bytes of the plan and puts 18 XON bytes, 0x11, behind them, so the block
    // breaks off inside its data and has no proper end.
    const std::string planArrived = PlanBlockBytes(plan).substr(0, 42) + std::string(18, '\x11');
    std::string logArrived = DataloggerFileBytes(UniformDataloggerFile(2, {0, 4}, 3));
    // Overwrites all from byte 40 on with as many XONs as it removes. The file keeps its full
    // length, so a check of the size alone would not notice the damage.
    logArrived.replace(40, logArrived.size() - 40, logArrived.size() - 40, '\x11');
    // One row for each kind of file: the folder code and name on the instrument, the way through
    // the pane, the row as shown, and the path where a good file would be stored. The last field
    // is a reference, so the two strings above must outlive the table.
    const struct {
        const char* code;
        const char* name;
        QStringList folders;
        QString row;
        const char* stored;
        const std::string& arrived;
    } roads[] = {
        {"02",
         "DEMOTER",
         {"ChannelPlan", "Ter"},
         "DEMOTER(RW)",
         "ChannelPlan/Ter/DEMOTER.CAN",
         planArrived},
        {"0A", "LOG1", {"Datalogger"}, "LOG1", "Datalogger/LOG1.dl", logArrived},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        InstrumentSimulator& sim = StartComplete();
        sim.AddInstrumentFile(road.code, road.name, road.arrived);
        QListWidget* equipment = Pane(ResourcePane::Equipment);
        DoubleClick(equipment, "Equipment");
        // Each folder may start a job of its own, so the next name can be looked up just after the
        // last listing has arrived.
        for (const QString& folder : road.folders) {
            DoubleClick(equipment, folder);
            ASSERT_TRUE(Idle());
            ASSERT_TRUE(DrainEvents());
        }
        SelectOnly(equipment, road.row);
        // The boxes of the first file are still in the list when the second one runs; comparing
        // from this count on shows that each file brings exactly one box.
        const size_t boxesBefore = BoxTexts().size();
        m_window->OnEquipmentToPc();
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(DrainEvents());
        EXPECT_FALSE(std::filesystem::exists(Store(std::string("VARDEX-II/") + road.stored)));
        const std::vector<std::string> boxes = BoxTexts();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + boxesBefore, boxes.end()),
                  std::vector<std::string>{"TV-VARDEX-II T63"});
        EXPECT_TRUE(LoggedStartingWith("The file from the equipment does not read, nothing "
                                       "stored : "))
            << WholeLog();
    }
}

TEST_F(ResourceWindowTest, ExitDuringARoadHidesOnlyAfterTheJob) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", std::string(5000, 'x'));
    // Makes the transfer hang part of the way, so the job is surely still running when Exit is
    // pressed.
    sim.SetStallFrameAfter(200);
    QListWidget* equipment = Pane(ResourcePane::Equipment);
    DoubleClick(equipment, "Equipment");
    DoubleClick(equipment, "Datalogger");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    SelectOnly(equipment, "LOG1");
    m_window->OnEquipmentToPc();
    // The instrument has been asked for the file by now. Closing before this could meet a job that
    // has not begun its transfer.
    ASSERT_TRUE(sim.WaitForLine("*?FL0ALOG1", 1, kEventBoundMs));
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    m_window->OnClose();
    // The window is locked at once but stays on screen: the job must end first.
    EXPECT_FALSE(m_window->isEnabled());
    // Starts as true, so the check below can pass only if the poll saw the window hidden with no
    // job running. The state is taken in the same poll that first finds the window hidden, not
    // later when the job might have ended anyway.
    bool busyWhenHidden = true;
    ASSERT_TRUE(WaitUntil([&] {
        if (m_window->isVisible())
            return false;
        busyWhenHidden = m_window->IsBusy();
        return true;
    }));
    EXPECT_FALSE(busyWhenHidden);
    EXPECT_TRUE(Logged("User aborted in Resource Update and Resource Update exited"));
    // What had arrived of the 5000 bytes is not left in the store as a file.
    EXPECT_FALSE(
        std::filesystem::exists(g_strUserFolder + "/Resource/VARDEX-II/Datalogger/LOG1.dl"));
}

TEST_F(ResourceWindowTest, OptionsWriteAsSoonAsARadioIsClicked) {
    CResourceOption options(m_window);
    EXPECT_TRUE(options.BinaryRadio()->isChecked());
    EXPECT_TRUE(options.DefaultRadio()->isChecked());
    EXPECT_FALSE(options.BrowseButton()->isEnabled());
    options.TextRadio()->click();
    EXPECT_EQ(GetResourceSetting("1"), "Text");
    options.SpecificRadio()->click();
    EXPECT_TRUE(options.PathField()->text().isEmpty());
    EXPECT_TRUE(options.BrowseButton()->isEnabled());
    // No folder was queued, so the choice comes back empty and setting "2" keeps its value.
    options.BrowseButton()->click(); // the folder choice is cancelled
    EXPECT_EQ(GetResourceSetting("2"), g_strUserFolder);
    // A new dialog reads the settings again. The mode was written by the click, but Specific
    // writes nothing until a folder is chosen, so this one is back at Default.
    CResourceOption again(m_window);
    EXPECT_TRUE(again.TextRadio()->isChecked());
    EXPECT_TRUE(again.DefaultRadio()->isChecked());
}

TEST_F(ResourceWindowTest, FileAttributeClosesOnlyByOk) {
    ReadWrite dialog(m_window);
    dialog.show();
    EXPECT_TRUE(dialog.ReadWriteRadio()->isChecked());
    // Sends the keys to the widget that has the focus, as a keyboard would, since a focused button
    // could otherwise react to Return on its own. Neither these keys nor close() may end the
    // dialog, because the caller needs a chosen attribute.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, key);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    dialog.ReadOnlyRadio()->click();
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        button->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Chosen(), FileAttribute::ReadOnly);
}

TEST(ResourcePaneIconsTest, SixDistinctSixteenPixelPictures) {
    const PaneIcon icons[] = {PaneIcon::Root,     PaneIcon::Folder, PaneIcon::File,
                              PaneIcon::VardexII, PaneIcon::Vardex, PaneIcon::VardexHD};
    std::vector<QImage> images;
    for (PaneIcon icon : icons) {
        const QImage image = PaneIconImage(icon).pixmap(16, 16).toImage();
        ASSERT_FALSE(image.isNull()) << static_cast<int>(icon);
        EXPECT_EQ(image.size(), QSize(16, 16));
        // Compares pixels with each picture before it, 0+1+2+3+4+5 = 15 pairs for the six icons,
        // so two kinds drawn alike are caught wherever they stand in the list.
        for (const QImage& earlier : images)
            EXPECT_NE(image, earlier) << static_cast<int>(icon);
        images.push_back(image);
    }
}

TEST_F(ResourceWindowTest, PcPaneBrowsesTheStoreAndShowsEachKindItsFiles) {
    EnsureResourceFolders();
    // A folder in the store that is no model. The list of models below must leave it out.
    std::filesystem::create_directories(Store("Backup"));
    for (const char* file :
         {"VARDEX-II/Spectrum/a.sp.csv", "VARDEX-II/Spectrum/b.sp", "VARDEX-II/Spectrum/c.txt",
          "VARDEX-II/Datalogger/LOG1.dl", "VARDEX-II/Datalogger/notes.txt", "VARDEX-HD/Video/a.ts",
          "VARDEX-HD/Video/b.ts", "VARDEX-HD/Video/b.tsi"})
        WriteText(Store(file), "x");
    QListWidget* pc = Pane(ResourcePane::Pc);
    const QStringList models{"VARDEX", "VARDEX-HD", "VARDEX-II"};
    OpenPcFolder({});
    EXPECT_EQ(TextsAfterUp(pc), models);
    DoubleClick(pc, "..");
    EXPECT_EQ(Texts(pc), QStringList{"PC"});

    // What each kind shows: Spectrum takes .sp and .sp.csv but no .txt, and Datalogger takes .dl.
    // In the HD Video folder a.ts is left out as it has no .tsi index, while b.ts is shown without
    // its index as a row.
    const struct {
        QStringList path;
        QStringList shown;
    } folders[] = {
        {{"VARDEX-II", "Spectrum"}, {"a.sp.csv", "b.sp"}},
        {{"VARDEX-II", "Datalogger"}, {"LOG1.dl"}},
        {{"VARDEX-HD", "Video"}, {"b.ts"}},
    };
    for (const auto& folder : folders) {
        OpenPcFolder(folder.path);
        EXPECT_EQ(TextsAfterUp(pc), folder.shown) << folder.path.join("/").toStdString();
        EXPECT_EQ(m_window->PcState().kind, folder.path.back().toStdString());
        // Two steps up lead from the kind to the model and on to the list of models, and the third
        // back to the root, which the next round needs.
        DoubleClick(pc, "..");
        DoubleClick(pc, "..");
        EXPECT_EQ(TextsAfterUp(pc), models);
        DoubleClick(pc, "..");
        EXPECT_EQ(Texts(pc), QStringList{"PC"});
    }
}

// ".." into a model folder makes the model the kind: a file there is no kind's file (366).
TEST_F(ResourceWindowTest, ASendFromAModelFolderIsRefusedAsAWrongFolder) {
    InstrumentSimulator& sim = StartComplete();
    EnsureResourceFolders();
    WriteText(Store("VARDEX-II/Datalogger/LOG1.dl"), "in the kind folder");
    // The same name lies in both folders, so the refusal cannot come from a missing file, and a
    // send that wrongly went back to the kind folder would show up at the instrument.
    WriteText(Store("VARDEX-II/LOG1.dl"), "beside the kind folders");
    QListWidget* pc = Pane(ResourcePane::Pc);
    OpenPcFolder({"VARDEX-II", "Datalogger"});
    DoubleClick(pc, "..");
    EXPECT_EQ(m_window->PcState().kind, "VARDEX-II");
    SelectOnly(pc, "LOG1.dl");
    sim.ClearRecords();
    m_window->OnPcToEquipment();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::WrongResourceFolder)});
    EXPECT_TRUE(sim.ReceivedFiles().empty());
}

TEST_F(ResourceWindowTest, DeleteFromPcTakesAnHdVideoWithItsIndexInAnyCase) {
    EnsureResourceFolders();
    for (const char* file : {"VARDEX-HD/Video/CLIP.ts", "VARDEX-HD/Video/clip.TSI",
                             "VARDEX-HD/Video/other.ts", "VARDEX-HD/Video/other.tsi"})
        WriteText(Store(file), "x");
    QListWidget* pc = Pane(ResourcePane::Pc);
    OpenPcFolder({"VARDEX-HD", "Video"});
    SelectOnly(pc, "CLIP.ts");
    // Deleting on the PC is done when the call returns, so there is no job to wait for. CLIP.ts
    // takes clip.TSI with it although the case differs, and the index of the other video stays.
    m_window->OnDeleteFromPc();
    EXPECT_FALSE(std::filesystem::exists(Store("VARDEX-HD/Video/CLIP.ts")));
    EXPECT_FALSE(std::filesystem::exists(Store("VARDEX-HD/Video/clip.TSI")));
    EXPECT_TRUE(std::filesystem::exists(Store("VARDEX-HD/Video/other.tsi")));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(TextsAfterUp(pc), QStringList{"other.ts"});

    // Gone behind the pane's back: the row goes, and the failure is said and logged.
    std::filesystem::remove(Store("VARDEX-HD/Video/other.ts"));
    SelectOnly(pc, "other.ts");
    m_window->OnDeleteFromPc();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::LocalFileNotDeleted)});
    EXPECT_TRUE(Logged("File not found : " + Store("VARDEX-HD/Video/other.ts")));
    EXPECT_TRUE(TextsAfterUp(pc).isEmpty());
}

TEST_F(ResourceWindowTest, PcItemsDroppedOnTheEquipmentPaneAreSent) {
    InstrumentSimulator& sim = StartComplete();
    EnsureResourceFolders();
    WriteText(Store("VARDEX-II/Datalogger/LOG1.dl"), "dropped");
    OpenPcFolder({"VARDEX-II", "Datalogger"});
    SelectOnly(Pane(ResourcePane::Pc), "LOG1.dl");
    // Plays a drop without a mouse: the source pane packs its selected rows, and the target's
    // viewport gets the two events. The enter event has to come first, because Qt hands a drop to
    // the widget that accepted the drag.
    auto drop = [&](ResourcePane from, ResourcePane onto) {
        std::unique_ptr<QMimeData> data(m_window->PaneList(from)->DragData());
        QListWidget* target = Pane(onto);
        const QPoint centre = target->viewport()->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target->viewport(), &enter);
        QDropEvent event(QPointF(centre), Qt::CopyAction, data.get(), Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target->viewport(), &event);
    };
    // There is no road from the PC to the server, so this drop must not start a job.
    drop(ResourcePane::Pc, ResourcePane::Server);
    EXPECT_FALSE(m_window->IsBusy());
    drop(ResourcePane::Pc, ResourcePane::Equipment);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    ASSERT_EQ(sim.ReceivedFiles().size(), 1u);
    EXPECT_EQ(sim.ReceivedFiles()[0].data, "dropped");
    EXPECT_TRUE(sim.ReceivedFiles()[0].complete);
}

TEST_F(ResourceWindowTest, DragPictureHoldsTheSelectedRowsInView) {
    QListWidget* pc = Pane(ResourcePane::Pc);
    EnsureResourceFolders();
    OpenPcFolder({});
    // The ".." row and the three models, which makes rows 1 to 3 the models.
    ASSERT_EQ(pc->count(), 4);
    pc->clearSelection();
    EXPECT_TRUE(PaneDragPixmap(*pc).isNull());
    // Rows 1 and 3 are selected and row 2 between them is not; the picture still spans the whole
    // stretch from the first to the last.
    pc->item(1)->setSelected(true);
    pc->item(3)->setSelected(true);
    const QRect first = pc->visualItemRect(pc->item(1));
    const QRect last = pc->visualItemRect(pc->item(3));
    const QPixmap picture = PaneDragPixmap(*pc);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1. With rows 20
    // pixels high, row 1 starts at 20 and row 3 ends at 79, giving 79 - 20 + 1 = 60.
    EXPECT_EQ(picture.height(), last.bottom() - first.top() + 1);
    EXPECT_EQ(PaneDragArea(*pc).topLeft(), first.topLeft());
}

// A stopped boot-mode video send restarts the instrument; the window waits the (scaled) restart
// time of 18000 ms before it hides.
TEST_F(ResourceWindowTest, ExitDuringAVideoSendWaitsTheRestartTimeBeforeHiding) {
    InstrumentSimulator& sim = StartComplete();
    EnsureResourceFolders();
    // Large enough that the send is still under way after the two blocks waited for below.
    const std::string video(2'000'000, 'v');
    WriteText(Store("VARDEX-II/Video/big.ts"), video);
    OpenPcFolder({"VARDEX-II", "Video"});
    SelectOnly(Pane(ResourcePane::Pc), "big.ts");
    SettleLongerThanTheInstrumentWaits();
    m_window->OnPcToEquipment();
    // The digits 001e8480 in the line are the 2,000,000 bytes of the video in hexadecimal, so a
    // different size here needs a different line.
    ASSERT_TRUE(sim.WaitForLine("*LR001e84802800/usr/pvr/big.ts", 1, kEventBoundMs));
    ASSERT_TRUE(sim.WaitForBlocks(2, kEventBoundMs));
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    // Started before OnClose, so the measured time covers the whole wait the user sees.
    QElapsedTimer clock;
    clock.start();
    m_window->OnClose();
    EXPECT_EQ(m_window->StatusLine()->text(), UiText(TextId::PleaseWait));
    bool busyWhenHidden = true;
    bool enabledBeforeHidden = false;
    ASSERT_TRUE(WaitUntil([&] {
        if (m_window->isVisible()) {
            // Remembers whether any poll found the window usable while it was still on screen. One
            // such moment would let the user start a new transfer during the restart.
            enabledBeforeHidden = enabledBeforeHidden || m_window->isEnabled();
            return false;
        }
        busyWhenHidden = m_window->IsBusy();
        return true;
    }));
    EXPECT_GE(clock.elapsed(), CurrentLinkTiming().ScaleMs(18000));
    EXPECT_FALSE(enabledBeforeHidden);
    EXPECT_FALSE(busyWhenHidden);
    EXPECT_EQ(g_strActionWord.Get(), "");
    EXPECT_TRUE(m_window->StatusLine()->text().isEmpty());
    // The cut video may be on the simulator's list, but not as a file that arrived whole.
    for (const SimReceivedFile& file : sim.ReceivedFiles())
        EXPECT_FALSE(file.complete);
    // The instrument was restarted and is back at its baud, answering.
    EXPECT_EQ(sim.ReceivedLines().back(), "*RA");
    EXPECT_FALSE(LoggedStartingWith("XON not received for the command :*RA"));
    EXPECT_FALSE(LoggedStartingWith("XOFF not received for the command :*RA"));
    EXPECT_FALSE(sim.InBootMode());
    EXPECT_EQ(sim.HostBaud(), 115200);
}

// An instrument that keeps waiting for the rest of the video eats the restart: the user is told
// plainly that it stays in BOOT mode and must be switched off and on, and the window still hides.
TEST_F(ResourceWindowTest, ExitDuringAVideoSendToAnInstrumentThatKeepsWaitingSaysToSwitchItOff) {
    InstrumentSimulator& sim = StartComplete();
    // With 0 the simulator does not give up a broken transfer, so the restart command is swallowed
    // as part of the video.
    sim.SetAbandonTransferAfterMs(0);
    EnsureResourceFolders();
    WriteText(Store("VARDEX-II/Video/big.ts"), std::string(2'000'000, 'v'));
    OpenPcFolder({"VARDEX-II", "Video"});
    SelectOnly(Pane(ResourcePane::Pc), "big.ts");
    SettleLongerThanTheInstrumentWaits();
    m_window->OnPcToEquipment();
    ASSERT_TRUE(sim.WaitForBlocks(2, kEventBoundMs));
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    m_window->OnClose();
    ASSERT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T188", "T670\nT79"})); // Exit asks first
    // The restart did not take effect, which is why the second box has to tell the user what to
    // do.
    EXPECT_TRUE(sim.InBootMode());
}

// A stopped block send leaves the instrument in the middle of a file: the window says to wait
// while the instrument gives the file up, hides when it has, and the next send goes through.
TEST_F(ResourceWindowTest, ExitDuringABlockSendWaitsForTheInstrumentToGiveTheFileUp) {
    InstrumentSimulator& sim = StartComplete();
    EnsureResourceFolders();
    WriteText(Store("VARDEX-II/Datalogger/LONG.dl"), std::string(200'000, 'l'));
    WriteText(Store("VARDEX-II/Datalogger/NEXT.dl"), "next");
    OpenPcFolder({"VARDEX-II", "Datalogger"});
    SelectOnly(Pane(ResourcePane::Pc), "LONG.dl");
    SettleLongerThanTheInstrumentWaits();
    m_window->OnPcToEquipment();
    // Five blocks are through, so the stop falls inside the file and not before its start.
    ASSERT_TRUE(sim.WaitForBlocks(5, kEventBoundMs));
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    m_window->OnClose();
    // Waited for instead of read at once, because the line changes when the stopped send begins to
    // wait, which may be after OnClose has returned.
    ASSERT_TRUE(
        WaitUntil([&] { return m_window->StatusLine()->text() == UiText(TextId::PleaseWait); }));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
    EXPECT_FALSE(m_window->IsBusy());

    // Hiding does not destroy the window. It is shown again, with the PC pane back at its root,
    // and must work as before.
    m_window->show();
    OpenPcFolder({"VARDEX-II", "Datalogger"});
    SelectOnly(Pane(ResourcePane::Pc), "NEXT.dl");
    m_window->OnPcToEquipment();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    // Had the instrument still been waiting for LONG, these bytes would have been taken as the
    // rest of that file.
    EXPECT_EQ(sim.FileContent("0A", "NEXT"), "next") << WholeLog();
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::FilesSentSuccessfully));
}

namespace {

// Moves on by one character after a hit, so overlapping hits count: "aa" is found twice in "aaa".
// An empty part would be found at every position, one more time than the text has characters.
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct FailingRoad {
    // Must equal the job's description exactly; the hook picks its job by this text.
    const char* job;
    std::function<void(Resource_Update&)> start;
    std::optional<TextId> box; // the road's own failure box after the instrument's name
};

} // namespace

// Every job of the window that ends with an error gives back what its half run took (controls,
// Exit, the window, the blinking status line, the progress bar) and says so in one box.
TEST_F(ResourceWindowTest, ARoadThatEndsWithAnErrorGivesTheWindowBackAndSaysWhy) {
    // Gives the equipment a name and a known family with no instrument running. The name opens the
    // failure boxes, and the known family keeps the browse from detecting first.
    g_pEquipmentInfo->ModifyIdentity([](EquipmentIdentity& identity) {
        identity.name = "TV-VARDEX-II";
        identity.familyId = 20;
    });
    const FailingRoad roads[] = {
        {"Resource: server browse",
         [](Resource_Update& window) { window.OnDblClkServerList("VARDEX-II"); }, std::nullopt},
        {"Resource: server to PC", [](Resource_Update& window) { window.OnServerToPc(); },
         std::nullopt},
        {"Resource: PC to equipment", [](Resource_Update& window) { window.OnPcToEquipment(); },
         TextId::SendingFilesFailed},
        {"Resource: equipment to PC", [](Resource_Update& window) { window.OnEquipmentToPc(); },
         TextId::ReceivingFilesFailed},
        {"Resource: delete from equipment",
         [](Resource_Update& window) { window.OnDeleteFromEquipment(); },
         TextId::DeletingOnEquipmentFailed},
        {"Resource: equipment browse",
         [](Resource_Update& window) {
             window.OnDblClkEquipmentList("Equipment");
             window.OnDblClkEquipmentList("Datalogger");
         },
         TextId::ListingEquipmentFailed},
        {"Resource: equipment browse",
         [](Resource_Update& window) { // no family known yet: the browse detects
             // Changes the shared identity for good, so this row has to stay the last one.
             g_pEquipmentInfo->ModifyIdentity(
                 [](EquipmentIdentity& identity) { identity.familyId = -1; });
             window.OnDblClkEquipmentList("Equipment");
         },
         std::nullopt},
    };
    IResourceView& view = m_window->JobView();
    for (const FailingRoad& road : roads) {
        SCOPED_TRACE(road.job);
        const std::string description = road.job;
        // Runs for jobs in general, so those with another description are let through. The
        // description is copied into the hook, while the view is held by reference and belongs to
        // the window.
        SetJobRunHook([&view, description](const Job& job) {
            if (job.Description() != description)
                return;
            // Leaves the window as a half-finished road would: controls, Exit and the window
            // locked, the line blinking and the bar at 5 of 10. The throw then ends the job
            // without any step that would undo this.
            view.SetTransferControlsEnabled(false);
            view.SetExitEnabled(false);
            view.SetWindowEnabled(false);
            view.SetBlinking(true);
            view.SetProgressRange(10);
            view.SetProgress(5);
            throw std::runtime_error("the answer could not be read");
        });
        const std::string logLine =
            description + " ended with an error : the answer could not be read";
        // Boxes and log lines pile up over the rows. The two browse rows share one description and
        // so one log line, and the second is expected to find it one more time than before.
        const size_t boxesBefore = m_prompts.Boxes().size();
        const int linesBefore = Occurrences(WholeLog(), logLine);
        road.start(*m_window);
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(DrainEvents());
        // Removed before the checks, so that no job started later is made to fail.
        SetJobRunHook({});

        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(m_window->Button(i)->isEnabled()) << i;
        EXPECT_TRUE(m_window->OpenBrowseButton()->isEnabled());
        for (ResourcePane pane : {ResourcePane::Server, ResourcePane::Pc, ResourcePane::Equipment})
            EXPECT_TRUE(Pane(pane)->isEnabled());
        EXPECT_TRUE(m_window->ExitButton()->isEnabled());
        EXPECT_EQ(m_window->ExitButton()->text(), UiText(TextId::Exit));
        EXPECT_TRUE(m_window->isEnabled());
        EXPECT_FALSE(m_window->IsBlinking());
        EXPECT_TRUE(m_window->StatusLine()->text().isEmpty());
        EXPECT_EQ(m_window->ProgressBar()->value(), 0);
        const std::vector<std::string> boxes = BoxTexts();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        // A road with a failure text of its own shows the equipment's name and that text. The
        // others fall back to a general box, which has to name the job and carry the words of the
        // error.
        if (road.box) {
            EXPECT_EQ(boxes.back(), "TV-VARDEX-II " + LanguageText(*road.box));
        } else {
            EXPECT_NE(boxes.back().find(description), std::string::npos) << boxes.back();
            EXPECT_NE(boxes.back().find("the answer could not be read"), std::string::npos);
        }
        EXPECT_EQ(Occurrences(WholeLog(), logLine), linesBefore + 1);
    }
}

// Open Browse hands the folder the PC pane shows, or the store's Resource folder, to the desktop's
// file manager.
TEST_F(ResourceWindowTest, OpenBrowseOpensTheFolderThatIsShown) {
    EnsureResourceFolders();
    // Catches the addresses of the scheme "file" while it lives, so the test reads what would have
    // been opened.
    UrlRecorder folders("file");
    // The PC pane is at its root and shows no folder, so the store's Resource folder is used.
    m_window->OnOpenBrowse();
    OpenPcFolder({"VARDEX-II", "Skins"});
    m_window->OnOpenBrowse();
    ASSERT_EQ(folders.urls.size(), 2);
    EXPECT_EQ(folders.urls[0].toLocalFile().toStdString(), g_strUserFolder + "/Resource");
    EXPECT_EQ(folders.urls[1].toLocalFile().toStdString(), Store("VARDEX-II/Skins"));
    EXPECT_TRUE(BoxTexts().empty());
}

// The desktop's opener may start and still fail to open the folder: the user is told, with the
// folder and the opener's own words; an opener that succeeds brings no box.
TEST_F(ResourceWindowTest, OpenBrowseTheDesktopCannotOpenIsReportedWithTheOpenersReason) {
    EnsureResourceFolders();
    const fs::path opener = m_root / "opener";
    fs::create_directories(opener);
    const fs::path opened = m_root / "opened";
    WriteText((opener / "xdg-open").string(),
              "#!/bin/sh\n"
              "echo \"$1\" >> '" +
                  opened.string() +
                  "'\n"
                  "[ -e '" +
                  (m_root / "fails").string() +
                  "' ] || exit 0\n"
                  "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                  "exit 3\n");
    fs::permissions(opener / "xdg-open", fs::perms::owner_all);
    // Copied into a string, since the pointer from getenv may not survive the setenv that follows.
    const std::string path = std::getenv("PATH");
    // The new folder goes in front, so its xdg-open is found before the system's, while the shell
    // still finds its other programs.
    setenv("PATH", (opener.string() + ":" + path).c_str(), 1);
    const DesktopOpener desktop;
    // A running opener is a child process object of the DesktopOpener; with none left, its result
    // has been dealt with and a missing box is meaningful.
    const auto openerDone = [&] { return desktop.findChildren<QProcess*>().isEmpty(); };

    m_window->OnOpenBrowse();
    EXPECT_TRUE(WaitUntil(openerDone));
    EXPECT_TRUE(BoxTexts().empty());

    // From here on the script fails, with no change to PATH or to the script itself.
    WriteText((m_root / "fails").string(), "");
    m_window->OnOpenBrowse();
    EXPECT_TRUE(WaitUntil([&] { return !BoxTexts().empty(); }));
    EXPECT_TRUE(WaitUntil(openerDone));
    // The environment belongs to the whole test program. The checks since PATH was changed are
    // EXPECTs, which do not leave the test, so this line is reached even when one of them fails.
    setenv("PATH", path.c_str(), 1);
    const std::string folder = g_strUserFolder + "/Resource";
    // One line for each press: the opener was started both times with the plain folder path, and
    // the failure was not tried again.
    EXPECT_EQ(ReadText(opened.string()), folder + "\n" + folder + "\n");
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find(folder), std::string::npos) << BoxTexts()[0];
    EXPECT_NE(BoxTexts()[0].find("no method available for opening"), std::string::npos);
    EXPECT_EQ(m_prompts.Boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(Occurrences(WholeLog(), "No program of this desktop could open: " + folder + ": " +
                                          "xdg-open: no method available for opening"),
              1);
}

namespace {

// Draws the widget into an image and counts clearly red pixels. Pure red (255, 0, 0) counts; white
// fails on green and blue, and a grey such as (128, 128, 128) already on red.
int RedPixels(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            red += colour.red() > 200 && colour.green() < 80 && colour.blue() < 80 ? 1 : 0;
        }
    return red;
}

} // namespace

// The delete buttons write in red while they can be pressed, and look disabled when they cannot.
TEST_F(ResourceWindowTest, DisabledDeleteButtonsLoseTheirRed) {
    for (int deleteButton : {2, 4}) {
        QPushButton* button = m_window->Button(deleteButton);
        // Enabled by hand, so the colour is tested apart from the rules by which the window
        // enables its buttons.
        button->setEnabled(true);
        EXPECT_GT(RedPixels(*button), 0) << deleteButton;
        button->setEnabled(false);
        EXPECT_EQ(RedPixels(*button), 0) << deleteButton;
    }
}

// The server road starts with nothing selected in the PC pane and ends, also when it refuses,
// with the PC pane at its first item and in focus.
TEST_F(ResourceWindowTest, TheServerRoadLeavesThePcPaneFromTheTop) {
    FtpTestServer server((m_root / "ftp").string());
    // Without the Python server there is nothing to connect to, so the test is skipped and not
    // failed.
    if (!server.IsRunning())
        GTEST_SKIP() << "no Python interpreter with pyftpdlib";
    WriteText((m_root / "ftp/VARDEX-II/Datalogger/LOG1.dl").string(), "log");
    WriteText(g_strProgramFolder + "/Server.xml",
              ConfigText("Server", {{"FtpAddress", server.Address()},
                                    {"Username", "vardexii"},
                                    {"Password", "vardex2"}}));
    EnsureResourceFolders();
    // Sixty files, L100 to L159, make the list longer than the pane. Without a scroll bar to move,
    // the checks for a position of 0 would prove nothing.
    for (int i = 0; i < 60; ++i)
        WriteText(Store("VARDEX-II/Datalogger/L" + std::to_string(100 + i) + ".dl"), "x");
    QListWidget* pc = Pane(ResourcePane::Pc);
    QListWidget* serverPane = Pane(ResourcePane::Server);
    OpenPcFolder({"VARDEX-II", "Datalogger"});
    // Puts the pane in the opposite of the expected end state: last file selected, scrolled down,
    // focus on the server pane. Its ASSERTs confirm that, so the checks after each road see a
    // change made by the road itself.
    const auto scrolledDownWithLastSelected = [&] {
        SelectOnly(pc, "L159.dl");
        pc->scrollToBottom();
        serverPane->setFocus();
        ASSERT_GT(pc->verticalScrollBar()->value(), 0);
        ASSERT_EQ(m_window->focusWidget(), serverPane);
    };
    DoubleClick(serverPane, "Server");
    DoubleClick(serverPane, "VARDEX-II");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());

    scrolledDownWithLastSelected();
    m_window->OnServerToPc(); // nothing selected on the server: refused, the selection stays
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::SelectFilesFirst));
    EXPECT_EQ(pc->verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_window->focusWidget(), pc);
    // This refusal comes before the road touches the selection, so L159.dl is still selected.
    EXPECT_EQ(pc->selectedItems().size(), 1);

    scrolledDownWithLastSelected();
    SelectOnly(serverPane, "Datalogger"); // a folder at the account's root: refused
    m_window->OnServerToPc();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::SelectFileInFolder));
    EXPECT_EQ(pc->verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_window->focusWidget(), pc);
    // This refusal comes later than the one above, after the road has cleared the PC pane's
    // selection.
    EXPECT_TRUE(pc->selectedItems().isEmpty());

    DoubleClick(serverPane, "Datalogger");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    scrolledDownWithLastSelected();
    SelectOnly(serverPane, "LOG1.dl"); // downloaded, and the PC pane shows its folder afresh
    m_window->OnServerToPc();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    EXPECT_EQ(ReadText(Store("VARDEX-II/Datalogger/LOG1.dl")), "log");
    // The pane has been read again, as the new file is listed, and it still ends at the top with
    // nothing selected.
    ASSERT_FALSE(pc->findItems("LOG1.dl", Qt::MatchExactly).isEmpty());
    EXPECT_EQ(pc->verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_window->focusWidget(), pc);
    EXPECT_TRUE(pc->selectedItems().isEmpty());
}
