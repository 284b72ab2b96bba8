// A job of an update window that ends with an error: the window's controls and progress page come
// back as the road's normal end leaves them, the user sees one box saying why, and the day log has
// one line, also when the error comes from the package run inside the job.
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/UpdateProgress.h"
#include "link/JobExecution.h"
#include "support/TlsRelay.h"
#include "ui/FirmwarePackage.h"
#include "ui/UiWait.h"
#include "ui/UpdateWindowFixture.h"
#include "ui/WindowHarness.h"
#include "ui/update/AutomaticUpdate.h"
#include "ui/update/BootMode.h"
#include "ui/update/ManualUpdate.h"
#include "ui/update/PackageChooser.h"
#include "ui/update/ProfileUpdate.h"
#include "ui/update/UpdateSoftware.h"
#include "ui/widgets/ThemeButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <fstream>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

// FailureRoad below holds functions that take this fixture by reference, so the name has to exist
// before the class itself is defined.
class UpdateJobFailure;

namespace {

const char* const kReason = "the package could not be read";

std::string Text(int number) {
    return LanguageText(TextId{number});
}

// One row of the table at the end of the suite. Both functions get the fixture as an argument
// because the lambdas in the table capture nothing and reach the windows through its public
// helpers.
struct FailureRoad {
    // Becomes the end of the test's name, so it must be unique among the rows and hold no blanks.
    const char* name;
    // A trailing blank makes FailJob match by prefix; without one the text must be the whole
    // description.
    const char* job;   // the beginning of the failing job's description
    const char* shown; // the job the box names: the one that ran the failing job as a stage
    // Each question is recorded as a box too, so the test adds this number to the boxes it expects
    // before the failure box.
    size_t questions;  // the road's own questions, before the failure
    UpdatePage page;   // the progress page the half-run job writes to
    // Runs the road as the user does, until the window's jobs have reported.
    std::function<void(UpdateJobFailure&)> road;
    // The window the road ends in, its controls as a normal end leaves them.
    std::function<void(UpdateJobFailure&)> restored;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// FailureRoad. A failing row is then printed by name instead of as raw bytes.
void PrintTo(const FailureRoad& road, std::ostream* out) {
    *out << road.name;
}

} // namespace

// The helpers are public because the lambdas of the table, which are not members, call them.
class UpdateJobFailure : public UpdateWindowFixture {
public:
    // The hook is shared by the whole process. It is cleared before the base class ends the
    // window, so neither a job still ending nor the next test runs into the throw.
    void TearDown() override {
        SetJobRunHook({});
        UpdateWindowFixture::TearDown();
    }

    // The named job (any job whose description begins so, for a name ending in a blank) has shown
    // some progress and then throws.
    void FailJob(const std::string& description, UpdatePage page) {
        // Both values are captured by copy, since the hook runs long after this call has returned.
        SetJobRunHook([description, page](const Job& job) {
            // "Update package " matches a job called "Update package A", while "Automatic update"
            // matches only a job with exactly that description.
            const bool named = description.ends_with(' ')
                                   ? job.Description().starts_with(description)
                                   : job.Description() == description;
            // Other jobs run as usual, which lets an outer job get as far as the stage that is to
            // fail.
            if (!named)
                return;
            // The page must hold something before the throw: with the bar at 50 and both texts
            // filled, ExpectPageIdle can pass only if the window really cleared them.
            UpdateProgress().SetProgressBar(page, 50);
            UpdateProgress().SetProgressText(page, "half way");
            UpdateProgress().SetStatusLine(page, "half way");
            throw std::runtime_error(kReason);
        });
    }

    // One new box, the plain failure box of the job that failed.
    void ExpectOneFailureBox(size_t boxesBefore, const std::string& job) {
        // The count is asserted first because back() on an empty list is undefined. A second box
        // for the same failure also stops the check here.
        const std::vector<std::string> boxes = BoxTexts();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        // Searching backwards from position 0 can only match at the start, so this tests a prefix.
        // The job may be just the beginning of a description, such as "Update package ", and the
        // rest is left open.
        EXPECT_EQ(boxes.back().rfind("This could not be finished: " + job, 0), 0u) << boxes.back();
        // The reason must follow the first sentence on a line of its own.
        EXPECT_NE(boxes.back().find(std::string(".\n") + kReason), std::string::npos)
            << boxes.back();
        EXPECT_EQ(m_prompts->Boxes().back().caption, Text(99));
    }

