// The program-version offer: its reminder date, and the installer's download and hand-over.
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Settings.h"
#include "support/DemoUpdateServer.h"
#include "support/MailTestSetup.h"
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

#include <ctime>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char* const kInstallerPath = "/program/velmora3-setup.bin";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

class ProgramOfferWindow : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        fs::create_directories(m_root / "certs");
        m_trust = std::make_unique<ScopedTrustStore>((m_root / "certs").string());
        StartServer({});
        StartWindow();
        m_target = m_root / "Downloads" / "velmora3-setup.bin";
        fs::create_directories(m_target.parent_path());
    }
    void TearDown() override {
        m_window.reset();
        m_relay.reset();
        m_server.reset();
        m_trust.reset();
        DesktopFixture::TearDown();
    }

    void StartServer(DemoServerOptions options) {
        m_relay.reset();
        m_server = std::make_unique<DemoUpdateServer>(m_root / "server", options);
        ASSERT_TRUE(m_server->IsReady());
        ::setenv("VELMORA3_SERVER", m_server->BaseUrl().c_str(), 1);
        m_relay = std::make_unique<TlsRelay>(m_server->Http().Port(),
                                             m_trust->Certificates().serverCertFile,
                                             m_trust->Certificates().serverKeyFile);
    }

    // Shows the offer for the address and presses OK with Download now.
    QPointer<UpdateSoftware> DownloadFrom(const std::string& address) {
        QPointer<UpdateSoftware> offer = new UpdateSoftware(m_window.get(), address);
        offer->show();
        EXPECT_TRUE(offer->DownloadNowButton()->isChecked());
        EXPECT_FALSE(offer->ReminderChoice()->isEnabled());
        offer->OkButton()->click();
        EXPECT_FALSE(offer->isVisible());
        return offer;
    }
    void WaitGone(const QPointer<UpdateSoftware>& offer) {
        ASSERT_TRUE(WaitUntil([&] { return offer.isNull(); }, 20000));
        DrainEvents();
        EXPECT_FALSE(g_bSoftwareDownloadActive);
        EXPECT_FALSE(fs::exists(m_target.string() + ".part"));
    }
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
    QPointer<UpdateSoftware> offer = new UpdateSoftware(m_window.get(), "http://x/setup.bin");
    offer->show();
    offer->RemindLaterButton()->click();
    EXPECT_FALSE(offer->DownloadNowButton()->isChecked());
    ASSERT_TRUE(offer->ReminderChoice()->isEnabled());
    offer->ReminderChoice()->setCurrentIndex(2);
    offer->OkButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(offer.isNull());
    const ReminderDate expected =
        OfferReminderDate(OfferReminder::FirstOfNextMonth, LocalDate(std::time(nullptr)));
    EXPECT_EQ(GetClientSetting("Rem_Date"), FormatReminderDate(expected));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ProgramOfferWindow, AnHttpsInstallerIsSavedAndHandedToTheDesktop) {
    UrlRecorder opener("file");
    m_prompts->QueueChoice({m_target.string()});
    WaitGone(DownloadFrom(m_relay->Url(kInstallerPath)));
    ASSERT_EQ(m_prompts->Choices().size(), 1u);
    EXPECT_EQ(fs::path(m_prompts->Choices().front().choice.startPath).filename(),
              "velmora3-setup.bin");
    EXPECT_EQ(m_prompts->Choices().front().choice.filter, "All Files (*)");
    EXPECT_EQ(ReadFile(m_target), "demo installer");
    EXPECT_FALSE(IsExecutable());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "New version of Velmora software is downloading in the background",
                              LanguageText(TextId::NewVersionDownloaded)}));
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls.front().toLocalFile().toStdString(), m_target.string());
}

// Over plain http the file is kept but never opened: the user is told where it is and why.
TEST_F(ProgramOfferWindow, AnHttpInstallerIsSavedButNotOpened) {
    UrlRecorder opener("file");
    m_prompts->QueueChoice({m_target.string()});
    WaitGone(DownloadFrom(m_server->Http().Url(kInstallerPath)));
    EXPECT_EQ(ReadFile(m_target), "demo installer");
    EXPECT_TRUE(opener.urls.isEmpty());
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_NE(BoxTexts().back().find(m_target.string()), std::string::npos);
    EXPECT_NE(BoxTexts().back().find("unencrypted connection"), std::string::npos);
    EXPECT_EQ(m_prompts->Boxes().back().caption, LanguageText(TextId::Information));
    EXPECT_EQ(CountInLog("New program version saved but not opened, it came over an unencrypted "
                         "connection : " +
                         m_target.string()),
              1);
}

TEST_F(ProgramOfferWindow, AMissingInstallerShowsTheFailureAndACancelledSaveAsNothing) {
    UrlRecorder opener("file");
    m_prompts->QueueChoice({m_target.string()});
    WaitGone(DownloadFrom(m_relay->Url("/program/missing.bin")));
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::ProgramDownloadFailed) + "  " +
                                     LanguageText(TextId::Error) +
                                     " = 0x00000194\n\nthe server answered 404");
    EXPECT_FALSE(fs::exists(m_target));

    m_prompts->QueueChoice({});
    WaitGone(DownloadFrom(m_relay->Url(kInstallerPath)));
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_FALSE(fs::exists(m_target));
    EXPECT_TRUE(opener.urls.isEmpty());
}

// Closing the program mid-download asks first; Yes stops the download and leaves nothing.
TEST_F(ProgramOfferWindow, ClosingTheProgramDuringTheDownloadStopsIt) {
    m_server->Http().Serve(
        "/program/big.bin",
        HttpTestReply::Text(std::string(4 * 1024 * 1024, 'x')).Throttled(4096, 20));
    m_prompts->QueueChoice({m_target.string()});
    QPointer<UpdateSoftware> offer = DownloadFrom(m_relay->Url("/program/big.bin"));
    ASSERT_TRUE(WaitUntil([this] { return fs::exists(m_target.string() + ".part"); }));
    EXPECT_TRUE(g_bSoftwareDownloadActive);
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    m_window->close();
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::DownloadRunningExitAnyway));
    ASSERT_TRUE(WaitUntil([] { return !g_bSoftwareDownloadActive; }, 5000));
    DrainEvents();
    EXPECT_FALSE(fs::exists(m_target.string() + ".part"));
    EXPECT_FALSE(fs::exists(m_target));
}

// The demo server's offer reaches the offer window through the main window's start-up check.
TEST_F(ProgramOfferWindow, TheStartUpCheckShowsTheOffer) {
    m_window.reset();
    StartServer({.offerProgram = true});
    StartWindow();
    EXPECT_TRUE(WaitUntil([] { return FindWindow<UpdateSoftware>("UpdateSoftware") != nullptr; }));
}
