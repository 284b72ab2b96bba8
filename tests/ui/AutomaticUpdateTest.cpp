// The automatic update window against the simulated instrument and the local update server.
#include "ui/update/AutomaticUpdate.h"
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/ReminderStore.h"
#include "link/LinkTiming.h"
#include "support/DemoFirmware.h"
#include "support/OwnTime.h"
#include "support/TestFolders.h"
#include "support/ZipBuilder.h"
#include "ui/FirmwarePackage.h"
#include "ui/UiWait.h"
#include "ui/UpdateWindowFixture.h"
#include "ui/WindowHarness.h"
#include "ui/widgets/JobRunner.h"
#include "ui/widgets/ThemeButton.h"

#include <QLabel>
#include <QTimer>

#include <chrono>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Expected messages are looked up by number through LanguageText, so the tests compare with the
// product's own wording and hold no copy of it. Log lines are spelled out instead.
std::string Text(int number) {
    return LanguageText(TextId{number});
}

const char* const kAvailabilityServlet = "FirmwareAvailability";
const char* const kDownloadServlet = "FirmwareDownload";

} // namespace

// Drives the update the way a user does: the main window's check opens the automatic window, a
// queued box answer confirms, a button click starts the job, and WaitUntil follows the window's
// state flags until it ends. Results are then read from the boxes, the log, the firmware folder
// and the simulator's records. Boxes and log lines add up over a whole test, so tests that loop
// compare counts with the pass they are in.
class AutomaticUpdateWindow : public UpdateWindowFixture {
protected:
    // The server starts with its default options here. A test that needs others, such as a longer
    // image, calls StartServer again before it starts the window.
    void SetUp() override {
        UpdateWindowFixture::SetUp();
        StartServer();
    }
    // Loops call this again for the same servlet and rely on the newest reply being the one the
    // window gets.
    void Serve(const char* servlet, HttpTestReply reply) {
        m_server->Http().Serve(DemoUpdateServer::ServletPath(servlet), std::move(reply));
    }
    // Whatever the body, it is served under the demo archive's name. So Archive() and the
    // Demo-VARDEX-II folder stay the right places to look, even when the file behind the reply is
    // files.zip or evil.zip.
    void ServeArchive(HttpTestReply reply) {
        m_server->Http().Serve("/firmware/" + DemoArchiveName(VardexIIProfile()), std::move(reply));
    }

    AutomaticUpdate* Automatic() const { return m_window->AutomaticWindow(); }
    // The window object is there while hidden too, as tests read its fields after it has closed.
    // There is no null check, so m_window has to be created first.
    bool AutomaticShown() const { return Automatic()->isVisible(); }

    // The main window's check, up to the automatic window when the server offers firmware.
    void OpenAutomaticFromMain() {
        m_window->OnAutomaticUpdate();
        ASSERT_TRUE(WaitUntil([this] { return AutomaticShown(); }));
        DrainEvents();
    }
    // Queue the answer to the confirmation box before calling this. The wait relies on the click
    // having started the update by the time it returns: if IsUpdating() were still false then, the
    // wait would end at once. Its longer limit covers download, unpacking and the run on the
    // instrument together.
    void PressUpdateAndWait() {
        Automatic()->UpdateButton()->click();
        ASSERT_TRUE(WaitUntil([this] { return !Automatic()->IsUpdating(); }, 30000));
        DrainEvents();
    }
    // A detected instrument whose confirmed update is downloading the archive slowly.
    void StartThrottledDownload() {
        StartDetected();
        // The body is the server's real archive, only slowed down, so an update that is allowed to
        // go on can still unpack and run it.
        ServeArchive(
            HttpTestReply::File((m_root / "server" / DemoArchiveName(VardexIIProfile())).string())
                .Throttled(64, 100));
        OpenAutomaticFromMain();
        m_prompts->QueueAnswer(BoxAnswer::Yes);
        Automatic()->UpdateButton()->click();
        // The blinking shows that the download stage has begun, so whatever the test does next
        // falls within the download and not before it.
        ASSERT_TRUE(WaitUntil([this] { return Automatic()->IsDownloadBlinking(); }));
    }
    // Cancel, answered Yes: how long the window took to end the update.
    std::chrono::steady_clock::duration CancelWithYes() {
        // The answer has to be in the queue before the click, because the click is what brings up
        // the question.
        m_prompts->QueueAnswer(BoxAnswer::Yes);
        const auto cancelled = std::chrono::steady_clock::now();
        Automatic()->ExitButton()->click();
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(WaitUntil([this] { return !Automatic()->IsUpdating(); }));
        // Read before DrainEvents, so that the time spent on leftover events does not count
        // against the stop bound.
        const auto took = std::chrono::steady_clock::now() - cancelled;
        DrainEvents();
        return took;
    }
    std::vector<std::string> RequestedPaths() const {
        std::vector<std::string> paths;
        for (const HttpTestRequest& request : m_server->Http().Requests())
            paths.push_back(request.Path());
        return paths;
    }
    fs::path FirmwareFolder() const { return m_data / "Firmware/VARDEX-II"; }
    // The finished download under its final name. A partly written one is looked for separately,
    // with TemporariesIn on the same folder.
    fs::path Archive() const { return FirmwareFolder() / DemoArchiveName(VardexIIProfile()); }
};