    // The counterpart of the three progress writes in FailJob: 50 goes back to 0 and both "half
    // way" texts go back to empty.
    void ExpectPageIdle(const UpdateWindowBase& window) {
        EXPECT_EQ(window.ProgressBar()->value(), 0);
        EXPECT_TRUE(window.ProgressText()->text().isEmpty());
        EXPECT_TRUE(window.StatusLine()->text().isEmpty());
    }

    // Update, Browse, the navigation row and Exit as a run's end leaves them.
    void ExpectFileWindowIdle(FileUpdateWindow& window) {
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.isEnabled());
        // Update is expected off although the road had chosen a package, whereas Browse is on.
        EXPECT_FALSE(window.UpdateButton()->isEnabled());
        EXPECT_TRUE(window.BrowseButton()->isEnabled());
        EXPECT_TRUE(window.ExitButton()->isEnabled());
        EXPECT_EQ(window.ExitButton()->text().toStdString(), Text(29));
        EXPECT_TRUE(window.NavButton(UpdateNav::Resource)->isEnabled());
        EXPECT_FALSE(window.IsChecking());
        ExpectPageIdle(window);
    }

    // These dereference without a check, so the window must have been started before a road uses
    // them.
    AutomaticUpdate& Automatic() { return *m_window->AutomaticWindow(); }
    Manual_Update& Manual() { return *m_window->ManualWindow(); }
    ProfileUpdate& Profile() { return *m_window->ProfileWindow(); }
    CBootMode& Boot() { return *m_window->BootWindow(); }

    void OpenAutomaticAndUpdate() {
        StartDetected();
        m_window->OnAutomaticUpdate();
        ASSERT_TRUE(WaitUntil([this] { return Automatic().isVisible(); }));
        // The answer has to be queued before the click, as the question can come up while the wait
        // below runs the event loop. The row whose outer job fails expects no question at all.
        m_prompts->QueueAnswer(BoxAnswer::Yes);
        Automatic().UpdateButton()->click();
        // A failed job must end the updating state as well. A window stuck in it fails here after
        // 30000 ms instead of hanging the run.
        ASSERT_TRUE(WaitUntil([this] { return !Automatic().IsUpdating(); }, 30000));
    }

    // A package in the firmware folder chosen in the manual window.
    void OpenManualAndChoose() {
        StartDetected();
        m_window->OnManualUpdate();
        const fs::path package = m_data / "Firmware/VARDEX-II/Pkg";
        WriteImagePackage(m_program, package, "TV-VARDEX-II", "1A", IntelHexImage(4));
        // Appends to the file WriteImagePackage has just made. The stream is a temporary, so the
        // line is on disk before Browse reads the package.
        std::ofstream(package / "Package.INI", std::ios::app) << "ID=V2.30\r\n";
        // Stands in for the file dialog. The path is captured by copy because the window keeps the
        // function after this method has returned.
        Manual().SetPackageChooser(
            [package](QWidget*, const std::string&) { return (package / "Package.INI").string(); });
        Manual().BrowseButton()->click();
    }

    void QueueYes() { m_prompts->QueueAnswer(BoxAnswer::Yes); }
    bool MainShown() const { return m_window->isVisible(); }

