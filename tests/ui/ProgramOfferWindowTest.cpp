// The program-version offer: its reminder date, and the installer's download and hand-over.
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Settings.h"
#include "support/DemoUpdateServer.h"
#include "support/EventBound.h"
#include "support/MailTestSetup.h"
#include "support/TestFolders.h"
#include "support/TlsRelay.h"
#include "ui/DesktopFixture.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/update/UpdateSoftware.h"
#include "ui/widgets/ThemeButton.h"
#include "update/ProgramOffer.h"

#include <QComboBox>
#include <QPointer>
#include <QRadioButton>

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The demo server answers this path with the text "demo installer", and its last part is the file
// name proposed in the save prompt.
const char* const kInstallerPath = "/program/velmora3-setup.bin";

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The scripted prompts, except that the notice of the background download stays open until
// whileOpen has returned (on the thread that showed it).
class HeldNotice : public IUserPrompts {
public:
    // Takes over as the program's prompts for its own lifetime, and the destructor puts the
    // scripted ones back. The scripted prompts must therefore outlive it, and the download under
    // test must be over before it goes.
    HeldNotice(ScriptedPrompts& scripted, std::function<void()> whileOpen)
        : m_scripted(scripted), m_whileOpen(std::move(whileOpen)) {
        SetPrompts(this);
    }
    ~HeldNotice() override { SetPrompts(&m_scripted); }
    // A copy's destructor would put the scripted prompts back while the first object is still in
    // use.
    HeldNotice(const HeldNotice&) = delete;
    HeldNotice& operator=(const HeldNotice&) = delete;

    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                          BoxButtons buttons) override {
        // The scripted prompts record the box first, so the notice is already listed while
        // m_whileOpen runs. The caller gets its answer only afterwards, which to it is the same as
        // a box still open.
        const BoxAnswer answer = m_scripted.ShowMessage(text, caption, kind, buttons);
        if (text == "New version of Velmora software is downloading in the background")
            m_whileOpen();
        return answer;
    }
    std::optional<std::string> ChooseSaveFile(const FileChoice& choice) override {
        return m_scripted.ChooseSaveFile(choice);
    }

private:
    ScriptedPrompts& m_scripted;
    std::function<void()> m_whileOpen;
};

} // namespace

// Sets the offer window against a local update server that can be reached over plain http directly
// or over https through a TLS relay in front of it. The relay's certificates come from m_trust, so
// that is made first and released after the relay and the server. Tests start a download with
// DownloadFrom or from the start-up check, then call WaitGone before looking at the file.
class ProgramOfferWindow : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        fs::create_directories(m_root / "certs");
        m_trust = std::make_unique<ScopedTrustStore>((m_root / "certs").string());
        // Has to come before StartWindow, because it sets the server address that the start-up
        // check uses.
        StartServer({});
        StartWindow();
        m_target = m_root / "Downloads" / "velmora3-setup.bin";
        fs::create_directories(m_target.parent_path());
    }
    void TearDown() override {
        // The window goes first, so that nothing of it is left to call a server that is already
        // gone.
        m_window.reset();
        m_relay.reset();
        m_server.reset();
        m_trust.reset();
        DesktopFixture::TearDown();
    }

    void StartServer(DemoServerOptions options) {
        // The old relay leads to the old server's port, so it goes before that server is replaced;
        // a new one can be made only once the new port is known. The address put in the
        // environment is the plain http one.
        m_relay.reset();
        m_server = std::make_unique<DemoUpdateServer>(m_root / "server", options);
        ASSERT_TRUE(m_server->IsReady());
        ::setenv("VELMORA3_SERVER", m_server->BaseUrl().c_str(), 1);
        m_relay = std::make_unique<TlsRelay>(m_server->Http().Port(),
                                             m_trust->Certificates().serverCertFile,
                                             m_trust->Certificates().serverKeyFile);
    }

    // Shows the offer for the address, named by the update server over verified https, and
    // presses OK with Download now.
    QPointer<UpdateSoftware> DownloadFrom(const std::string& address) {
        // The test holds only a QPointer: the offer deletes itself when its work is over and the
        // pointer then becomes null, which is what WaitGone waits for.
        QPointer<UpdateSoftware> offer = new UpdateSoftware(m_window.get(), {address, true});
        offer->show();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(offer->DownloadNowButton()->isChecked());
        EXPECT_FALSE(offer->ReminderChoice()->isEnabled());
        offer->OkButton()->click();
        // The window hides at once, but the object stays alive until the download has ended.
        EXPECT_FALSE(offer->isVisible());
        return offer;
    }
    void WaitGone(const QPointer<UpdateSoftware>& offer) {
        ASSERT_TRUE(WaitUntil([&] { return offer.isNull(); }));
        DrainEvents();
        EXPECT_FALSE(g_bSoftwareDownloadActive);
        // Holds for a finished, a failed and a cancelled download alike: no temporary file may
        // stay beside the target.
        EXPECT_EQ(TemporariesIn(m_target.parent_path()), std::vector<std::string>{});
    }
    // True if the execute bit is set for owner, group or others. A missing file gives false too,
    // so the callers check the file's content first.
    bool IsExecutable() const {
        struct stat status {};
        return ::stat(m_target.c_str(), &status) == 0 && (status.st_mode & 0111) != 0;
    }

    std::unique_ptr<ScopedTrustStore> m_trust;
    std::unique_ptr<DemoUpdateServer> m_server;
    std::unique_ptr<TlsRelay> m_relay;
    fs::path m_target;
};