TEST_F(AutomaticUpdateWindow, MainPathDownloadsUnpacksRunsOnTheInstrumentAndRedetects) {
    InstrumentSimulator& instrument = StartDetected();
    EXPECT_EQ(m_window->findChild<QLabel*>("StatusText")->text().toStdString(), Text(163));
    OpenAutomaticFromMain();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(Automatic()->Features().toStdString(), "Demo firmware of the local update server");
    EXPECT_EQ(Automatic()->AvailableVersion().toStdString(), "3.11");
    EXPECT_EQ(Automatic()->StatusLine()->text().toStdString(), Text(82));
    EXPECT_TRUE(Automatic()->UpdateButton()->isEnabled());

    m_prompts->QueueAnswer(BoxAnswer::Yes);
    PressUpdateAndWait();

    // Comparing the whole list also proves that no other box appeared: first the question with the
    // offered version, then the completion message.
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{Text(73) + " 3.11?", Text(46) + " 3.11.\n" + Text(47)}));
    EXPECT_TRUE(fs::exists(Archive()));
    EXPECT_TRUE(fs::exists(FirmwareFolder() / "Demo-VARDEX-II/Package.INI"));
    // 64 is the image length the server's default archive is compared with. Equality of the two
    // lists checks content, order and number of records, so a lost or repeated record fails the
    // test.
    const std::vector<std::string> records = ImageRecordLines(DemoImage(VardexIIProfile(), 64));
    EXPECT_EQ(instrument.ImageRecords(), records);
    // A completed update leaves no reminder file, whereas an aborted run and a refused archive do
    // leave one in the tests below.
    EXPECT_FALSE(fs::exists(ReminderFile()));
    EXPECT_EQ(CountInLog("Automatic Update successfully completed to the version : 3.11"), 1);
    EXPECT_FALSE(AutomaticShown());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(Automatic()->Features().isEmpty());
    WaitForScan();
    // The log holds the whole test: one scan from the start and one from after the update make 2.
    EXPECT_EQ(CountInLog("Worker thread created to check for available ports"), 2)
        << "no re-detection after the update";
    // The instrument runs what it received: Detect shows the new version, which is up to date.
    m_window->OnDetect();
    WaitForDetection();
    EXPECT_EQ(ValueText("VersionValue"), "3.11");
    EXPECT_EQ(m_window->findChild<QLabel*>("StatusText")->text().toStdString(), Text(30));
    EXPECT_FALSE(fs::exists(ReminderFile()));
}