    // An instrument in BOOT mode with its recovery package, and Update in the BOOT-mode window.
    void OpenBootAndUpdate() {
        WriteImagePackage(m_program, m_program / "Recovery/VARDEX-II", "BOOT-VARDEX-II", "1A",
                          IntelHexImage(4));
        AddInstrument(VardexIIBootProfile());
        StartWindow();
        // Nothing here opens the BOOT-mode window by hand: detection brings it up. The answer is
        // therefore queued before detection starts.
        m_prompts->QueueAnswer(BoxAnswer::Yes);
        m_window->OnDetect();
        WaitForDetection();
        ASSERT_TRUE(WaitUntil([this] { return Boot().isVisible(); }));
        Boot().UpdateButton()->click();
        ASSERT_TRUE(WaitUntil([this] { return !Boot().IsUpdating(); }, 30000));
    }

    void OpenProfileAndChoose() {
        StartDetected();
        m_window->OnRunProFile();
        const fs::path folder = m_data / "Firmware/VARDEX-II";
        fs::create_directories(folder);
        std::ofstream(folder / "run.pro", std::ios::binary) << "SENDHEX IMAGE.HEX *UF\r\n";
        std::ofstream(folder / "image.hex", std::ios::binary) << IntelHexImage(4);
        // The choice must be waiting before Browse is clicked, since the click asks for the file.
        m_prompts->QueueChoice({(folder / "run.pro").string()});
        Profile().BrowseButton()->click();
    }
};

// Kept apart from UpdateJobFailure so that the TEST_F tests further down can use the same helpers
// without a parameter.
class UpdateWindowJobFailure : public UpdateJobFailure,
                               public ::testing::WithParamInterface<FailureRoad> {};

TEST_P(UpdateWindowJobFailure, ControlsComeBackAndOneBoxSaysWhy) {
    const FailureRoad& c = GetParam();
    StartServer();
    // Counted before the road starts, so that the road's own questions fall into the difference.
    const size_t boxesBefore = m_prompts->Boxes().size();
    FailJob(c.job, c.page);
    // An ASSERT inside the road only leaves that function. This wrapper ends the test too, so the
    // checks below never judge a road that stopped half way.
    ASSERT_NO_FATAL_FAILURE(c.road(*this));
    DrainEvents();

    c.restored(*this);
    EXPECT_TRUE(g_strActionWord.Get().empty());
    EXPECT_FALSE(g_bTransferRunning);
    // Exactly one line is expected even where a stage fails inside an outer job, so the error must
    // not be logged once for each of the two.
    EXPECT_EQ(CountInLog(std::string(" ended with an error : ") + kReason), 1);
    // For ManualPackageRun with no boxes before, 0 + 1 question is passed on and the helper then
    // expects 2 boxes, the last one being the failure.
    ExpectOneFailureBox(boxesBefore + c.questions, c.shown);
}

