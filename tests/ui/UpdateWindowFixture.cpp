/*
 * Prepares the surroundings of the update window tests: a local demo server, a detected simulated
 * instrument, small transfer limits and a table of server replies. StartServer points the program
 * to the server through an environment variable, so tests call it before a job needs the address.
 * TearDown ends the window before the server its jobs may still be using.
 */
#include "ui/UpdateWindowFixture.h"

#include "core/ReminderStore.h"
#include "link/LinkTiming.h"
#include "support/ZipBuilder.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/update/FileUpdateWindow.h"
#include "ui/widgets/ThemeButton.h"

#include <cstdlib>
#include <fstream>

void UpdateWindowFixture::TearDown() {
    m_window.reset();
    m_server.reset();
    DesktopFixture::TearDown();
}

void UpdateWindowFixture::StartServer(DemoServerOptions options) {
    // The old server must be gone first, as the new one is built on the same folder while the
    // assignment has not yet happened.
    m_server.reset();
    m_server = std::make_unique<DemoUpdateServer>(m_root / "server", options);
    ASSERT_TRUE(m_server->IsReady());
    ::setenv("VELMORA3_SERVER", m_server->BaseUrl().c_str(), 1);
}

InstrumentSimulator& UpdateWindowFixture::StartDetected() {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    StartWindow();
    std::filesystem::create_directories(ReminderFile().parent_path());
    // The temporary stream closes with this statement, so the reminder is on disk before detection
    // starts.
    std::ofstream(ReminderFile()) << FormatReminderText("2003417", "3.10", "TV-VARDEX-II",
                                                        {1, 1, 2099});
    m_window->OnDetect();
    WaitForDetection();
    return instrument;
}

void UpdateWindowFixture::PressUpdateAndWait(FileUpdateWindow& window) {
    window.UpdateButton()->click();
    ASSERT_TRUE(WaitUntil([&window] { return !window.IsUpdating(); }, 30000));
    DrainEvents();
}

std::filesystem::path UpdateWindowFixture::UseSmallTransferLimits() {
    LinkTiming timing = CurrentLinkTiming();
    timing.downloadLimitBytes = kSmallLimit;
    timing.unpackLimitBytes = kSmallLimit;
    SetLinkTiming(timing);
    const std::filesystem::path bomb = m_root / "bomb.zip";
    // The image unpacks to 2 * kSmallLimit, twice what the unpack limit allows.
    EXPECT_TRUE(WriteZip(bomb.string(), {ZipFile("Package.INI", "NAME=TV-VARDEX-II"),
                                         ZipFile("image.hex", std::string(2 * kSmallLimit, '0'))}));
    return bomb;
}

std::vector<CheckReplyCase> CheckReplyCases(const char* upToDateLogLine) {
    return {
        {"NOTAVAILABLE", true, upToDateLogLine},
        {"", true, upToDateLogLine},
        {"ServerError", false, "Internet down or Server unavailable"},
        {"<html>Myerror in servlet</html>", false, "Problem in retrieving details from the Server"},
        {"Service moved", false, "Internet down or Server unavailable"},
    };
}
