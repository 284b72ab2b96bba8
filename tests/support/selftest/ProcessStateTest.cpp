/*
 * Checks that ProcessStateGuard restores process-wide state when it goes out of scope. The first
 * test describes each value as a Setting, a pair of write and read functions, and runs the whole
 * list through two rounds: round 1 gives the values to be kept, round 2 overwrites them under a
 * guard, and the texts read before and after must agree. The second test covers what has no such
 * text form: it installs its own views, clock and serial port under a guard and then checks that
 * none of them is still in use.
 */
#include "support/ProcessState.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/DetectionView.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/ReminderPrompt.h"
#include "core/UpdateProgress.h"
#include "core/UserPrompts.h"
#include "core/XmlTree.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "resources/ResourceLink.h"
#include "support/PeerTerminal.h"
#include "support/TestFolders.h"
#include "update/ProVariables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One process-wide value: how to give it its n-th test value, and how to read it as text.
struct Setting {
    // Also the key in ReadAll's map, so it must be unique in the list: of two settings with one
    // name, only the later reading would be kept.
    std::string name;
    std::function<void(int)> write;
    std::function<std::string()> read;
};

// Round 1 sets the flag and round 2 clears it. The flag is captured by reference, so it must
// outlive the Setting.
Setting Flag(const std::string& name, std::atomic<bool>& flag) {
    return {name, [&flag](int n) { flag = n % 2 == 1; },
            [&flag] { return std::to_string(flag.load()); }};
}

// Gives 1001 in round 1 and 1002 in round 2.
Setting Number(const std::string& name, std::atomic<int>& number) {
    return {name, [&number](int n) { number = 1000 + n; },
            [&number] { return std::to_string(number.load()); }};
}

Setting Text(const std::string& name, SharedText& text) {
    return {name, [&text, name](int n) { text.Set(name + std::to_string(n)); },
            [&text] { return text.Get(); }};
}

Setting Folder(const std::string& name, std::string& folder) {
    return {name, [&folder, name](int n) { folder = "/" + name + std::to_string(n); },
            [&folder] { return folder; }};
}

// The slot number is part of the value, so different slots get different values in a round: slot
// 255 gets 2551 and then 2552, slot 127 gets 1271 and then 1272.
Setting ProVariableSlot(const std::string& name, ProVariableBank& bank, size_t slot) {
    return {name, [&bank, slot](int n) { bank[slot] = static_cast<uint32_t>(slot * 10 + n); },
            [&bank, slot] { return std::to_string(bank[slot].load()); }};
}

// Every other variable starts unset, so both directions (set to unset, unset to set) are seen.
Setting Environment(const char* name, size_t index) {
    return {name,
            [name, index](int n) {
                // For index 0 the sum is odd in round 1 (set to /env1) and even in round 2
                // (unset). For index 1 it is the other way round.
                if ((index + static_cast<size_t>(n)) % 2 == 0)
                    ::unsetenv(name);
                else
                    ::setenv(name, ("/env" + std::to_string(n)).c_str(), 1);
            },
            [name] {
                const char* value = std::getenv(name);
                return value ? std::string(value) : std::string("(unset)");
            }};
}

int g_handlerCalled = 0;

// A handler cannot be compared or printed, so it is recognised by its effect: the one written in
// round n stores n in g_handlerCalled when it is called.
Setting XmlHandler() {
    return {"XmlFatalHandler",
            [](int n) { SetXmlFatalHandler([n](const XmlParseFailure&) { g_handlerCalled = n; }); },
            [] {
                // Setting a handler returns the previous one, which is the way to get at it here;
                // it has to be put back at once, or reading would itself change the state under
                // test.
                XmlFatalHandler handler = SetXmlFatalHandler(nullptr);
                SetXmlFatalHandler(handler);
                // Cleared first, so that a missing handler reads as 0 and not as the number left
                // by an earlier call.
                g_handlerCalled = 0;
                if (handler)
                    handler(XmlParseFailure{});
                return std::to_string(g_handlerCalled);
            }};
}

// Has static storage, so g_pEquipmentInfo may point to it for as long as the program runs.
CEquipmentInfo g_otherRecord;

