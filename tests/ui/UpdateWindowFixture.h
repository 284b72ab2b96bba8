#pragma once
// What the update-window tests share: the demo update server, a detected VARDEX-II whose
// reminder file exists (so the detection's reminder check shows no dialog), the Update of a file
// window, and the replies of a failed server check.
#include "support/DemoUpdateServer.h"
#include "ui/DesktopFixture.h"

#include <filesystem>
#include <memory>
#include <vector>

class FileUpdateWindow;

class UpdateWindowFixture : public DesktopFixture {
protected:
    // The window goes before the server it may still be talking to.
    void TearDown() override;

    // Replaces a running server; VELMORA3_SERVER points at the new one.
    void StartServer(DemoServerOptions options = {});
    InstrumentSimulator& StartDetected();
    // Presses Update and waits until the window's jobs have reported.
    void PressUpdateAndWait(FileUpdateWindow& window);
    std::filesystem::path ReminderFile() const { return m_data / "Reminder/2003417.txt"; }
    // Downloads and unpacked archives bounded at kSmallLimit bytes; gives an archive (a package
    // description and a bigger image) that unpacks to more.
    std::filesystem::path UseSmallTransferLimits();
    static constexpr int kSmallLimit = 1 << 20;

    std::unique_ptr<DemoUpdateServer> m_server;
};

// Replies of a firmware check on the server: "NOTAVAILABLE" and an empty reply are up to date
// (with the window's own log line); the others end in box 65, each with its log line.
struct CheckReplyCase {
    const char* reply;
    bool upToDate;
    const char* logLine;
};
std::vector<CheckReplyCase> CheckReplyCases(const char* upToDateLogLine);
