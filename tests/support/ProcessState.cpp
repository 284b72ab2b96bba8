/*
 * Records the program's global state when a guard is made and writes it back when the guard goes,
 * so that what one test changes does not reach the next. The snapshot fills itself through its
 * member initialisers, and four restore steps then run in a fixed order: outside connections, core
 * globals, link state, environment. Prompts, views and the log clock are not recorded but reset to
 * null. The guard needs an equipment record to exist when it is made, and that same record must
 * still be alive when it ends.
 */
#include "support/ProcessState.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/DetectionView.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/ReminderPrompt.h"
#include "core/ServerCheckView.h"
#include "core/UpdateProgress.h"
#include "core/UserPrompts.h"
#include "core/XmlTree.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "resources/ResourceLink.h"
#include "update/ProVariables.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using BankValues = std::array<uint32_t, 256>;

// Each variable is loaded on its own, so the copy is consistent only while no other thread writes
// the bank. The bank may hold at most 256 entries, the size of the copy.
BankValues ReadBank(const ProVariableBank& bank) {
    BankValues values{};
    for (size_t i = 0; i < bank.size(); ++i)
        values[i] = bank[i].load();
    return values;
}

void WriteBank(ProVariableBank& bank, const BankValues& values) {
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i].store(values[i]);
}

std::optional<std::string> ReadEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void WriteEnvironment(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

// Gives an empty path when the current folder cannot be read, for instance because it was deleted;
// the restore takes that as nothing to go back to.
std::filesystem::path CurrentFolder() {
    std::error_code ignored;
    return std::filesystem::current_path(ignored);
}

// The handler is read by swapping in null and putting the returned one straight back. For that
// moment no handler is set, so no other thread should be parsing XML meanwhile.
XmlFatalHandler CurrentXmlFatalHandler() {
    XmlFatalHandler handler = SetXmlFatalHandler(nullptr);
    SetXmlFatalHandler(handler);
    return handler;
}

} // namespace

// Constructing this object is what takes the snapshot: every field starts from the live global, in
// the order of declaration. A field added here also needs a line in one of the restore functions,
// or its value is saved and never put back.
struct ProcessStateGuard::Snapshot {
    // core/AppFlags.h
    bool transferRunning = g_bTransferRunning.load();
    bool redetectOnShow = g_bRedetectOnShow.load();
    bool softwareDownloadActive = g_bSoftwareDownloadActive.load();
    bool downloadAbort = g_bDownloadAbort.load();
    bool startHidden = g_bStartHidden.load();
    bool inTray = g_bInTray.load();
    bool planModified = g_bPlanModified.load();
    int xonTimeoutMs = g_nXonTimeoutMs.load();
    int ackTimeoutMs = g_nAckTimeoutMs.load();
    std::string actionWord = g_strActionWord.Get();
    // core/DayLog.h, core/UpdateProgress.h
    bool logEnabled = g_bLogEnabled.load();
    int updateProgress = g_nUpdateProgress.load();
    int updateStatus = g_nUpdateStatus.load();
    std::string imageLineCount = g_strImageLineCount.Get();
    // core/Folders.h, core/XmlTree.h
    std::string userFolder = g_strUserFolder;
    std::string programFolder = g_strProgramFolder;
    XmlFatalHandler xmlFatalHandler = CurrentXmlFatalHandler();
    // core/EquipmentInfo.h
    CEquipmentInfo* record = g_pEquipmentInfo;
    // Identity and texts are copied by value besides the pointer, since a test may change the
    // record in place as well as point the global at another one.
    EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    LanguageTable texts = g_pEquipmentInfo->Texts();
    // link/
    LinkTiming linkTiming = CurrentLinkTiming();
    SerialReadTimings readTimings = GetSerialReadTimings();
    // resources/ResourceLink.h
    bool resTransferActive = g_bResTransferActive.load();
    bool resXonSeen = g_bResXonSeen.load();
    // update/ProVariables.h
    BankValues byteVars = ReadBank(g_ProByteVars);
    BankValues wordVars = ReadBank(g_ProWordVars);
    // The environment and the current folder.
    std::vector<std::optional<std::string>> environment = ReadAllEnvironment();
    std::filesystem::path currentFolder = CurrentFolder();

