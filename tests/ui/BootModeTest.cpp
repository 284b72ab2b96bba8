// The BOOT-mode window, opened by detection of an instrument in BOOT mode on the simulator.
#include "ui/update/BootMode.h"
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "ui/DesktopFixture.h"
#include "ui/FirmwarePackage.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/widgets/ThemeButton.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The tests compare the count of this log line before and after an action, so scans logged earlier
// fall into the baseline and do not disturb the check.
const std::string kRescanLine = "Worker thread created to check for available ports";

std::string Text(TextId id) {
    return LanguageText(id);
}

} // namespace

// Fixture for the path from detection through the BOOT window and back to the main window. A test
// that needs a package writes it first, then calls StartInBootMode and drives the window through
// Boot().
class BootModeWindow : public DesktopFixture {
protected:
    // The shipped Equipment.xml names "\Recovery\VARDEX-II\" as the recovery folder; the package
    // is written in another case, as a user's copy may be.
    void WriteRecoveryPackage(int imageLines) {
        m_image = IntelHexImage(imageLines);
        WriteImagePackage(m_program, m_program / "recovery" / "Vardex-II", "BOOT-VARDEX-II", "1A",
                          m_image);
    }

    // The instrument is added before the window starts, and the Yes is queued before OnDetect so
    // that the answer is ready when the question comes. On return the BOOT window is expected to
    // be visible, and the reference lets a test read the records that the simulator received.
    InstrumentSimulator& StartInBootMode() {
        InstrumentSimulator& instrument = AddInstrument(VardexIIBootProfile());
        StartWindow();
        m_prompts->QueueAnswer(BoxAnswer::Yes);
        m_window->OnDetect();
        WaitForDetection();
        EXPECT_TRUE(WaitUntil([this] { return Boot()->isVisible(); }));
        DrainEvents();
        return instrument;
    }

    // The run may take up to 30000 ms. A failed ASSERT in this helper leaves only the helper, so
    // the calling test still goes on to its own checks.
    void PressUpdateAndWait() {
        Boot()->UpdateButton()->click();
        ASSERT_TRUE(WaitUntil([this] { return !Boot()->IsUpdating(); }, 30000));
        DrainEvents();
    }

    CBootMode* Boot() const { return m_window->BootWindow(); }

    std::string m_image;
};

TEST_F(BootModeWindow, DetectionOpensItAndUpdateRunsTheRecoveryPackage) {
    WriteRecoveryPackage(16);
    InstrumentSimulator& instrument = StartInBootMode();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(Boot()->windowTitle().toStdString(), Text(TextId::BootModeTitle));
    EXPECT_EQ(Boot()->Explanation().toStdString(), "BOOT-VARDEX-II " +
                                                       Text(TextId::InBootModeMustReinstall) +
                                                       Text(TextId::PressUpdateToRecover));
    EXPECT_TRUE(Boot()->UpdateButton()->isEnabled());
    const int rescans = CountInLog(kRescanLine);

    PressUpdateAndWait();
    EXPECT_EQ(instrument.ImageRecords(), ImageRecordLines(m_image));
    const std::vector<std::string> boxes = BoxTexts();
    // The whole text must match, and exactly one box may carry it: a missing or a repeated message
    // both fail.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(),
                         "Firmware update successful.\n"
                         "Please switch the equipment off and on again before using it."),
              1);
    EXPECT_EQ(CountInLog("BOOT mode update successfully completed"), 1);
    EXPECT_FALSE(Boot()->isVisible());
    EXPECT_EQ(Boot()->windowTitle().toStdString(), "Boot");
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(g_pEquipmentInfo->Identity().name.empty());
    // The new scan may be logged after the main window is back, so the test waits for the count to
    // rise instead of reading it once.
    EXPECT_TRUE(WaitUntil([&] { return CountInLog(kRescanLine) > rescans; }));
}

// Without a recovery package the engine finds no INI file: its text, then back to the main
// window, which keeps the instrument and does not scan again.
TEST_F(BootModeWindow, AMissingPackageShowsItsTextAndReturnsWithoutRedetection) {
    StartInBootMode();
    const int rescans = CountInLog(kRescanLine);
    PressUpdateAndWait();
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), Text(TextId::IniFileNotFound));
    EXPECT_FALSE(Boot()->isVisible());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(g_bRedetectOnShow);
    // A scan that was wrongly queued gets its chance to log here; without this the equality below
    // could pass too early.
    DrainEvents();
    EXPECT_EQ(CountInLog(kRescanLine), rescans);
}

// Yes to the question keeps the window until the run has stopped, and only then hands back.
TEST_F(BootModeWindow, ClosingDuringARunWaitsForTheWorkerToReportTheAbort) {
    // With 4000 image lines the transfer is still going on when the test closes the window after a
    // handful of records.
    WriteRecoveryPackage(4000);
    InstrumentSimulator& instrument = StartInBootMode();
    Boot()->UpdateButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return instrument.ImageRecords().size() > 5; }));
    const size_t boxesBefore = BoxTexts().size();
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    Boot()->close();
    // Closing adds exactly one box, the question, so the back() read next is that question and not
    // an older message.
    ASSERT_EQ(BoxTexts().size(), boxesBefore + 1);
    EXPECT_EQ(BoxTexts().back(),
              Text(TextId::UpdateRunning) + "\n" + Text(TextId::AbortItQuestion));
    // Yes only asks for the abort: the window stays open with its button disabled until the worker
    // has stopped.
    EXPECT_TRUE(Boot()->isVisible());
    EXPECT_FALSE(Boot()->UpdateButton()->isEnabled());

    ASSERT_TRUE(WaitUntil([this] { return !Boot()->IsUpdating(); }));
    DrainEvents();
    EXPECT_EQ(CountInLog("BOOT mode update process aborted due to user interruption"), 1);
    // Fewer records than image lines shows that the transfer ended part-way and did not simply run
    // to its end.
    EXPECT_LT(instrument.ImageRecords().size(), 4000u);
    EXPECT_FALSE(Boot()->isVisible());
    EXPECT_TRUE(m_window->isVisible());
}
