#pragma once
// A desktop program on a temporary data folder, a copy of the program folder and simulated
// instruments on pseudo-terminals, with a fast link timing and scripted message boxes. The state
// of the process is put back after each test.
#include "support/InstrumentSimulator.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/Velmora30Dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A job that does not stop ends the process; in a test program that is a failure, never a pass.
constexpr int kStuckJobsExitStatusInTests = 86;
inline MainWindowOptions WindowOptionsForTests(int splashMs = 0) {
    return {.splashMs = splashMs, .stuckJobsExitStatus = kStuckJobsExitStatusInTests};
}

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Simulated instruments must be added before the window starts.
    InstrumentSimulator& AddInstrument(SimProfile profile);
    // Builds the window, runs its initialisation and waits for the start-up port scan.
    void StartWindow();
    void WaitForScan();
    void WaitForDetection();
    std::string DayLog() const;
    int CountInLog(const std::string& text) const;
    std::vector<std::string> PortListEntries() const;
    std::string ValueText(const char* field) const;
    QWidget* Child(const char* name) const;
    std::vector<std::string> BoxTexts() const;

    // First, so that it is put back after everything else of the fixture has gone; the window
    // layer's one global beside it.
    const ProcessStateGuard m_processState;
    BrantixGui* const m_savedBrantix = g_pBrantixGui;
    std::filesystem::path m_root;
    std::filesystem::path m_program;
    std::filesystem::path m_data;
    std::vector<std::unique_ptr<InstrumentSimulator>> m_instruments;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<CVelmora30Dlg> m_window;
    MainWindowOptions m_windowOptions = WindowOptionsForTests();
};