// Up to date: the red blink of text 30; else box 65.
TEST_F(AutomaticUpdateWindow, CheckRepliesBlinkUpToDateOrShowBox65WithTheirLogLines) {
    StartDetected();
    for (const CheckReplyCase& check :
         CheckReplyCases("Server reports your equipment is up-to date")) {
        SCOPED_TRACE(check.reply);
        Serve(kAvailabilityServlet, HttpTestReply::Text(check.reply));
        // Boxes and log lines of earlier cases are still there, so each case notes where it starts
        // and checks only what it added.
        const size_t boxesBefore = m_prompts->Boxes().size();
        const int linesBefore = CountInLog(check.logLine);
        bool blinked = false, enabledDuringBlink = false;
        m_window->OnAutomaticUpdate();
        // The check has to be still running when OnAutomaticUpdate returns. Otherwise the wait
        // below would end on its first look, perhaps without having seen the blink.
        ASSERT_TRUE(m_window->IsCheckingForFirmware());
        // The condition doubles as a sampler: the blinking text is gone once the check ends, so it
        // has to be caught on one of the polls. The button's state is noted at the same moments,
        // and a single enabled sample is enough to fail.
        ASSERT_TRUE(WaitUntil([&] {
            if (m_window->StatusLine().toStdString() == Text(30)) {
                blinked = true;
                enabledDuringBlink |= Child("AutomaticUpdate")->isEnabled();
            }
            return !m_window->IsCheckingForFirmware();
        }));
        DrainEvents();
        EXPECT_EQ(blinked, check.upToDate);
        EXPECT_FALSE(enabledDuringBlink);
        EXPECT_TRUE(Child("Detect")->isEnabled());
        EXPECT_TRUE(Child("AutomaticUpdate")->isEnabled());
        EXPECT_FALSE(AutomaticShown());
        EXPECT_TRUE(m_window->StatusLine().isEmpty());
        EXPECT_EQ(CountInLog(check.logLine), linesBefore + 1);
        const std::vector<std::string> boxes = BoxTexts();
        // Takes the boxes from the old count to the end: with 1 box before and 2 now, it holds
        // just the second. An up-to-date reply has to leave it empty.
        const std::vector<std::string> added(
            boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end());
        EXPECT_EQ(added,
                  check.upToDate ? std::vector<std::string>{} : std::vector<std::string>{Text(65)});
    }
}

TEST_F(AutomaticUpdateWindow, CancelDuringTheDownloadAbortsItAndKeepsTheWindowReady) {
    // A fatal assertion inside a helper leaves only the helper. This wrapper stops the test as
    // well, which would otherwise cancel a download that never began.
    ASSERT_NO_FATAL_FAILURE(StartThrottledDownload());
    EXPECT_EQ(Automatic()->ExitButton()->text().toStdString(), Text(40));

    // Within the exit's bound for stopping jobs; unstopped, the throttled download runs on for
    // many seconds.
    EXPECT_LT(CancelWithYes(), StopWaitBound());

    EXPECT_EQ(BoxTexts().back(), Text(348));
    EXPECT_EQ(CountInLog("User abort in Automatic Update while downloading the firmware file"), 1);
    // An abort makes the transfer fail too, but it has to be logged as the user's abort alone and
    // not as a download error as well.
    EXPECT_EQ(CountInLog("Error in downloading firmware file from Server to PC"), 0);
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_EQ(TemporariesIn(FirmwareFolder()), std::vector<std::string>{});
    EXPECT_TRUE(AutomaticShown());
    EXPECT_TRUE(Automatic()->UpdateButton()->isEnabled());
    EXPECT_TRUE(Automatic()->NavButton(UpdateNav::Manual)->isEnabled());
    // The same button cancels during an update and exits otherwise. Text 40 during the download
    // and 29 now show that it has changed back.
    EXPECT_EQ(Automatic()->ExitButton()->text().toStdString(), Text(29));
    EXPECT_FALSE(Automatic()->IsDownloadBlinking());
}

// Cancel during the download asks; while the question is open the job finishes the download and
// waits there: nothing is unpacked and nothing reaches the instrument before the answer. Yes then
// ends the update with no record sent and nothing left on disk; No lets it go on to the end.
class HeldAbortQuestion : public AutomaticUpdateWindow,
                          public ::testing::WithParamInterface<BoxAnswer> {};

