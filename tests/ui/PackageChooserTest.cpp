// The package chooser against the local update server.
#include "ui/update/PackageChooser.h"
#include "core/EquipmentInfo.h"
#include "link/LinkTiming.h"
#include "support/DemoFirmware.h"
#include "support/SimProfiles.h"
#include "support/TestFolders.h"
#include "support/ZipBuilder.h"
#include "ui/UiWait.h"
#include "ui/UpdateWindowFixture.h"
#include "ui/WindowHarness.h"
#include "ui/widgets/JobRunner.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace fs = std::filesystem;

class PackageChooserDialog : public UpdateWindowFixture {
protected:
    void SetUp() override {
        UpdateWindowFixture::SetUp();
        StartServer();
        StartWindow();
        g_pEquipmentInfo->ModifyIdentity([](EquipmentIdentity& identity) {
            identity.name = "TV-VARDEX-II";
            identity.familyId = 20;
        });
        fs::create_directories(FirmwareFolder());
        m_chooser = std::make_unique<MyFileDialog>(m_window.get(), FirmwareFolder().string());
        m_chooser->show();
    }
    void TearDown() override {
        m_chooser.reset();
        UpdateWindowFixture::TearDown();
    }

    void ServeList(const std::string& reply) {
        m_server->Http().Serve(DemoUpdateServer::ServletPath("FirmwareFileList"),
                               HttpTestReply::Text(reply));
    }
    void ServeArchive(HttpTestReply reply) {
        m_server->Http().Serve("/velmora3/firmware/" + ArchiveName(), std::move(reply));
    }
    void WaitIdle() {
        ASSERT_TRUE(WaitUntil([this] { return !m_chooser->IsBusy(); }));
        DrainEvents();
    }
    void CheckServer() {
        m_chooser->CheckServerButton()->click();
        WaitIdle();
    }
    void DownloadToPc() {
        m_chooser->DownloadButton()->click();
        WaitIdle();
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (int i = 0; i < m_chooser->FileList()->count(); ++i)
            names.push_back(m_chooser->FileList()->item(i)->text().toStdString());
        return names;
    }
    size_t Requests(const std::string& path) const {
        const std::vector<HttpTestRequest> requests = m_server->Http().Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [&](const HttpTestRequest& r) { return r.Path() == path; });
    }
    bool CheckEnabled() const { return m_chooser->CheckServerButton()->isEnabled(); }
    bool DownloadEnabled() const { return m_chooser->DownloadButton()->isEnabled(); }
    static std::string ArchiveName() { return DemoArchiveName(VardexIIProfile()); }
    fs::path FirmwareFolder() const { return m_data / "Firmware/VARDEX-II"; }
    fs::path Archive() const { return FirmwareFolder() / ArchiveName(); }

    std::unique_ptr<MyFileDialog> m_chooser;
};

TEST_F(PackageChooserDialog, ListsDownloadsAndUnpacksThenTheIniIsChosen) {
    EXPECT_FALSE(DownloadEnabled());
    CheckServer();
    EXPECT_EQ(Listed(), std::vector<std::string>{ArchiveName()});
    EXPECT_TRUE(DownloadEnabled());
    EXPECT_FALSE(CheckEnabled());
    EXPECT_EQ(CountInLog("Checking Server in Manual Update for firmware files"), 1);

    DownloadToPc();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(Requests("/velmora3/firmware/" + ArchiveName()), 1u);
    EXPECT_TRUE(fs::exists(Archive()));
    const fs::path package = FirmwareFolder() / "Demo-VARDEX-II";
    ASSERT_TRUE(fs::exists(package / "Package.INI"));
    EXPECT_EQ(fs::path(m_chooser->FileView()->directory().absolutePath().toStdString()), package);
    EXPECT_TRUE(CheckEnabled() && DownloadEnabled());
    EXPECT_EQ(CountInLog("Successfully downloaded firmware file in Manual Update"), 1);

    const QString ini = QString::fromStdString((package / "Package.INI").string());
    // As the user does: the name typed into the view, then Open.
    auto* name = m_chooser->FileView()->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = m_chooser->FileView()->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(name && buttons);
    name->setText(ini);
    buttons->button(QDialogButtonBox::Open)->click();
    DrainEvents();
    EXPECT_EQ(m_chooser->result(), QDialog::Accepted);
    EXPECT_EQ(m_chooser->ChosenFile(), ini.toStdString());
}

