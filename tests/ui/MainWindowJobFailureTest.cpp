// A job of the main window that ends with an error: the controls its run had disabled come back,
// the blinking status line stops, the user sees one box saying why, and the day log has one line.
#include "core/DetectionView.h"
#include "core/JobFailure.h"
#include "link/JobExecution.h"
#include "ui/DesktopFixture.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"

#include <QAction>
#include <QComboBox>
#include <QMenuBar>

#include <functional>
#include <stdexcept>

namespace {

// What a job of the main window disables on its way in, before it would fail.
const DetectionControl kRunControls[] = {
    DetectionControl::PortList,   DetectionControl::MainMenu, DetectionControl::Detect,
    DetectionControl::RunProFile, DetectionControl::Resource, DetectionControl::AdvancedUtilities,
};

struct FailureCase {
    const char* job;
    std::function<void(CVelmora30Dlg&)> road;
};

class MainWindowJobFailure : public DesktopFixture,
                             public ::testing::WithParamInterface<FailureCase> {
protected:
    void TearDown() override {
        SetJobRunHook({});
        DesktopFixture::TearDown();
    }

    // The named job fails half-way: its controls are off, then it throws.
    void FailJob(const std::string& description) {
        SetJobRunHook([description](const Job& job) {
            if (job.Description() != description)
                return;
            for (DetectionControl control : kRunControls)
                DetectionView().EnableControl(control, false);
            throw std::runtime_error("the answer could not be read");
        });
    }

    bool MenuEnabled() const {
        for (QAction* entry : m_window->menuBar()->actions())
            if (!entry->isEnabled())
                return false;
        return true;
    }
};

TEST_P(MainWindowJobFailure, ControlsComeBackAndOneBoxSaysWhy) {
    const FailureCase c = GetParam();
    AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->PortCombo()->setCurrentIndex(1);
    m_window->OnDetect();
    WaitForDetection();
    const size_t boxesBefore = m_prompts->Boxes().size();

    FailJob(c.job);
    c.road(*m_window);
    ASSERT_TRUE(WaitUntil([this] {
        return !m_window->IsDetecting() && !m_window->IsScanning() &&
               !m_window->IsCheckingForFirmware();
    }));
    DrainEvents();

    for (const char* control : {"PortCombo", "Detect", "RunProFile", "AdvancedUtilities"})
        EXPECT_TRUE(Child(control)->isEnabled()) << control;
    EXPECT_TRUE(MenuEnabled());
    EXPECT_FALSE(m_window->IsBlinking());
    EXPECT_TRUE(m_window->StatusLine().isEmpty());
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_NE(boxes.back().find("the answer could not be read"), std::string::npos) << boxes.back();
    EXPECT_NE(boxes.back().find(c.job), std::string::npos) << boxes.back();
    EXPECT_EQ(
        CountInLog(std::string(c.job) + " ended with an error : the answer could not be read"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, MainWindowJobFailure,
    ::testing::Values(
        FailureCase{"Instrument detection", [](CVelmora30Dlg& window) { window.OnDetect(); }},
        FailureCase{"Port scan", [](CVelmora30Dlg& window) { window.ResetAndRescan(); }},
        FailureCase{"Automatic update check",
                    [](CVelmora30Dlg& window) { window.OnAutomaticUpdate(); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        std::string name = info.param.job;
        std::erase(name, ' ');
        return name;
    });

// The port reopened for the manual update: the main window has handed over to the update window
// by then, and still says why the reopen failed.
TEST_F(MainWindowJobFailure, TheReopenOfThePortFailsVisibly) {
    AddInstrument(VardexIIProfile());
    StartWindow();
    m_window->PortCombo()->setCurrentIndex(1);
    const size_t boxesBefore = m_prompts->Boxes().size();
    FailJob("Reopening the instrument port");
    m_window->OnManualUpdate();
    ASSERT_TRUE(WaitUntil([&] { return m_prompts->Boxes().size() > boxesBefore; }));
    DrainEvents();
    EXPECT_TRUE(Child("Detect")->isEnabled());
    EXPECT_NE(BoxTexts().back().find("Reopening the instrument port"), std::string::npos);
    EXPECT_EQ(CountInLog("Reopening the instrument port ended with an error : the answer could "
                         "not be read"),
              1);
}

// The check for a newer program runs unasked at start-up; its failure is shown all the same.
TEST_F(MainWindowJobFailure, TheStartUpVersionCheckFailsVisibly) {
    FailJob("Program version check");
    StartWindow();
    ASSERT_TRUE(WaitUntil([this] { return !m_window->IsCheckingProgramVersion(); }));
    DrainEvents();
    EXPECT_TRUE(Child("Detect")->isEnabled());
    EXPECT_EQ(
        CountInLog("Program version check ended with an error : the answer could not be read"), 1);
    int failureBoxes = 0;
    for (const std::string& text : BoxTexts())
        failureBoxes += text.find("Program version check") != std::string::npos ? 1 : 0;
    EXPECT_EQ(failureBoxes, 1);
}

} // namespace