TEST_P(HeldAbortQuestion, TheJobWaitsAfterTheDownloadForTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartThrottledDownload());
    // StartThrottledDownload does not hand out the simulator it started, so it is taken from the
    // list.
    const InstrumentSimulator& instrument = *m_instruments.front();
    // The starting values are ones the checks below reject (false, -1 and 1), so the test also
    // fails if the question is never asked and the callback never runs.
    bool downloadEndedWhileOpen = false;
    int unzippedWhileOpen = -1;
    size_t recordsWhileOpen = 1;
    // The callback runs while the question is open, and the answer is given after it. The state
    // has to be copied there: after No the job goes on to unpack and send, and the evidence would
    // be gone.
    m_prompts->QueueHeldAnswer(GetParam(), [&] {
        // The job has ended its stage and waits at the next one: it can go no further.
        EXPECT_TRUE(WaitUntil([this] { return Automatic()->JobWaitsForAnswer(); }));
        downloadEndedWhileOpen = fs::exists(Archive());
        unzippedWhileOpen = CountInLog("Unzipping the downloaded firmware file");
        recordsWhileOpen = instrument.ImageRecords().size();
    });
    Automatic()->ExitButton()->click();
    // After No this wait spans the unpacking and the whole run on the instrument, hence the longer
    // limit.
    ASSERT_TRUE(WaitUntil([this] { return !Automatic()->IsUpdating(); }, 30000));
    DrainEvents();

    EXPECT_TRUE(downloadEndedWhileOpen);
    EXPECT_EQ(unzippedWhileOpen, 0);
    EXPECT_EQ(recordsWhileOpen, 0u);
    const std::vector<std::string> boxes = BoxTexts();
    // The confirmation and the abort question make 2 boxes. After No the completion message
    // follows as the third.
    ASSERT_EQ(boxes.size(), 2u + (GetParam() == BoxAnswer::No ? 1 : 0));
    EXPECT_EQ(boxes[1], Text(348));
    if (GetParam() == BoxAnswer::Yes) {
        EXPECT_TRUE(instrument.ImageRecords().empty());
        EXPECT_EQ(CountInLog("User abort in Automatic Update while downloading the firmware file"),
                  1);
        // The archive was complete while the question was open, so Yes has to delete a finished
        // file here and not just drop a partial one.
        EXPECT_FALSE(fs::exists(Archive()));
        EXPECT_FALSE(fs::exists(FirmwareFolder() / "Demo-VARDEX-II"));
        EXPECT_TRUE(AutomaticShown());
        EXPECT_TRUE(Automatic()->UpdateButton()->isEnabled());
        return;
    }
    EXPECT_EQ(instrument.ImageRecords(), ImageRecordLines(DemoImage(VardexIIProfile(), 64)));
    EXPECT_EQ(boxes.back(), Text(46) + " 3.11.\n" + Text(47));
}

INSTANTIATE_TEST_SUITE_P(Answers, HeldAbortQuestion,
                         ::testing::Values(BoxAnswer::Yes, BoxAnswer::No),
                         [](const ::testing::TestParamInfo<BoxAnswer>& info) {
                             // The name becomes the last part of the test's name, so a failure
                             // shows which answer it belongs to.
                             return info.param == BoxAnswer::Yes ? "Yes" : "No";
                         });