TEST_F(ProgramOfferWindow, RemindLaterStoresTheChosenCalendarDate) {
    QPointer<UpdateSoftware> offer =
        new UpdateSoftware(m_window.get(), {"http://x/setup.bin", false});
    offer->show();
    offer->RemindLaterButton()->click();
    EXPECT_FALSE(offer->DownloadNowButton()->isChecked());
    ASSERT_TRUE(offer->ReminderChoice()->isEnabled());
    // Index 2 of the choice has to stand for FirstOfNextMonth, the value the expected date is
    // worked out from below.
    offer->ReminderChoice()->setCurrentIndex(2);
    offer->OkButton()->click();
    // An object given to deleteLater goes only when its DeferredDelete event is delivered. Sending
    // those events by hand makes that happen now, so the pointer can be checked on the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(offer.isNull());
    const ReminderDate expected =
        OfferReminderDate(OfferReminder::FirstOfNextMonth, LocalDate(std::time(nullptr)));
    EXPECT_EQ(GetClientSetting("Rem_Date"), FormatReminderDate(expected));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ProgramOfferWindow, AnHttpsInstallerIsSavedAndHandedToTheDesktop) {
    // Collects the file addresses the program hands over for opening, for the checks at the end.
    UrlRecorder opener("file");
    m_prompts->QueueChoice({m_target.string()});
    WaitGone(DownloadFrom(m_relay->Url(kInstallerPath)));
    ASSERT_EQ(m_prompts->Choices().size(), 1u);
    EXPECT_EQ(fs::path(m_prompts->Choices().front().choice.startPath).filename(),
              "velmora3-setup.bin");
    EXPECT_EQ(m_prompts->Choices().front().choice.filter, "All Files (*)");
    EXPECT_EQ(ReadFile(m_target), "demo installer");
    // The saved installer is passed on for opening and must not have been given execute
    // permission.
    EXPECT_FALSE(IsExecutable());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "New version of Velmora software is downloading in the background",
                              LanguageText(TextId::NewVersionDownloaded)}));
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls.front().toLocalFile().toStdString(), m_target.string());
}

// The notice says the new version is downloading in the background: the installer is asked for
// while the notice is still open, not once it is closed.
TEST_F(ProgramOfferWindow, TheInstallerIsAskedForWhileTheBackgroundNoticeIsOpen) {
    UrlRecorder opener("file");
    bool askedForWhileOpen = false;
    // Runs while the notice is held open and looks through the server's requests every 2 ms. If
    // the download began only once the notice was closed, the path would not turn up, the loop
    // would end at the bound and the flag would stay false; the bound keeps that failure from
    // hanging the test.
    const HeldNotice held(*m_prompts, [&] {
        const auto giveUp =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventBoundMs);
        while (!askedForWhileOpen && std::chrono::steady_clock::now() < giveUp) {
            for (const HttpTestRequest& request : m_server->Http().Requests())
                askedForWhileOpen = askedForWhileOpen || request.Path() == kInstallerPath;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    m_prompts->QueueChoice({m_target.string()});
    WaitGone(DownloadFrom(m_relay->Url(kInstallerPath)));
    EXPECT_TRUE(askedForWhileOpen);
    EXPECT_EQ(ReadFile(m_target), "demo installer");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "New version of Velmora software is downloading in the background",
                              LanguageText(TextId::NewVersionDownloaded)}));
}