    // The values follow the order of kEnvironment, and RestoreEnvironment pairs them with the
    // names by index. Being static, it relies on no field of the half-built snapshot.
    static std::vector<std::optional<std::string>> ReadAllEnvironment() {
        std::vector<std::optional<std::string>> values;
        for (const char* name : kEnvironment)
            values.push_back(ReadEnvironment(name));
        return values;
    }

    // Cuts the program off from whatever the test plugged in. These go to null rather than to an
    // earlier value, so a view or prompt installed before the guard was made is gone after it too.
    void RestoreUserReach() const {
        g_SerialPort.Close();
        SetPrompts(nullptr);
        SetUpdateProgress(nullptr);
        SetDetectionView(nullptr);
        SetReminderPrompt(nullptr);
        SetServerCheckView(nullptr);
        SetLogClock(nullptr);
    }

    // The XON and ACK time-outs are left out here although they are saved with these flags;
    // RestoreLink writes them, after the timing table.
    void RestoreCore() const {
        g_bTransferRunning = transferRunning;
        g_bRedetectOnShow = redetectOnShow;
        g_bSoftwareDownloadActive = softwareDownloadActive;
        g_bDownloadAbort = downloadAbort;
        g_bStartHidden = startHidden;
        g_bInTray = inTray;
        g_bPlanModified = planModified;
        g_strActionWord.Set(actionWord);
        g_bLogEnabled = logEnabled;
        g_nUpdateProgress = updateProgress;
        g_nUpdateStatus = updateStatus;
        g_strImageLineCount.Set(imageLineCount);
        g_strUserFolder = userFolder;
        g_strProgramFolder = programFolder;
        SetXmlFatalHandler(xmlFatalHandler);
        // The global points at the saved record again before its contents are written back. A
        // record the test put in its place is neither changed nor freed here.
        g_pEquipmentInfo = record;
        record->SetIdentity(identity);
        record->SetTexts(texts);
    }

    // The timing table writes the XON and ACK time-outs and the read timings: those go back last.
    void RestoreLink() const {
        // For example, with a saved ACK time-out that a test had set apart from the table, this
        // call overwrites it with the table's value, and the assignment further down brings the
        // saved one back.
        SetLinkTiming(linkTiming);
        SetSerialReadTimings(readTimings);
        g_nXonTimeoutMs = xonTimeoutMs;
        g_nAckTimeoutMs = ackTimeoutMs;
        g_bResTransferActive = resTransferActive;
        g_bResXonSeen = resXonSeen;
        WriteBank(g_ProByteVars, byteVars);
        WriteBank(g_ProWordVars, wordVars);
    }

    // A variable that was unset when the guard was made is removed again, not left empty. Failure
    // to return to the folder is ignored through the error code, as this runs inside a destructor,
    // where an exception would end the program.
    void RestoreEnvironment() const {
        for (size_t i = 0; i < environment.size(); ++i)
            WriteEnvironment(kEnvironment[i], environment[i]);
        std::error_code ignored;
        if (!currentFolder.empty())
            std::filesystem::current_path(currentFolder, ignored);
    }
};

ProcessStateGuard::ProcessStateGuard() : m_saved(std::make_unique<Snapshot>()) {}

// The port is closed first, so that the timings and flags are put back with the line no longer
// open. The snapshot itself is freed after the last step.
ProcessStateGuard::~ProcessStateGuard() {
    m_saved->RestoreUserReach();
    m_saved->RestoreCore();
    m_saved->RestoreLink();
    m_saved->RestoreEnvironment();
}