// Cancel while the archive is being unpacked asks about the update, not the download; Yes stops
// the unpacking within the stop bound and leaves neither the archive nor a folder: in an archive
// of many files, and in one of many folder entries, where no entry has data to unpack.
TEST_F(AutomaticUpdateWindow, CancelDuringTheUnpackAsksItsOwnQuestionAndYesLeavesNothing) {
    // Builds an archive of many tiny entries, so that the time goes into the number of entries and
    // not into their data. Folder names end in a slash, which is how ZIP marks a directory.
    const auto archiveOf = [this](const char* name, int count, bool folders) {
        std::vector<ZipEntrySpec> entries;
        for (int i = 0; i < count; ++i) {
            ZipEntrySpec entry = folders ? ZipFolder("d" + std::to_string(i) + "/")
                                         : ZipFile("f" + std::to_string(i) + ".txt", "x");
            entry.stored = true;
            entries.push_back(std::move(entry));
        }
        const fs::path path = m_root / name;
        EXPECT_TRUE(WriteZip(path.string(), entries));
        return path;
    };
    const std::pair<const char*, fs::path> archives[] = {
        {"files", archiveOf("files.zip", 20000, false)},
        {"folders", archiveOf("folders.zip", 50000, true)},
    };
    LinkTiming timing = CurrentLinkTiming();
    // The folder archive has exactly 50000 entries. The limit is raised to that number so that the
    // archive is unpacked, and can be cancelled, instead of being refused for its size. It is set
    // before the window starts.
    timing.unpackMaxEntries = 50000;
    SetLinkTiming(timing);
    InstrumentSimulator& instrument = StartDetected();
    // The log keeps the lines of the first archive, so the expected counts grow with the round: 1
    // for files, 2 for folders.
    for (int round = 1; const auto& [what, archive] : archives) {
        SCOPED_TRACE(what);
        ServeArchive(HttpTestReply::File(archive.string()));
        OpenAutomaticFromMain();
        m_prompts->QueueAnswer(BoxAnswer::Yes);
        Automatic()->UpdateButton()->click();
        // Waits for this round's own log line, so Cancel falls into the unpacking. Pressed
        // earlier, it would bring up the download's question, text 348.
        ASSERT_TRUE(WaitUntil(
            [&] { return CountInLog("Unzipping the downloaded firmware file") == round; }));

        EXPECT_LT(CancelWithYes(), StopWaitBound());

        EXPECT_EQ(BoxTexts().back(), Text(125) + "\n" + Text(180));
        // Guards the test itself: if the unpacking had finished before Cancel, the checks below
        // would say nothing about stopping it.
        EXPECT_EQ(CountInLog("Unzipping successful"), 0) << "the unpacking ended before Cancel";
        EXPECT_EQ(CountInLog("User abort in Automatic Update while unzipping the firmware file"),
                  round);
        EXPECT_EQ(CountInLog("Error in Unzipping"), 0);
        EXPECT_FALSE(fs::exists(Archive()));
        EXPECT_EQ(TemporariesIn(FirmwareFolder()), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(FirmwareFolder() / "Demo-VARDEX-II"));
        EXPECT_TRUE(instrument.ImageRecords().empty());
        EXPECT_TRUE(AutomaticShown());
        EXPECT_TRUE(Automatic()->UpdateButton()->isEnabled());
        ++round;
    }
}

// The files of an earlier unpack never take part: the new archive's package runs, and only it.
TEST_F(AutomaticUpdateWindow, AnEarlierUnpackOfTheSameNameIsReplacedWhole) {
    // The leftover folder has the name the new archive unpacks to, and holds a package with a
    // different, 3-line image.
    const fs::path old = FirmwareFolder() / "Demo-VARDEX-II";
    WriteImagePackage(m_program, old, "TV-VARDEX-II", "1A", IntelHexImage(3));
    // The new name matters: an old Package.INI would simply be overwritten. Only a file the new
    // archive does not contain shows whether the whole folder was replaced.
    fs::rename(old / "Package.INI", old / "ZZ.INI"); // read after the new Package.INI
    InstrumentSimulator& instrument = StartDetected();
    OpenAutomaticFromMain();
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    PressUpdateAndWait();

    // Had the leftover package been run as well, its records would follow the 64 expected ones and
    // the lists would differ.
    EXPECT_EQ(instrument.ImageRecords(), ImageRecordLines(DemoImage(VardexIIProfile(), 64)));
    EXPECT_FALSE(fs::exists(old / "ZZ.INI"));
    EXPECT_EQ(BoxTexts().back(), Text(46) + " 3.11.\n" + Text(47));
}

