// The update roads a newcomer walks in `make run`, against the demo update server, the demo
// packages the build ships and the simulator, each to its success box.
#include "core/EquipmentInfo.h"
#include "support/DemoFirmware.h"
#include "support/FirmwareImages.h"
#include "ui/DialogScript.h"
#include "ui/FirmwarePackage.h"
#include "ui/UiWait.h"
#include "ui/UpdateWindowFixture.h"
#include "ui/WindowHarness.h"
#include "ui/update/AutomaticUpdate.h"
#include "ui/update/BootMode.h"
#include "ui/update/ManualUpdate.h"
#include "ui/update/PackageChooser.h"
#include "ui/update/ProfileUpdate.h"
#include "ui/widgets/ThemeButton.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace fs = std::filesystem;

namespace {

std::string Text(int number) {
    return LanguageText(TextId{number});
}

} // namespace

class DemoRoads : public UpdateWindowFixture {
protected:
    // After an update the main window looks for the instrument again, and the user presses Detect
    // before the next road.
    void DetectAgain() {
        ASSERT_TRUE(WaitUntil([this] { return m_window->isVisible(); }));
        WaitForScan();
        m_window->OnDetect();
        WaitForDetection();
    }
    fs::path FirmwareFolder() const { return m_data / "Firmware/VARDEX-II"; }
};

TEST_F(DemoRoads, AutomaticManualWithTheChooserAndProFileEachReachTheirSuccessBox) {
    StartServer();
    InstrumentSimulator& instrument = StartDetected();
    const std::vector<std::string> demoRecords = ImageRecordLines(DemoImage(VardexIIProfile(), 64));
    const std::string success = Text(46) + " 3.11.\n" + Text(47);

    m_window->OnAutomaticUpdate();
    ASSERT_TRUE(WaitUntil([this] { return m_window->AutomaticWindow()->isVisible(); }));
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    m_window->AutomaticWindow()->UpdateButton()->click();
    ASSERT_TRUE(WaitUntil([this] { return !m_window->AutomaticWindow()->IsUpdating(); }, 30000));
    EXPECT_EQ(BoxTexts().back(), success);
    EXPECT_EQ(instrument.ImageRecords(), demoRecords);
    ASSERT_NO_FATAL_FAILURE(DetectAgain());
    EXPECT_EQ(ValueText("VersionValue"), "3.11");

    // Manual: the chooser lists the server's archive, fetches and unpacks it, and its INI file is
    // chosen as the user does, by name and Open.
    instrument.ClearRecords();
    m_window->OnManualUpdate();
    DrainEvents();
    Manual_Update* manual = m_window->ManualWindow();
    ASSERT_TRUE(manual->isVisible());
    const fs::path ini = FirmwareFolder() / "Demo-VARDEX-II/Package.INI";
    DialogScript script;
    script.Then<MyFileDialog>([&ini](MyFileDialog* chooser) {
        chooser->CheckServerButton()->click();
        ASSERT_TRUE(WaitUntil([chooser] { return chooser->DownloadButton()->isEnabled(); }));
        chooser->DownloadButton()->click();
        ASSERT_TRUE(WaitUntil([chooser] { return !chooser->IsBusy(); }));
        chooser->FileView()
            ->findChild<QLineEdit*>("fileNameEdit")
            ->setText(QString::fromStdString(ini.string()));
        chooser->FileView()
            ->findChild<QDialogButtonBox*>("buttonBox")
            ->button(QDialogButtonBox::Open)
            ->click();
    });
    manual->BrowseButton()->click();
    ASSERT_TRUE(script.Done());
    ASSERT_EQ(manual->FileEdit()->text(), "Package.INI");
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    PressUpdateAndWait(*manual);
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[boxes.size() - 2], Text(73) + " 3.11?");
    EXPECT_EQ(boxes.back(), success);
    EXPECT_EQ(instrument.ImageRecords(), demoRecords);
    ASSERT_NO_FATAL_FAILURE(DetectAgain());

    // PRO file: the script of the package the chooser fetched.
    instrument.ClearRecords();
    m_window->OnRunProFile();
    DrainEvents();
    ProfileUpdate* profile = m_window->ProfileWindow();
    ASSERT_TRUE(profile->isVisible());
    m_prompts->QueueChoice({(ini.parent_path() / "image.pro").string()});
    profile->BrowseButton()->click();
    PressUpdateAndWait(*profile);
    EXPECT_EQ(BoxTexts().back(), "image.pro " + Text(147) + "\n" + Text(171));
    EXPECT_EQ(instrument.ImageRecords(), demoRecords);
}

// The recovery packages the build writes beside the program, where Equipment.xml points, recover
// an instrument of either BOOT-mode profile; it then starts normally with the recovered version.
class DemoRecovery : public DemoRoads, public ::testing::WithParamInterface<SimProfile> {};

TEST_P(DemoRecovery, TheShippedPackageRecoversTheInstrument) {
    const SimProfile profile = GetParam();
    fs::copy(fs::path(VELMORA3_BINARY_DIR) / "src/app/Recovery", m_program / "Recovery",
             fs::copy_options::recursive);
    InstrumentSimulator& instrument = AddInstrument(profile);
    StartWindow();
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    m_window->OnDetect();
    WaitForDetection();
    CBootMode* boot = m_window->BootWindow();
    ASSERT_TRUE(WaitUntil([boot] { return boot->isVisible(); }));

    boot->UpdateButton()->click();
    ASSERT_TRUE(WaitUntil([boot] { return !boot->IsUpdating(); }, 30000));
    DrainEvents();
    EXPECT_EQ(BoxTexts().back(), "Firmware update successful.\n"
                                 "Please switch the equipment off and on again before using it.");
    EXPECT_EQ(instrument.ImageRecords(), ImageRecordLines(RecoveryImage(profile)));

    ASSERT_NO_FATAL_FAILURE(DetectAgain());
    EXPECT_FALSE(boot->isVisible());
    EXPECT_EQ(ValueText("ModelValue"), FindSimProfile(std::to_string(profile.familyId))->name);
    EXPECT_EQ(ValueText("VersionValue"), profile.version);
}

INSTANTIATE_TEST_SUITE_P(BootProfiles, DemoRecovery,
                         ::testing::Values(VardexIIBootProfile(), VardexHDBootProfile()),
                         [](const ::testing::TestParamInfo<SimProfile>& info) {
                             std::string name = info.param.profileName;
                             std::erase(name, '-');
                             return name;
                         });