// Return presses the focused button, as a click does, and in the name field it opens the file.
TEST_F(PackageChooserDialog, ReturnPressesTheFocusedButtonAndOpensTheTypedName) {
    QTest::keyClick(m_chooser->CheckServerButton(), Qt::Key_Return);
    WaitIdle();
    EXPECT_EQ(Listed(), std::vector<std::string>{ArchiveName()});
    EXPECT_TRUE(m_chooser->isVisible());
    QTest::keyClick(m_chooser->DownloadButton(), Qt::Key_Return);
    WaitIdle();
    EXPECT_TRUE(m_chooser->isVisible());
    EXPECT_EQ(CountInLog("File not selected"), 0);
    const fs::path ini = FirmwareFolder() / "Demo-VARDEX-II/Package.INI";
    ASSERT_TRUE(fs::exists(ini));

    auto* name = m_chooser->FileView()->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText(QString::fromStdString(ini.string()));
    QTest::keyClick(name, Qt::Key_Return);
    DrainEvents();
    EXPECT_EQ(m_chooser->result(), QDialog::Accepted);
    EXPECT_EQ(m_chooser->ChosenFile(), ini.string());
}

// Names that would leave the firmware folder never reach the list; a reply of delimiters only
// lists nothing, and Download to PC then does nothing.
TEST_F(PackageChooserDialog, OnlyPlainNamesAreListedAndAnEmptyListDownloadsNothing) {
    ServeList("../x.zip<*>a/b.zip<*>fw 1.zip<*>");
    CheckServer();
    EXPECT_EQ(Listed(), std::vector<std::string>{"fw 1.zip"});
    EXPECT_EQ(CountInLog("Firmware file name from the server left out : ../x.zip"), 1);
    EXPECT_EQ(CountInLog("Firmware file name from the server left out : a/b.zip"), 1);

    m_server->Http().Serve("/velmora3/firmware/fw 1.zip",
                           HttpTestReply::File((m_root / "server" / ArchiveName()).string()));
    m_server->Http().Serve("/velmora3/firmware/fw%201.zip",
                           HttpTestReply::File((m_root / "server" / ArchiveName()).string()));
    DownloadToPc();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(fs::exists(FirmwareFolder() / "fw 1.zip"));
    EXPECT_FALSE(fs::exists(m_data / "x.zip"));

    ServeList("<*><*>");
    CheckServer();
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(DownloadEnabled());
    const size_t before = m_server->Http().RequestCount();
    DownloadToPc();
    EXPECT_EQ(m_server->Http().RequestCount(), before);
}

TEST_F(PackageChooserDialog, ServerAndDownloadFailuresShowTheConnectionTextAndEmptyTheList) {
    ServeList("Myerror");
    CheckServer();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::CannotConnectToServer)});
    EXPECT_EQ(CountInLog("Error while retrieving information from Server or problem in Server"), 1);
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(CheckEnabled());
    EXPECT_FALSE(DownloadEnabled());

    ServeList(ArchiveName() + "<*>");
    ServeArchive(HttpTestReply::Status(404));
    CheckServer();
    DownloadToPc();
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(CheckEnabled());
    EXPECT_FALSE(DownloadEnabled());
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_EQ(TemporariesIn(FirmwareFolder()), std::vector<std::string>{});
    EXPECT_EQ(CountInLog("Problem in downloading firmware file in Manual Update"), 1);
}

// A damaged archive stays on disk for the user, and the failure is shown, not only logged.
TEST_F(PackageChooserDialog, AFailedUnpackIsShownAndKeepsTheArchive) {
    const fs::path broken = m_root / "broken.zip";
    std::ofstream(broken, std::ios::binary) << "PK\x03\x04 not really an archive";
    ServeArchive(HttpTestReply::File(broken.string()));
    CheckServer();
    DownloadToPc();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to unzip the downloaded firmware file"});
    EXPECT_TRUE(fs::exists(Archive()));
    EXPECT_EQ(Listed(), std::vector<std::string>{ArchiveName()});
}