// The record is switched last, so the identity and texts written before reach the record that
// must be put back.
std::vector<Setting> RecordSettings() {
    // Taken when the list is built, before any write, so round 1 keeps the pointer on this record.
    // In round 2 the reads go through the switched pointer and see the other record's own
    // identity, not Model2; once the pointer is back, they show whether this record has Model1
    // again.
    CEquipmentInfo* const processRecord = g_pEquipmentInfo;
    return {
        {"identity",
         [](int n) {
             EquipmentIdentity identity;
             identity.name = "Model" + std::to_string(n);
             identity.port = "/dev/port" + std::to_string(n);
             identity.baudRate = 9600 * n;
             g_pEquipmentInfo->SetIdentity(identity);
         },
         [] {
             const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
             return identity.name + identity.port + std::to_string(identity.baudRate);
         }},
        {"texts", [](int n) { g_pEquipmentInfo->SetTexts(NumberedTexts(10 * n)); },
         [] { return std::to_string(g_pEquipmentInfo->Texts().Count()); }},
        {"g_pEquipmentInfo",
         [processRecord](int n) { g_pEquipmentInfo = n == 1 ? processRecord : &g_otherRecord; },
         [] { return std::to_string(g_pEquipmentInfo == &g_otherRecord); }},
    };
}

// The timing table writes the XON and ACK time-outs, so it comes before them.
std::vector<Setting> LinkSettings() {
    return {
        {"link timing", [](int n) { SetLinkTiming(LinkTiming::Scaled(4 * n)); },
         [] {
             const LinkTiming timing = CurrentLinkTiming();
             return std::to_string(timing.stopCheckMs) + "/" + std::to_string(timing.scalePercent);
         }},
        {"serial read timings",
         [](int n) {
             // Starts from the current timings, so that only the one field changes: 77 in round 1,
             // 154 in round 2.
             SerialReadTimings timings = GetSerialReadTimings();
             timings.mode2FirstByteMs = static_cast<uint32_t>(77 * n);
             SetSerialReadTimings(timings);
         },
         [] { return std::to_string(GetSerialReadTimings().mode2FirstByteMs); }},
        Number("g_nXonTimeoutMs", g_nXonTimeoutMs),
        Number("g_nAckTimeoutMs", g_nAckTimeoutMs),
        Flag("g_bResTransferActive", g_bResTransferActive),
        Flag("g_bResXonSeen", g_bResXonSeen),
        ProVariableSlot("B00", g_ProByteVars, 0),
        ProVariableSlot("BFF", g_ProByteVars, 255),
        ProVariableSlot("W7F", g_ProWordVars, 127),
    };
}

// The order of this list is the order of writing, so a setting whose write also changes another
// one must stand before it.
std::vector<Setting> AllSettings(const std::filesystem::path& folders) {
    std::vector<Setting> settings = {
        Flag("g_bTransferRunning", g_bTransferRunning),
        Flag("g_bRedetectOnShow", g_bRedetectOnShow),
        Flag("g_bSoftwareDownloadActive", g_bSoftwareDownloadActive),
        Flag("g_bDownloadAbort", g_bDownloadAbort),
        Flag("g_bStartHidden", g_bStartHidden),
        Flag("g_bInTray", g_bInTray),
        Flag("g_bLogEnabled", g_bLogEnabled),
        Text("g_strActionWord", g_strActionWord),
        Text("g_strImageLineCount", g_strImageLineCount),
        Number("g_nUpdateProgress", g_nUpdateProgress),
        Number("g_nUpdateStatus", g_nUpdateStatus),
        Folder("g_strUserFolder", g_strUserFolder),
        Folder("g_strProgramFolder", g_strProgramFolder),
        XmlHandler(),
        {"current folder",
         [folders](int n) {
             const std::filesystem::path folder = folders / std::to_string(n);
             // current_path throws when the folder does not exist, so it is made first. The
             // reading is just the last path part, "1" or "2".
             std::filesystem::create_directories(folder);
             std::filesystem::current_path(folder);
         },
         [] { return std::filesystem::current_path().filename().string(); }},
    };
    for (Setting& setting : RecordSettings())
        settings.push_back(std::move(setting));
    for (Setting& setting : LinkSettings())
        settings.push_back(std::move(setting));
    // Counts the environment variables alone, so that neighbours in kEnvironment alternate between
    // set and unset.
    size_t index = 0;
    for (const char* name : ProcessStateGuard::kEnvironment)
        settings.push_back(Environment(name, index++));
    return settings;
}

void WriteAll(const std::vector<Setting>& settings, int n) {
    for (const Setting& setting : settings)
        setting.write(n);
}

