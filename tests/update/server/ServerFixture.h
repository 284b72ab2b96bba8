#pragma once
// A loopback update server, fresh data and program folders whose Client.xml and Server.xml point
// at it, language texts "T<n>", a scaled timing table, scripted prompts and a recorder of what the
// checks show on the main window. The state of the process is put back after each test.
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "core/ServerCheckView.h"
#include "link/LinkTiming.h"
#include "support/EventBound.h"
#include "support/HttpTestServer.h"
#include "support/OwnTime.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the checks did to the main window, in order, e.g. "Enable 0", "Blink T30 25x10",
// "StatusTexts T163", "ShowAutomatic".
class RecordingCheckView : public IServerCheckView {
public:
    RecordingCheckView() { SetServerCheckView(this); }
    ~RecordingCheckView() override { SetServerCheckView(nullptr); }

    std::vector<std::string> Calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    void EnableCheckControls(bool enable) override { Record("Enable " + std::to_string(enable)); }
    void StopStatusBlinker() override { Record("StopBlinker"); }
    void BlinkUpToDate(const std::string& text, int periodMs, int times) override {
        Record("Blink " + text + " " + std::to_string(periodMs) + "x" + std::to_string(times));
    }
    void RestoreStatusLine() override { Record("RestoreStatusLine"); }
    void SetStatusTexts(const std::string& text) override { Record("StatusTexts " + text); }
    void ShowAutomaticUpdate() override { Record("ShowAutomatic"); }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    void Record(std::string call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
};

class ServerFixture : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;
    static constexpr int kTimingDivisor = 20;
    static constexpr const char* kServletPath = "/velmora3/servlet/";

    void SetUp() override {
        m_server = std::make_unique<HttpTestServer>();
        SetLinkTiming(LinkTiming::Scaled(kTimingDivisor));
        g_pEquipmentInfo->SetTexts(NumberedTexts(700));
        EquipmentIdentity identity;
        identity.name = "VARDEX-II";
        identity.version = "2.15a";
        identity.productNumber = "SN 0042";
        identity.familyId = 20;
        g_pEquipmentInfo->SetIdentity(identity);
        WriteClientXml(m_server->BaseUrl());
        WriteText(g_strProgramFolder + "/Server.xml",
                  ConfigText("Server", {{"1", "FirmwareDownload"},
                                        {"2", "FirmwareDownloadRegistered"},
                                        {"5", "FirmwareAvailability"},
                                        {"12", "FirmwareFileList"},
                                        {"15", "ProgramVersion"}}));
    }

    void TearDown() override { m_server->Stop(); }

    void WriteClientXml(const std::string& location, const std::string& remDate = "") {
        WriteText(g_strUserFolder + "/Client.xml",
                  ConfigText("Client", {{"Servlet_Path", kServletPath},
                                        {"Server_Location", location},
                                        {"Version", "3.16"},
                                        {"Rem_Date", remDate}}));
    }

    void SetFamily(int familyId) {
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& id) { id.familyId = familyId; });
    }

    // The servlet's path on the server.
    static std::string Servlet(const std::string& name) { return kServletPath + name; }

    HttpTestServer& Server() { return *m_server; }

    const ProcessStateGuard m_processState;
    TestFolders m_folders{"server"};
    const std::string m_root = m_folders.Root().string();
    ScriptedPrompts m_prompts;
    RecordingCheckView m_view;
    std::unique_ptr<HttpTestServer> m_server;
};

// Runs the work on a thread of its own as a job whose stop the test can request, and times how
// long the work took to end once asked: in the work thread's own time, which a busy machine does
// not lengthen (support/OwnTime.h).
class StoppableRun {
public:
    explicit StoppableRun(std::function<void()> work)
        : m_thread([this, work = std::move(work)](std::stop_token stop) {
              m_tid = ::gettid();
              m_started.set_value();
              ScopedJobStop scope(stop);
              work();
              m_ended = ThreadMoment::Now();
          }) {
        m_started.get_future().wait();
    }

    // Now, on the work thread's clocks.
    ThreadMoment Moment() const { return ThreadMoment::Now(m_tid); }

    // Requests the stop and waits for the end: the time between the two.
    std::chrono::milliseconds StopAndTime() {
        const ThreadMoment asked = Moment();
        m_thread.request_stop();
        m_thread.join();
        return OwnTimeBetween(asked, m_ended);
    }

    // Waits for the end: the time from the moment given to it.
    std::chrono::milliseconds TimeToEnd(const ThreadMoment& from) {
        Join();
        return OwnTimeBetween(from, m_ended);
    }

    void Join() {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::promise<void> m_started;
    pid_t m_tid = 0;
    ThreadMoment m_ended;
    std::jthread m_thread; // last: starts once the rest is there
};

// Waits (up to the event bound) until the condition holds.
inline bool WaitFor(const std::function<bool()>& condition) {
    return AwaitCondition(condition);
}