// The installer goes to the desktop only when both the reply that named it and the installer came
// over verified https from the update server's own host; otherwise it is kept, and the user is told
// where it is and why. Each case takes the road from the start-up check.
TEST_F(ProgramOfferWindow, OnlyAnInstallerTheServerNamedOverHttpsFromItsOwnHostIsOpened) {
    // Keeps the colon, so an address ending in ":4433" gives ":4433" and can be put straight
    // behind another host name.
    const std::string relayPort = m_relay->BaseUrl().substr(m_relay->BaseUrl().rfind(':'));
    // The first row meets every condition and each other row breaks one. The localhost row uses
    // the same relay and port as the first, so the host name is all that differs.
    const struct {
        const char* what;
        std::string server;
        std::string installer;
        bool opened;
    } cases[] = {
        {"all over https from the server", m_relay->BaseUrl(), m_relay->Url(kInstallerPath), true},
        {"the offer came over http", m_server->BaseUrl(), m_relay->Url(kInstallerPath), false},
        {"the installer lies on another host", m_relay->BaseUrl(),
         "https://localhost" + relayPort + kInstallerPath, false},
        {"the installer came over http", m_relay->BaseUrl(), m_server->Http().Url(kInstallerPath),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is made anew for each case, because the offer comes from the check at its
        // start; the old one goes before the address changes.
        m_window.reset();
        // Without this, the file saved by the case before would satisfy the content check even if
        // nothing were downloaded.
        fs::remove(m_target);
        ::setenv("VELMORA3_SERVER", c.server.c_str(), 1);
        // The reply to the version query is the installer's address itself, which lets each case
        // name its own.
        m_server->Http().Serve(DemoUpdateServer::ServletPath("ProgramVersion"),
                               HttpTestReply::Text(c.installer));
        const std::string keptLine = "New program version saved but not opened, it did not come "
                                     "over a verified https connection from the update server : " +
                                     m_target.string();
        // The log and the box list carry over from case to case, so the checks below look at the
        // increase.
        const int keptBefore = CountInLog(keptLine);
        const size_t boxesBefore = m_prompts->Boxes().size();
        UrlRecorder opener("file");
        m_prompts->QueueChoice({m_target.string()});
        StartWindow();
        QPointer<UpdateSoftware> offer;
        ASSERT_TRUE(WaitUntil([&] {
            offer = FindWindow<UpdateSoftware>("UpdateSoftware");
            return !offer.isNull();
        }));
        offer->OkButton()->click();
        WaitGone(offer);

        EXPECT_EQ(ReadFile(m_target), "demo installer");
        EXPECT_FALSE(IsExecutable());
        EXPECT_EQ(opener.urls.size(), c.opened ? 1 : 0);
        const std::vector<std::string> boxes = BoxTexts();
        // Two more boxes for each case: the background notice and the outcome.
        ASSERT_EQ(boxes.size(), boxesBefore + 2);
        if (c.opened) {
            EXPECT_EQ(boxes.back(), LanguageText(TextId::NewVersionDownloaded));
            continue;
        }
        EXPECT_EQ(boxes.back(), "The new version was saved as " + m_target.string() +
                                    ".\nIt was not opened because it did not come over a verified "
                                    "https connection from the update server.");
        EXPECT_EQ(m_prompts->Boxes().back().caption, LanguageText(TextId::Information));
        EXPECT_EQ(CountInLog(keptLine), keptBefore + 1);
    }
}

TEST_F(ProgramOfferWindow, AMissingInstallerShowsTheFailureAndACancelledSaveAsNothing) {
    UrlRecorder opener("file");
    m_prompts->QueueChoice({m_target.string()});
    WaitGone(DownloadFrom(m_relay->Url("/program/missing.bin")));
    ASSERT_EQ(BoxTexts().size(), 2u);
    // The code in the box is the http status in hexadecimal: 0x194 is 256 + 144 + 4 = 404.
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::ProgramDownloadFailed) + "  " +
                                     LanguageText(TextId::Error) +
                                     " = 0x00000194\n\nthe server answered 404");
    EXPECT_FALSE(fs::exists(m_target));

    // An empty choice stands for a cancelled save prompt. The box count then stays at 2, so not
    // even the background notice may appear.
    m_prompts->QueueChoice({});
    WaitGone(DownloadFrom(m_relay->Url(kInstallerPath)));
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_FALSE(fs::exists(m_target));
    EXPECT_TRUE(opener.urls.isEmpty());
}

// Closing the program mid-download asks first; Yes stops the download and leaves nothing.
TEST_F(ProgramOfferWindow, ClosingTheProgramDuringTheDownloadStopsIt) {
    // The 4 MiB body is sent throttled, so that the download is still running when the window is
    // closed.
    m_server->Http().Serve(
        "/program/big.bin",
        HttpTestReply::Text(std::string(4 * 1024 * 1024, 'x')).Throttled(4096, 20));
    m_prompts->QueueChoice({m_target.string()});
    QPointer<UpdateSoftware> offer = DownloadFrom(m_relay->Url("/program/big.bin"));
    // A temporary file beside the target shows that the download is under way.
    ASSERT_TRUE(WaitUntil([this] { return !TemporariesIn(m_target.parent_path()).empty(); }));
    // The notice comes on a thread of its own, so the question comes after it only once it came.
    ASSERT_TRUE(WaitUntil([this] {
        return !BoxTexts().empty() &&
               BoxTexts().back() ==
                   "New version of Velmora software is downloading in the background";
    }));
    EXPECT_TRUE(g_bSoftwareDownloadActive);
    // The question is asked inside close(), so its answer must be queued beforehand.
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    m_window->close();
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::DownloadRunningExitAnyway));
    // The download may end only after close() has returned, so the folder is checked once the flag
    // has dropped.
    ASSERT_TRUE(WaitUntil([] { return !g_bSoftwareDownloadActive; }));
    DrainEvents();
    EXPECT_EQ(TemporariesIn(m_target.parent_path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(m_target));
}

// The demo server's offer reaches the offer window through the main window's start-up check.
TEST_F(ProgramOfferWindow, TheStartUpCheckShowsTheOffer) {
    // The window from SetUp started against a server with default options; only a new one runs its
    // check against the server that makes the offer.
    m_window.reset();
    StartServer({.offerProgram = true});
    StartWindow();
    EXPECT_TRUE(WaitUntil([] { return FindWindow<UpdateSoftware>("UpdateSoftware") != nullptr; }));
}