// Where job and shown differ, as in AutomaticPackageRun, a stage throws and the box must name the
// outer job the user started.
INSTANTIATE_TEST_SUITE_P(
    Roads, UpdateWindowJobFailure,
    ::testing::Values(
        FailureRoad{"AutomaticUpdate", "Automatic update", "Automatic update", 0,
                    UpdatePage::Automatic, [](UpdateJobFailure& t) { t.OpenAutomaticAndUpdate(); },
                    [](UpdateJobFailure& t) {
                        AutomaticUpdate& window = t.Automatic();
                        EXPECT_TRUE(window.isVisible());
                        EXPECT_TRUE(window.UpdateButton()->isEnabled());
                        EXPECT_TRUE(window.NavButton(UpdateNav::Manual)->isEnabled());
                        EXPECT_EQ(window.ExitButton()->text().toStdString(), Text(29));
                        EXPECT_FALSE(window.IsDownloadBlinking());
                        t.ExpectPageIdle(window);
                    }},
        FailureRoad{"AutomaticPackageRun", "Update package ", "Automatic update", 1,
                    UpdatePage::Automatic, [](UpdateJobFailure& t) { t.OpenAutomaticAndUpdate(); },
                    [](UpdateJobFailure& t) {
                        EXPECT_TRUE(t.Automatic().isVisible());
                        EXPECT_TRUE(t.Automatic().UpdateButton()->isEnabled());
                        t.ExpectPageIdle(t.Automatic());
                    }},
        FailureRoad{"ManualUpdate", "Manual update", "Manual update", 0, UpdatePage::Manual,
                    [](UpdateJobFailure& t) {
                        t.OpenManualAndChoose();
                        t.Manual().UpdateButton()->click();
                        ASSERT_TRUE(WaitUntil([&t] { return !t.Manual().IsUpdating(); }, 30000));
                    },
                    [](UpdateJobFailure& t) { t.ExpectFileWindowIdle(t.Manual()); }},
        FailureRoad{"ManualPackageRun", "Update package ", "Manual update", 1, UpdatePage::Manual,
                    [](UpdateJobFailure& t) {
                        t.OpenManualAndChoose();
                        // Needed only in this row: the outer job now runs up to its question, and
                        // the package stage starts after Yes.
                        t.QueueYes();
                        t.Manual().UpdateButton()->click();
                        ASSERT_TRUE(WaitUntil([&t] { return !t.Manual().IsUpdating(); }, 30000));
                    },
                    [](UpdateJobFailure& t) { t.ExpectFileWindowIdle(t.Manual()); }},
        FailureRoad{"ServerCheckOfTheManualWindow", "Firmware availability check",
                    "Firmware availability check", 0, UpdatePage::Manual,
                    [](UpdateJobFailure& t) {
                        t.OpenManualAndChoose();
                        t.Manual().OnCheckServer();
                        ASSERT_TRUE(WaitUntil([&t] { return !t.Manual().IsChecking(); }));
                    },
                    [](UpdateJobFailure& t) { t.ExpectFileWindowIdle(t.Manual()); }},
        FailureRoad{"ProFileSupportTest", "PRO file support test", "PRO file support test", 0,
                    UpdatePage::Profile,
                    [](UpdateJobFailure& t) {
                        t.OpenProfileAndChoose();
                        t.Profile().UpdateButton()->click();
                        // The support test comes before the run, so the window being enabled again
                        // is the sign to wait for. Update stays on here, which is why
                        // ExpectFileWindowIdle does not fit.
                        ASSERT_TRUE(WaitUntil([&t] { return t.Profile().isEnabled(); }));
                    },
                    [](UpdateJobFailure& t) {
                        EXPECT_TRUE(t.Profile().isVisible());
                        EXPECT_TRUE(t.Profile().BrowseButton()->isEnabled());
                        EXPECT_TRUE(t.Profile().UpdateButton()->isEnabled());
                        t.ExpectPageIdle(t.Profile());
                    }},
        FailureRoad{"ProFileRun", "PRO file update ", "PRO file update ", 0, UpdatePage::Profile,
                    [](UpdateJobFailure& t) {
                        t.OpenProfileAndChoose();
                        t.Profile().UpdateButton()->click();
                        // Two jobs run in turn. "PRO file support test" does not begin with "PRO
                        // file update " and passes the hook; the run after it throws. Hence both
                        // conditions are needed.
                        ASSERT_TRUE(WaitUntil(
                            [&t] { return t.Profile().isEnabled() && !t.Profile().IsUpdating(); },
                            30000));
                    },
                    [](UpdateJobFailure& t) { t.ExpectFileWindowIdle(t.Profile()); }},
        FailureRoad{"BootModeRecovery", "Update package ", "Update package ", 1,
                    UpdatePage::Bootmode, [](UpdateJobFailure& t) { t.OpenBootAndUpdate(); },
                    [](UpdateJobFailure& t) {
                        // Unlike the other roads this one ends in the main window, with the hidden
                        // window's controls already reset.
                        EXPECT_FALSE(t.Boot().isVisible());
                        EXPECT_TRUE(t.MainShown());
                        EXPECT_TRUE(t.Boot().UpdateButton()->isEnabled());
                        EXPECT_FALSE(g_bRedetectOnShow);
                        t.ExpectPageIdle(t.Boot());
                    }}),
    [](const ::testing::TestParamInfo<FailureRoad>& info) { return info.param.name; });