// What a server may write to disk is bounded: an endless archive and one that unpacks to more than
// the limit end in box 65 with their log lines, and leave nothing behind.
TEST_F(AutomaticUpdateWindow, RefusedDownloadsAndArchivesShowBox65AndLeaveNothing) {
    // Lowers the limits before the window starts, to the 1048576 bytes (1024 * 1024) named in the
    // log lines below, and returns the archive that goes over them when unpacked.
    const fs::path bomb = UseSmallTransferLimits();
    const struct {
        const char* what;
        HttpTestReply archive;
        const char* logLine;
    } cases[] = {
        {"endless", HttpTestReply::Endless(),
         "Error in downloading firmware file from Server to PC : the download is larger than the "
         "limit of 1048576 bytes"},
        {"bomb", HttpTestReply::File(bomb.string()),
         "Error in Unzipping : image.hex : the archive declares more than 1048576 bytes"},
    };
    StartDetected();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServeArchive(c.archive);
        OpenAutomaticFromMain();
        m_prompts->QueueAnswer(BoxAnswer::Yes);
        PressUpdateAndWait();
        EXPECT_EQ(BoxTexts().back(), Text(65));
        EXPECT_EQ(CountInLog(c.logLine), 1);
        // Both cases log this line with the same address, so it adds up: 1 after the first case, 2
        // after the second. The address comparison works only because c is a reference into the
        // array; a copy would never equal its first element.
        EXPECT_EQ(CountInLog("Error while downloading file from Server to PC :" +
                             m_server->ArchiveUrl(DemoArchiveName(VardexIIProfile()))),
                  &c == &cases[0] ? 1 : 2);
        EXPECT_FALSE(fs::exists(Archive()));
        EXPECT_FALSE(fs::exists(FirmwareFolder() / "Demo-VARDEX-II"));
        EXPECT_EQ(TemporariesIn(FirmwareFolder()), std::vector<std::string>{});
        EXPECT_TRUE(m_window->isVisible());
    }
}

TEST_F(AutomaticUpdateWindow, AbortingTheRunGivesCode10AndReturnsToRedetect) {
    // A run of 20000 lines is long enough to be interrupted: the test closes the window after
    // about 20 records, with nearly all of them still to send.
    StartServer({.imageLines = 20000});
    InstrumentSimulator& instrument = StartDetected();
    OpenAutomaticFromMain();
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    Automatic()->UpdateButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return instrument.ImageRecords().size() >= 20; }));
    // Makes sure the close below meets a running transfer and not an earlier stage of the update.
    ASSERT_TRUE(g_bTransferRunning);

    m_prompts->QueueAnswer(BoxAnswer::Yes);
    // Closing the window during the run asks the same kind of question as Cancel, so an answer has
    // to be queued first.
    Automatic()->close();
    ASSERT_TRUE(WaitUntil([this] { return !Automatic()->IsUpdating(); }));
    DrainEvents();

    EXPECT_EQ(BoxTexts().back(), Text(125) + "\n" + Text(180));
    EXPECT_LT(instrument.ImageRecords().size(), 20000u) << "the run was not stopped";
    EXPECT_EQ(
        CountInLog("Automatic Update process aborted due to user interruption for the version : "
                   "3.11"),
        1);
    EXPECT_TRUE(fs::exists(ReminderFile()));
    EXPECT_FALSE(AutomaticShown());
    EXPECT_TRUE(m_window->isVisible());
    WaitForScan();
    EXPECT_EQ(CountInLog("Worker thread created to check for available ports"), 2);
}