std::map<std::string, std::string> ReadAll(const std::vector<Setting>& settings) {
    std::map<std::string, std::string> values;
    for (const Setting& setting : settings)
        values[setting.name] = setting.read();
    return values;
}

TEST(ProcessStateGuard, PutsBackEveryValueItTook) {
    // Round 1 already changes the process, current folder and environment included. This outer
    // guard is made before that and, being declared first, is destroyed last, so it can put back
    // what the test program had before.
    const ProcessStateGuard programState;
    TestFolders folders("guard");
    const std::vector<Setting> settings = AllSettings(folders.Root());
    // Known values come first, so that the guard under test has something other than the defaults
    // to restore.
    WriteAll(settings, 1);
    const std::map<std::string, std::string> before = ReadAll(settings);
    {
        const ProcessStateGuard guard;
        WriteAll(settings, 2);
        const std::map<std::string, std::string> during = ReadAll(settings);
        // A setting that round 2 left unchanged would pass the last check even if the guard
        // ignored it. ASSERT stops the test there.
        for (const Setting& setting : settings)
            ASSERT_NE(during.at(setting.name), before.at(setting.name)) << setting.name;
    }
    // The inner guard's destructor has run at the end of the block, so this reads the restored
    // values.
    const std::map<std::string, std::string> after = ReadAll(settings);
    for (const Setting& setting : settings)
        EXPECT_EQ(after.at(setting.name), before.at(setting.name)) << setting.name;
}

// Counts the messages that reach it; a count of 0 after the guard has gone shows that it is no
// longer installed.
class CountingPrompts : public IUserPrompts {
public:
    BoxAnswer ShowMessage(const std::string&, const std::string&, BoxKind, BoxButtons) override {
        ++calls;
        return BoxAnswer::Ok;
    }
    int calls = 0;
};

class CountingProgress : public IUpdateProgress {
public:
    void SetProgressRange(UpdatePage, int) override { ++calls; }
    void SetProgressBar(UpdatePage, int) override { ++calls; }
    void SetProgressText(UpdatePage, const std::string&) override { ++calls; }
    void SetStatusLine(UpdatePage, const std::string&) override { ++calls; }
    void Beep(int, int) override { ++calls; }
    int calls = 0;
};

// Its entry differs from the "Auto" expected of the default view, so the two can be told apart.
class FixedPortView : public SilentDetectionView {
public:
    std::string SelectedPortListEntry() override { return "/dev/fixed"; }
};

class SilentReminder : public IReminderPrompt {
public:
    void ShowForEquipment(const std::string&, const std::string&, const std::string&) override {}
};

// Midnight UTC at the start of 2001, in seconds since 1970.
std::time_t NewYear2001() {
    return 978307200;
}

TEST(ProcessStateGuard, LeavesTheDefaultViewsAndAClosedPort) {
    // The views and the terminal are declared outside the guarded block, so they outlive their
    // installation and the counters can still be read after it.
    CountingPrompts prompts;
    CountingProgress progress;
    FixedPortView view;
    SilentReminder reminder;
    const PtyPair terminal;
    {
        const ProcessStateGuard guard;
        SetPrompts(&prompts);
        SetUpdateProgress(&progress);
        SetDetectionView(&view);
        SetReminderPrompt(&reminder);
        SetLogClock(NewYear2001);
        ASSERT_EQ(g_SerialPort.Open(terminal.SlavePath()), 0);
        // tm_year counts from 1900, so 101 is 2001: the replaced clock is in use.
        ASSERT_EQ(LocalTimeNow().tm_year, 101);
    }
    // These calls must go to whatever the guard left installed and not to the counting objects
    // above.
    Prompts().ShowMessage("text", "caption", BoxKind::Information, BoxButtons::Ok);
    UpdateProgress().SetStatusLine(UpdatePage::Manual, "status");
    EXPECT_EQ(prompts.calls, 0);
    EXPECT_EQ(progress.calls, 0);
    EXPECT_EQ(DetectionView().SelectedPortListEntry(), "Auto");
    EXPECT_EQ(ReminderPrompt(), nullptr);
    // A year after 2001 shows that the log clock no longer comes from NewYear2001.
    EXPECT_GT(LocalTimeNow().tm_year, 101);
    EXPECT_FALSE(g_SerialPort.IsOpen());
}

} // namespace