// The chooser's two jobs, its list and its download: the server pane comes back as after a
// failure of the server, without the list being lost to the failed download.
TEST_F(UpdateJobFailure, TheChoosersJobsRestoreItsPaneAndShowWhy) {
    StartServer();
    StartWindow();
    // The identity is set directly, so the chooser can be tested without a simulated instrument or
    // a detection.
    g_pEquipmentInfo->ModifyIdentity([](EquipmentIdentity& identity) {
        identity.name = "TV-VARDEX-II";
        identity.familyId = 20;
    });
    const fs::path folder = m_data / "Firmware/VARDEX-II";
    fs::create_directories(folder);
    // The chooser lives on the stack although it has a parent. It is gone when the test body ends,
    // before TearDown deletes the window, so the parent never deletes it.
    MyFileDialog chooser(m_window.get(), folder.string());
    chooser.show();
    const auto waitIdle = [&chooser] {
        ASSERT_TRUE(WaitUntil([&chooser] { return !chooser.IsBusy(); }));
        DrainEvents();
    };

    FailJob("Firmware file list", UpdatePage::Manual);
    chooser.CheckServerButton()->click();
    waitIdle();
    EXPECT_TRUE(chooser.CheckServerButton()->isEnabled());
    // No list arrived, so there is nothing to download.
    EXPECT_FALSE(chooser.DownloadButton()->isEnabled());
    EXPECT_TRUE(chooser.ChooserStatus()->text().isEmpty());
    EXPECT_FALSE(chooser.findChild<QProgressBar*>("ChooserProgress")->isVisible());
    EXPECT_FALSE(chooser.findChild<QLabel*>("BusyPicture")->isVisible());
    ExpectOneFailureBox(0, "Firmware file list");
    EXPECT_EQ(CountInLog("Firmware file list ended with an error : " + std::string(kReason)), 1);

    // With the hook cleared the same button now succeeds and fills the list the failing download
    // needs.
    SetJobRunHook({});
    chooser.CheckServerButton()->click();
    waitIdle();
    ASSERT_EQ(chooser.FileList()->count(), 1);
    FailJob("Firmware archive ", UpdatePage::Manual);
    chooser.DownloadButton()->click();
    waitIdle();
    EXPECT_TRUE(chooser.CheckServerButton()->isEnabled());
    // Download stays on because the list, still with its 1 entry, outlives the failure.
    EXPECT_TRUE(chooser.DownloadButton()->isEnabled());
    EXPECT_EQ(chooser.FileList()->count(), 1);
    EXPECT_TRUE(chooser.ChooserStatus()->text().isEmpty());
    EXPECT_FALSE(chooser.findChild<QLabel*>("BusyPicture")->isVisible());
    ExpectOneFailureBox(1, "Firmware archive ");
    // The log keeps growing through the test: 1 line from the list and 1 from the download.
    EXPECT_EQ(CountInLog(std::string(" ended with an error : ") + kReason), 2);
    EXPECT_TRUE(chooser.isVisible());
}

// The offer's download: the box says why and the offer goes, leaving no file.
TEST_F(UpdateJobFailure, TheProgramDownloadShowsWhyAndLeavesNoFile) {
    StartServer();
    StartWindow();
    const fs::path target = m_root / "Downloads/velmora3-setup.bin";
    // Only the folder is made. The file does not exist beforehand, so the check at the end shows
    // what the failed download left.
    fs::create_directories(target.parent_path());
    FailJob("Program download ", UpdatePage::Automatic);
    m_prompts->QueueChoice({target.string()});
    // The offer is deleted when it is done. QPointer turns null at that moment, which gives the
    // wait its condition where a plain pointer would dangle.
    QPointer<UpdateSoftware> offer = new UpdateSoftware(
        m_window.get(), {m_server->Http().Url("/program/velmora3-setup.bin"), false});
    offer->show();
    offer->OkButton()->click();
    ASSERT_TRUE(WaitUntil([&offer] { return offer.isNull(); }));
    DrainEvents();
    ExpectOneFailureBox(0, "Program download ");
    EXPECT_EQ(CountInLog(std::string(" ended with an error : ") + kReason), 1);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(g_bSoftwareDownloadActive);
}