TEST_F(AutomaticUpdateWindow, ARefusedArchiveNameShowsBox346AndFetchesNothing) {
    StartDetected();
    // The servlet's reply is the archive's address and the version, joined by "<>". The version is
    // the usual one, so the .exe name is what sets this reply apart.
    Serve(kDownloadServlet,
          HttpTestReply::Text(m_server->Http().Url("/firmware/fw.exe") + "<>3.11"));
    OpenAutomaticFromMain();
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    PressUpdateAndWait();

    EXPECT_EQ(BoxTexts().back(), Text(346));
    EXPECT_EQ(CountInLog("Error while getting path for update"), 1);
    const std::vector<std::string> paths = RequestedPaths();
    // The server's own list of requests shows that the name was refused before anything was
    // fetched, which a missing file alone would not prove.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/firmware/fw.exe"), 0);
    EXPECT_FALSE(fs::exists(FirmwareFolder() / "fw.exe"));
    EXPECT_FALSE(AutomaticShown());
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(AutomaticUpdateWindow, AZipSlipArchiveShowsBox65AndWritesNothing) {
    const fs::path evil = m_root / "evil.zip";
    // The first entry is harmless and the second climbs two folders. Unpacked from Demo-VARDEX-II
    // it would land in Firmware, and from VARDEX-II in the data folder itself, so both places are
    // checked below.
    ASSERT_TRUE(WriteZip(evil.string(), {{.name = "Package.INI", .content = "NAME=x"},
                                         {.name = "../../escaped.txt", .content = "out"}}));
    StartDetected();
    ServeArchive(HttpTestReply::File(evil.string()));
    OpenAutomaticFromMain();
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    PressUpdateAndWait();

    EXPECT_EQ(BoxTexts().back(), Text(65));
    EXPECT_EQ(CountInLog("Error in Unzipping"), 1);
    EXPECT_FALSE(fs::exists(m_data / "Firmware/escaped.txt"));
    EXPECT_FALSE(fs::exists(m_data / "escaped.txt"));
    // The harmless entry must not stay behind either: one bad name refuses the archive as a whole.
    EXPECT_FALSE(fs::exists(FirmwareFolder() / "Demo-VARDEX-II/Package.INI"));
    EXPECT_TRUE(fs::exists(ReminderFile()));
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(AutomaticUpdateWindow, ShuttingDownDuringADownloadEndsAtOnceWithoutATemporaryFile) {
    ASSERT_NO_FATAL_FAILURE(StartThrottledDownload());
    // Closing only once a partial file is on disk gives the check for leftovers something to find.
    // Without this wait it could pass because nothing had been written yet.
    ASSERT_TRUE(WaitUntil([this] { return !TemporariesIn(FirmwareFolder()).empty(); }));

    const auto closing = std::chrono::steady_clock::now();
    // This closes the main window, and no answer is queued for it, unlike the cancel tests:
    // shutting down has to end the update by itself.
    m_window->close();
    ASSERT_TRUE(WaitUntil([this] { return !Automatic()->IsUpdating(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - closing, StopWaitBound());
    EXPECT_EQ(TemporariesIn(FirmwareFolder()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(Archive()));
}

// The start-up check: the offer hook is installed before the window starts, as the offer
// window will install it.
class ProgramVersionOffer : public AutomaticUpdateWindow {
protected:
    // A template whose Client.xml holds the given Rem_Date.
    void UseRemDate(const std::string& date) {
        // Works on a copy, so the source tree's template stays as it is. The copy does not
        // overwrite, so a test that calls this twice has to remove the folder in between. Call it
        // before the window is created, since the folder is passed on through the environment.
        const fs::path folder = m_root / "template";
        fs::copy(fs::path(VELMORA3_SOURCE_DIR) / "data/template", folder,
                 fs::copy_options::recursive);
        std::ifstream in(folder / "Client.xml", std::ios::binary);
        std::string client((std::istreambuf_iterator<char>(in)), {});
        in.close();
        const size_t at = client.find("<Rem_Date/>");
        ASSERT_NE(at, std::string::npos);
        // 11 is the length of the empty element "<Rem_Date/>", which is replaced whole by an
        // opening tag, the date and a closing tag.
        client.replace(at, 11, "<Rem_Date>" + date + "</Rem_Date>");
        std::ofstream(folder / "Client.xml", std::ios::binary) << client;
        ::setenv("VELMORA3_TEMPLATE", folder.c_str(), 1);
    }
    std::vector<std::string> StartAndCollectOffers() {
        std::vector<std::string> offers;
        m_window = std::make_unique<CVelmora30Dlg>(WindowOptionsForTests());
        // The hook writes into a local vector by reference, and has to be set before OnInitDialog,
        // which starts the check.
        m_window->SetProgramVersionOffer(
            [&offers](const ServerReply& reply) { offers.push_back(reply.text); });
        EXPECT_TRUE(m_window->OnInitDialog());
        m_window->show();
        EXPECT_TRUE(WaitUntil([this] { return !m_window->IsCheckingProgramVersion(); }));
        // Timer 15 (100 ms) was started as the check reported: it fires before a longer one
        // started after it.
        bool later = false;
        QTimer::singleShot(200, [&later] { later = true; });
        EXPECT_TRUE(WaitUntil([&later] { return later; }));
        // The window lives on in m_window after this function returns. The hook is removed so that
        // a late call cannot reach the vector that is gone by then.
        m_window->SetProgramVersionOffer({});
        return offers;
    }
    // The local date, dayOffset days of 86400 seconds from now, as day-month-year: 0 is today and
    // 1 is this time tomorrow. The text takes 10 characters and its terminator, which fits the 16
    // bytes.
    static std::string Date(int dayOffset) {
        const std::time_t when = std::time(nullptr) + dayOffset * 86400;
        std::tm local{};
        localtime_r(&when, &local);
        char text[16];
        std::strftime(text, sizeof text, "%d-%m-%Y", &local);
        return text;
    }
};

TEST_F(ProgramVersionOffer, ADueOfferReachesTheHookOnce) {
    StartServer({.offerProgram = true});
    const std::vector<std::string> offers = StartAndCollectOffers();
    // Comparing with a one-element list checks the address and also that the hook was called
    // exactly once.
    EXPECT_EQ(offers,
              std::vector<std::string>{m_server->Http().Url("/program/velmora3-setup.bin")});
    EXPECT_EQ(m_window->ProgramVersionReply().text, offers.front());
    EXPECT_EQ(CountInLog("New Velmora software version found in the Server"), 1);
}

TEST_F(ProgramVersionOffer, TodaysRemDateIsDueButTomorrowsIsNot) {
    StartServer({.offerProgram = true});
    UseRemDate(Date(1));
    EXPECT_TRUE(StartAndCollectOffers().empty());
    // The window goes before the data folder it works on. Both folders are then removed, so the
    // second start finds nothing of the first and takes its date from the new template.
    m_window.reset();
    fs::remove_all(m_data);
    fs::remove_all(m_root / "template");
    UseRemDate(Date(0));
    EXPECT_EQ(StartAndCollectOffers().size(), 1u);
}

TEST_F(ProgramVersionOffer, NoOfferForAnUpToDateOrFailingServlet) {
    for (const char* reply : {"", "java.lang.NullPointerException at http://x", "ServerError"}) {
        SCOPED_TRACE(reply);
        Serve("ProgramVersion", HttpTestReply::Text(reply));
        EXPECT_TRUE(StartAndCollectOffers().empty());
        // Ends this window before the next reply is served, so each reply meets a fresh start.
        m_window.reset();
    }
}

TEST_F(ProgramVersionOffer, AnUnreachableServerDoesNotHoldUpTheStart) {
    ::setenv("VELMORA3_SERVER", m_server->BaseUrl().c_str(), 1);
    // The server accepts the check but leaves it unanswered, which keeps the check pending while
    // the start is timed.
    Serve("ProgramVersion", HttpTestReply::Silent());
    // In the GUI thread's own time: a start that waited on the server would wait its deadline.
    const OwnTimer started;
    m_window = std::make_unique<CVelmora30Dlg>(WindowOptionsForTests());
    ASSERT_TRUE(m_window->OnInitDialog());
    EXPECT_LT(started.Own(), std::chrono::seconds(2));
    // Together with the time above, this shows that the start finished while the check was still
    // open, and not because it had failed early.
    EXPECT_TRUE(m_window->IsCheckingProgramVersion());
    const auto closing = std::chrono::steady_clock::now();
    // Closing has to stop the pending check instead of waiting for the server's deadline, hence
    // the same bound as for a cancelled download.
    m_window->close();
    EXPECT_TRUE(WaitUntil([this] { return !m_window->IsCheckingProgramVersion(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - closing, StopWaitBound());
}