// What the server may write is bounded on this road too: an endless download is refused as a
// failed download, an archive that unpacks to more than the limit as a failed unpacking (the
// archive itself is kept for the user); neither leaves a temporary file or a folder.
TEST_F(PackageChooserDialog, RefusedDownloadsAndArchivesShowTheirBoxAndLeaveNothing) {
    const fs::path bomb = UseSmallTransferLimits();
    const struct {
        const char* what;
        HttpTestReply archive;
        std::string box;
        const char* logLine;
        bool archiveKept;
    } cases[] = {
        {"endless", HttpTestReply::Endless(), LanguageText(TextId::CannotConnectToServer),
         "Problem in downloading firmware file in Manual Update", false},
        {"bomb", HttpTestReply::File(bomb.string()), "Unable to unzip the downloaded firmware file",
         "image.hex : the archive declares more than 1048576 bytes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServeArchive(c.archive);
        CheckServer();
        DownloadToPc();
        EXPECT_EQ(BoxTexts().back(), c.box);
        EXPECT_EQ(CountInLog(c.logLine), 1);
        EXPECT_EQ(fs::exists(Archive()), c.archiveKept);
        EXPECT_FALSE(fs::exists(FirmwareFolder() / "Demo-VARDEX-II"));
        EXPECT_EQ(TemporariesIn(FirmwareFolder()), std::vector<std::string>{});
    }
}

// Both buttons stay disabled while the archive comes; closing stops the download and the dialog
// ends only once the job has reported, leaving no temporary file behind. The day log tells an
// abort, with the code and text of an aborted operation.
TEST_F(PackageChooserDialog, ClosingDuringADownloadStopsItAndWaitsForIt) {
    const fs::path big = m_root / "big.zip";
    std::ofstream(big, std::ios::binary) << std::string(4 * 1024 * 1024, 'x');
    ServeArchive(HttpTestReply::File(big.string()).Throttled(4096, 20));
    CheckServer();
    m_chooser->DownloadButton()->click();
    // The temporary file is made before the request goes out: wait for the server to see it.
    ASSERT_TRUE(WaitUntil([this] {
        return Requests("/velmora3/firmware/" + ArchiveName()) == 1u &&
               !TemporariesIn(FirmwareFolder()).empty();
    }));
    EXPECT_FALSE(CheckEnabled());
    EXPECT_FALSE(DownloadEnabled());
    m_chooser->DownloadButton()->click();

    m_chooser->reject();
    EXPECT_TRUE(m_chooser->isVisible());
    ASSERT_TRUE(WaitUntil([this] { return !m_chooser->isVisible(); }));
    EXPECT_FALSE(m_chooser->IsBusy());
    EXPECT_EQ(m_chooser->result(), QDialog::Rejected);
    EXPECT_EQ(TemporariesIn(FirmwareFolder()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_EQ(Requests("/velmora3/firmware/" + ArchiveName()), 1u);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(CountInLog("Download failed.  Error = 0x80004004\r\n\r\nOperation aborted<-->"), 1)
        << DayLog();
    EXPECT_EQ(CountInLog("Problem in downloading firmware file in Manual Update"), 0);
}

// Closing the chooser while the archive is unpacked stops the unpacking within the stop bound,
// also in an archive of many folder entries, where no entry has data to unpack. The archive stays
// for the next chooser; no folder and no temporary do.
TEST_F(PackageChooserDialog, ClosingDuringTheUnpackStopsItAtOnceAndLeavesNoFolder) {
    constexpr int kFolders = 50000;
    LinkTiming timing = CurrentLinkTiming();
    timing.unpackMaxEntries = kFolders;
    SetLinkTiming(timing);
    std::vector<ZipEntrySpec> folders;
    for (int i = 0; i < kFolders; ++i)
        folders.push_back(ZipFolder("d" + std::to_string(i) + "/"));
    const fs::path archive = m_root / "folders.zip";
    ASSERT_TRUE(WriteZip(archive.string(), folders));
    ServeArchive(HttpTestReply::File(archive.string()));
    CheckServer();
    m_chooser->DownloadButton()->click();
    ASSERT_TRUE(WaitUntil([this] {
        return CountInLog("Started unzipping file in Manual Update after downloading") == 1;
    }));

    const auto closed = std::chrono::steady_clock::now();
    m_chooser->reject();
    ASSERT_TRUE(WaitUntil([this] { return !m_chooser->isVisible(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - closed, StopWaitBound());
    EXPECT_EQ(m_chooser->result(), QDialog::Rejected);
    EXPECT_EQ(CountInLog("Successfully downloaded firmware file in Manual Update"), 0);
    EXPECT_EQ(CountInLog("Unable to unzip the downloaded firmware file"), 0);
    EXPECT_TRUE(fs::exists(Archive()));
    EXPECT_FALSE(fs::exists(FirmwareFolder() / "Demo-VARDEX-II"));
    EXPECT_EQ(TemporariesIn(FirmwareFolder()), std::vector<std::string>{});
    EXPECT_TRUE(BoxTexts().empty());
}
