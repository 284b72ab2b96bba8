/*
 * Finds an instrument on the serial ports, matches it against the Equipment.xml entries and puts
 * what it reads into g_pEquipmentInfo. A scan probes the ports at the configured bauds and keeps
 * those that answer; the walk then takes the first find, or the port the user selected, and tries
 * the entries in order. CheckBootMode settles whether an entry fits and in which mode,
 * GetEquipmentDetails reads the rest, and the view shows the result. The mutex guards the two port
 * lists and the scanning flag, which other threads may read during a scan. A step that talks to
 * the instrument is followed by a look at the job's stop, before its answer is judged, so that a
 * stop does not pass for a failure.
 */
#include "link/EquipmentDetector.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentFamily.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/Numbers.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "link/EquipmentCatalog.h"
#include "link/EquipmentCommands.h"
#include "link/EquipmentId.h"
#include "link/JobExecution.h"
#include "link/LinkSession.h"
#include "link/PasswordCommands.h"
#include "link/Serial.h"
#include "link/SerialPortList.h"

#include <algorithm>
#include <optional>

namespace {

// Passed to WaitForXoff once per baud tried: with 3 free, silent ports and 4 bauds a scan makes 12
// such waits.
constexpr int kScanXoffCount = 20;

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

// Port numbers 1..count name the machine's serial devices in scan order; numbers beyond them
// name no port.
std::vector<std::string> ScanPorts(size_t count) {
    std::vector<std::string> ports = ListSerialPorts();
    // The minimum keeps resize from growing the list, which would append empty port names. With 3
    // devices and a count of 8 all 3 stay; with a count of 2 the first two stay.
    ports.resize(std::min(ports.size(), count));
    return ports;
}

std::string PortInUseLine(const std::string& port) {
    return "Port in use by another program: " + port;
}

std::string UnexpectedAnswerLine(const std::string& command) {
    return "The answer is not of the expected form for the command :" + command;
}

// False, with its log line, when the instrument refused the password. A stop is no refusal: the
// next step ends the read.
bool SendPasswordCommand(int commandType) {
    // The stop is looked at only when the answer is not "ACK". A stop during the exchange
    // therefore returns true and leaves no error line in the log.
    if (CEquipmentCommands().SendTestCommand(PasswordCommandFor(commandType)) == "ACK" ||
        CurrentJobStopRequested()) {
        return true;
    }
    WriteLog("Error while issuing the password command for getting the basic details of the "
             "equipment");
    return false;
}

// QueryValue with its log line: the error line for "ERR", else the prefix and the answer. An
// answer that is not of the form the query asks for is "ERR" too, after a line that says so.
// Nothing when the job was stopped meanwhile.
std::optional<std::string> QueryLogged(const std::string& command, const std::string& errorLine,
                                       const std::string& answerPrefix,
                                       const std::function<bool(const std::string&)>& wellFormed) {
    const std::string answer = CEquipmentCommands().QueryValue(command);
    // The stop comes before the look at "ERR", so a query cut short by it writes no error line.
    // Callers have three cases to tell apart: nothing for a stop, "ERR" for a failure, and a value
    // that passed wellFormed.
    if (CurrentJobStopRequested()) {
        return std::nullopt;
    }
    if (answer == "ERR") {
        WriteLog(errorLine);
        return answer;
    }
    // The raw answer is logged before its form is checked, so the log also shows what a rejected
    // answer looked like.
    WriteLog(answerPrefix + answer);
    if (!wellFormed(answer)) {
        WriteLog(UnexpectedAnswerLine(command));
        return "ERR";
    }
    return answer;
}

// A name is the Name of an entry of Equipment.xml that asks for it with this command: the mode
// check compared the same answer with it.
bool IsKnownName(const std::string& nameCommand, const std::string& name) {
    const std::vector<EquipmentEntry> entries = ReadEquipmentEntries();
    return std::any_of(entries.begin(), entries.end(), [&](const EquipmentEntry& entry) {
        // Both fields must match exactly. The same name listed under a different command does not
        // count, because it would be the answer to another question.
        return entry.command == nameCommand && entry.name == name;
    });
}

// A version is printable text.
bool IsVersionText(const std::string& version) {
    // all_of is true for an empty string, so the first test is what rejects an empty or blank
    // answer. "V1.2" passes; a control character or a byte from 0x80 up fails, whether char is
    // signed or not.
    return !TrimWhitespace(version).empty() &&
           std::all_of(version.begin(), version.end(),
                       [](char c) { return c >= 0x20 && c < 0x7F; });
}

} // namespace

std::vector<std::string> CEquipmentDetector::FoundPorts() const {
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock, so the caller can go through it while a scan on another
    // thread changes the member.
    return m_foundPorts;
}

std::vector<std::string> CEquipmentDetector::BusyPorts() const {
    std::lock_guard lock(m_mutex);
    return m_busyPorts;
}

bool CEquipmentDetector::IsScanning() const {
    std::lock_guard lock(m_mutex);
    return m_scanning;
}

bool CEquipmentDetector::DetectEquipment() {
    // Read before anything else: DetectModelsAuto empties the port list, and the selection decides
    // which branch runs.
    const std::string selected = View().SelectedPortListEntry();
    for (DetectionControl control :
         {DetectionControl::PortList, DetectionControl::MainMenu, DetectionControl::AutomaticUpdate,
          DetectionControl::ManualUpdate, DetectionControl::RunProFile, DetectionControl::Resource,
          DetectionControl::AdvancedUtilities, DetectionControl::Detect}) {
        View().EnableControl(control, false);
    }
    bool detected = false;
    if (selected == "Auto") {
        // Cleared for "Auto" only; a detection at a named port leaves the flag as it was.
        g_bRedetectOnShow = false;
        WriteLog("Detection of models started");
        detected = DetectModelsAuto();
    } else {
        detected = DetectModelAtPort(selected);
    }
    // From here on the steps run after success, failure and stop alike, so the window is usable
    // again. The two update controls are left out on purpose: ShowDetectedIdentity enables them
    // when the family is known.
    View().StopStatusBlinker();
    View().EnableControl(DetectionControl::PortList, true);
    View().EnableControl(DetectionControl::MainMenu, true);
    View().EnableControl(DetectionControl::Detect, true);
    if (!detected) {
        // After a success in the main window ShowDetectedIdentity has already set this control by
        // the instrument's family, and enabling it here would override that.
        View().EnableControl(DetectionControl::Resource, true);
    }
    View().EnableControl(DetectionControl::AdvancedUtilities, true);
    View().EnableControl(DetectionControl::RunProFile, true);
    View().ClearStatusLine();
    return detected;
}

bool CEquipmentDetector::DetectModelsAuto() {
    ResetIdentity();
    View().SetPortList({});
    ScanComPorts();
    const std::vector<std::string> ports = FoundPorts();
    // A stopped scan can leave the list empty too. Asking for the stop first keeps the "no
    // equipment" box from appearing for ports that were not tried.
    if (CurrentJobStopRequested()) {
        return false;
    }
    if (ports.empty()) {
        WriteLog("No ZORVIK equipment connected to the PC");
        ShowNoEquipment();
        View().SelectPortListEntry("Auto");
        return false;
    }
    // Further finds stay in the port list but are not walked. The scan left "Auto" selected, hence
    // true: the walk has to select the port it identified.
    return WalkEntries(ports.front(), true);
}

// A port held by another program (a second copy of this program, a modem manager) may hide the
// instrument: the box names every such port instead of blaming the instrument.
void CEquipmentDetector::ShowNoEquipment() {
    const std::vector<std::string> busy = BusyPorts();
    if (busy.empty()) {
        Prompts().ShowMessage(LanguageText(TextId::NoEquipmentConnected) + "\n" +
                                  LanguageText(TextId::SwitchOnAndConnectEquipment),
                              LanguageText(TextId::Information), BoxKind::Information,
                              BoxButtons::Ok);
        return;
    }
    std::string text;
    // The line break goes in front of each port but the first, so the text neither starts nor ends
    // with an empty line.
    for (const std::string& port : busy)
        text += (text.empty() ? "" : "\n") + PortInUseLine(port);
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

bool CEquipmentDetector::DetectForResources() {
    // DetectForResources returns false for a BOOT-mode instrument as well as for none. This flag,
    // set again in CheckBootMode, is how the caller tells the two apart, so a value from an
    // earlier run must not remain.
    m_bootModeFound = false;
    ScanComPorts();
    const std::vector<std::string> ports = FoundPorts();
    if (CurrentJobStopRequested() || ports.empty()) {
        return false;
    }
    return WalkEntries(ports.front(), true);
}

bool CEquipmentDetector::DetectModelAtPort(const std::string& port) {
    ResetIdentity();
    // The port is the user's own selection, so the main window gets false and its list is left as
    // it is. For the Advanced window the walk selects the port whatever is passed.
    return WalkEntries(port, ForAdvanced());
}

bool CEquipmentDetector::WalkEntries(const std::string& port, bool selectPort) {
    // Only OtherInstrument leads to the next entry; the other outcomes end the walk. If the third
    // entry fits, CheckBootMode runs three times: two mismatches, then Normal. When no entry fits,
    // the loop runs out and the result is false, without a box or a reset.
    for (const EquipmentEntry& entry : ReadEquipmentEntries()) {
        if (CurrentJobStopRequested()) {
            return false;
        }
        const int commandType = AtoiLeading(entry.cmdType);
        g_pEquipmentInfo->ModifyIdentity(
            [&](EquipmentIdentity& identity) { identity.commandType = commandType; });
        // A bad command type ends the whole walk, even if a later entry would fit the instrument.
        // GetEquipmentDetails checks the same field once more as text and accepts exactly "0" or
        // "1".
        if (commandType != 0 && commandType != 1) {
            ShowError(TextId::InvalidCommandTypeInEquipmentXml);
            WriteLog("Invalid command type value in configuration file");
            return false;
        }
        WriteLog("Checking whether the equipment is in BOOT mode or in Normal mode");
        const int baud = AtoiLeading(entry.baud);
        switch (CheckBootMode(baud, entry.name, entry.command, entry.bootFlag,
                              entry.recoveryFilePath, entry.id, port, entry.cmdType)) {
        case BootModeResult::OtherInstrument:
            // Inside the switch, continue moves the loop to the next entry, while the break under
            // Normal leaves just the switch and goes on to the details.
            continue;
        case BootModeResult::BootWindowOpened:
        case BootModeResult::BootDeclined:
        case BootModeResult::Stopped:
        case BootModeResult::PortNotOpened:
            // No reset for these four: after BootWindowOpened the record holds what CheckBootMode
            // stored for the BOOT-mode window, and a reset would wipe it.
            return false;
        case BootModeResult::BootModeFound:
            // The resource window shows nothing here; its caller asks BootModeFound() instead.
            if (ForAdvanced()) {
                ReportBootMode();
            }
            return false;
        case BootModeResult::NoAnswer:
            ResetAfterFailedWalk();
            return false;
        case BootModeResult::Normal:
            break;
        }
        if (!GetEquipmentDetails(port, baud, entry.command, entry.eid, entry.version,
                                 entry.cmdType)) {
            // A stopped read also comes back as false. Leaving here keeps it from showing the
            // error box and from starting a new scan.
            if (CurrentJobStopRequested()) {
                return false;
            }
            if (m_variant == DetectionVariant::MainWindow) {
                ShowError(TextId::IdentityCouldNotBeRead);
            }
            ResetAfterFailedWalk();
            return false;
        }
        if (ForAdvanced()) {
            View().SelectPortListEntry(port);
        } else {
            // An empty string tells ShowDetectedIdentity to leave the selection in the port list
            // alone.
            ShowDetectedIdentity(selectPort ? port : std::string());
        }
        return true;
    }
    return false;
}

void CEquipmentDetector::ResetAfterFailedWalk() {
    // The main window has its port-scan worker restarted through the view. The Advanced window
    // scans right here on the calling thread, so detection returns, and DetectEquipment enables
    // the controls, after that scan is over. The resource window keeps its record.
    switch (m_variant) {
    case DetectionVariant::MainWindow:
        ResetAndRescan();
        break;
    case DetectionVariant::AdvancedUtilities:
        ResetIdentity();
        ScanComPorts();
        break;
    case DetectionVariant::ResourceWindow:
        break;
    }
}

void CEquipmentDetector::ReportBootMode() {
    Prompts().ShowMessage(LanguageText(TextId::EquipmentInBootMode),
                          LanguageText(TextId::Information), BoxKind::Information, BoxButtons::Ok);
    WriteLog("Equipmemt is in BOOT mode.");
    ResetAfterFailedWalk();
}

void CEquipmentDetector::ShowPortNotOpened(const std::string& port, int32_t result) {
    if (!Shows()) {
        return;
    }
    // A sharing violation is the one result that means another program holds the port. Other
    // results get the general text with the port name on the second line.
    const std::string text = result == SerialResult::SharingViolation
                                 ? PortInUseLine(port)
                                 : LanguageText(TextId::SerialPortCannotBeOpened) + "\n" + port;
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

void CEquipmentDetector::ShowDetectedIdentity(const std::string& portToSelect) {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    View().ShowIdentityFields(
        {identity.name, identity.productNumber, identity.version, identity.port});
    // An instrument of an unknown family is still shown with its name, number, version and port,
    // but the update and resource controls stay disabled for it.
    const bool known = IsFirmwareFamily(identity.familyId);
    for (DetectionControl control : {DetectionControl::AutomaticUpdate,
                                     DetectionControl::ManualUpdate, DetectionControl::Resource}) {
        View().EnableControl(control, known);
    }
    if (!portToSelect.empty()) {
        View().SelectPortListEntry(portToSelect);
    }
}

void CEquipmentDetector::ScanComPorts(const PortScanOptions& options) {
    {
        // The lock is held just for this block. IsFreePort, KeepFind and FoundPorts lock the same
        // non-recursive mutex during the scan, so holding it throughout would deadlock.
        std::lock_guard lock(m_mutex);
        m_scanning = true;
        m_foundPorts.clear();
        m_busyPorts.clear();
    }
    View().SetScanning(true);
    if (options.fillPortList) {
        View().SetPortList({});
    }
    const std::vector<std::string> bauds = ReadScanBauds();
    // The lower bound of 0 matters because of the cast: a setting of -1 would become a huge size_t
    // and let every port through instead of none.
    const std::vector<std::string> ports =
        ScanPorts(static_cast<size_t>(std::max(0, AtoiLeading(GetClientSetting("ComPort")))));
    std::string summary = "-------  ZORVIK EQUIPMENT CONNECTED  ------- at PORT : \n";
    for (const std::string& port : ports) {
        if (CurrentJobStopRequested()) {
            // A break and not a return: the steps after the loop must still run, or the port would
            // stay open and IsScanning() would stay true.
            break;
        }
        if (const std::optional<int> baud = ProbeForInstrument(port, bauds)) {
            // The summary grows with each find and is logged whole each time. With finds at two
            // ports the log has it twice, first with one port and then with both.
            summary += port + "\n";
            WriteLog(summary);
            KeepFind(port, *baud, options);
        }
    }
    if (options.fillPortList) {
        // Built from the kept finds, so the list shows no more than maxFound ports below "Auto".
        const std::vector<std::string> found = FoundPorts();
        std::vector<std::string> entries{"Auto"};
        entries.insert(entries.end(), found.begin(), found.end());
        View().SetPortList(entries);
        View().SelectPortListEntry("Auto");
    }
    // Found or not, the scan leaves no port held: another program may want the one it tried last.
    LinkSession::Instance().Close();
    {
        std::lock_guard lock(m_mutex);
        m_scanning = false;
    }
    View().SetScanning(false);
}

void CEquipmentDetector::KeepFind(const std::string& port, int baud,
                                  const PortScanOptions& options) {
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        // Taken before the push, since afterwards the list is no longer empty. A find beyond the
        // limit is dropped but does not end the scan: with maxFound 2 a third instrument is still
        // probed and logged, just not kept.
        first = m_foundPorts.empty();
        if (options.maxFound == 0 || m_foundPorts.size() < options.maxFound) {
            m_foundPorts.push_back(port);
        }
    }
    // The record is written after the lock is released, so the mutex is not held while code
    // outside this class runs.
    if (first && options.recordFirstFind) {
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = port;
            identity.baudRate = baud;
        });
    }
}

std::optional<int> CEquipmentDetector::ProbeForInstrument(const std::string& port,
                                                          const std::vector<std::string>& bauds) {
    // The session may still hold the port tried before, or one from an earlier detection; it has
    // to let go before ProbePort asks whether the port is free.
    LinkSession::Instance().Close();
    if (!ForResources()) {
        WriteLog("Scanning port : " + port);
    }
    if (!IsFreePort(port)) {
        return std::nullopt;
    }
    if (!ForResources()) {
        WriteLog("COM port found in PC : " + port);
    }
    CEquipmentCommands commands;
    for (const std::string& baud : bauds) {
        if (CurrentJobStopRequested()) {
            return std::nullopt;
        }
        // Each baud starts on a freshly opened, empty port; an unusable baud leaves it open.
        LinkSession::Instance().Open(port, AtoiLeading(baud));
        // A port that is closed after Open has itself failed, so the remaining bauds are not
        // tried.
        if (!g_SerialPort.IsOpen()) {
            return std::nullopt;
        }
        if (!ForResources()) {
            WriteLog("Issuing NULL command to check whether a ZORVIK equipment is connected to "
                     "the port : " +
                     port);
        }
        commands.WriteCommand("*");
        WriteLog("Checking for ZORVIK equipments connected to PC");
        if (commands.WaitForXoff(kScanXoffCount) == "XOFF") {
            WriteLog("ZORVIK equipment found at port : " + port);
            // The first baud that brings XOFF wins and the rest are skipped. The port is still
            // open on return; the next probe or the end of the scan closes it.
            return AtoiLeading(baud);
        }
    }
    return std::nullopt;
}

bool CEquipmentDetector::IsFreePort(const std::string& port) {
    const int probe = CSerial::ProbePort(port);
    if (probe == PortProbe::InUse) {
        WriteLog("port in use by another program: " + port);
        std::lock_guard lock(m_mutex);
        // Kept for ShowNoEquipment, which names these ports when the scan finds no instrument.
        // Other results that are not Available skip the port without an entry here.
        m_busyPorts.push_back(port);
    }
    return probe == PortProbe::Available;
}

BootModeResult CEquipmentDetector::CheckBootMode(int baud, const std::string& name,
                                                 const std::string& command,
                                                 const std::string& bootFlag,
                                                 const std::string& recoveryFilePath,
                                                 const std::string& id, const std::string& port,
                                                 const std::string& cmdType) {
    const int32_t opened = LinkSession::Instance().Open(port, baud);
    if (!g_SerialPort.IsOpen()) {
        ShowPortNotOpened(port, opened);
        return BootModeResult::PortNotOpened;
    }
    CEquipmentCommands commands;
    const bool responds = commands.CheckEquipmentResponds();
    // Must come before the look at responds: a check broken off by a stop would otherwise be
    // reported as a silent instrument.
    if (CurrentJobStopRequested()) {
        return BootModeResult::Stopped;
    }
    if (!responds) {
        if (Shows()) {
            ShowError(TextId::NoResponseFromEquipment);
        }
        return BootModeResult::NoAnswer;
    }
    const std::string answer = commands.QueryValue(command);
    if (CurrentJobStopRequested()) {
        return BootModeResult::Stopped;
    }
    // The mode is not asked for separately: the name the instrument answers picks the entry, and
    // that entry's boot flag says which mode the name stands for. The flag must be exactly "False"
    // or "True"; with other text the entry counts as a mismatch even when the name is equal.
    const bool matches = answer == name && (bootFlag == "False" || bootFlag == "True");
    if (ForAdvanced()) {
        WriteLog(matches ? answer + "equipment detected at port : " + port
                         : "No equipment detected. Please check the connectivity of the equipment");
    }
    if (matches && bootFlag == "False") {
        if (!ForAdvanced()) {
            WriteLog(name + " is in Normal mode");
        }
        return BootModeResult::Normal;
    }
    if (!matches) {
        if (!ForAdvanced()) {
            WriteLog("Result from the equipment -> " + answer +
                     " doesn't match the value in the configuration file -> " + name);
        }
        return BootModeResult::OtherInstrument;
    }
    if (!ForAdvanced()) {
        WriteLog(answer + " is in BOOT mode");
    }
    // The other two variants ask no question and leave the instrument record as it is; the walk
    // decides what to report.
    if (m_variant != DetectionVariant::MainWindow) {
        m_bootModeFound = true;
        return BootModeResult::BootModeFound;
    }
    // Filled before the question, so the record is ready when the BOOT-mode window opens. The
    // product-number field carries the entry's recovery file path here, so code reading the record
    // in this state must not take it for a number.
    g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
        identity.modelId = ModelIdFromHex(id);
        identity.commandType = AtoiLeading(cmdType);
        identity.port = port;
        identity.name = answer;
        identity.productNumber = recoveryFilePath;
    });
    WriteLog("----------------------------\n\t\t\t\tBOOT MODE WINDOW INVOKED\n"
             "----------------------------\nEquipment name :" +
             answer);
    const BoxAnswer choice = Prompts().ShowMessage(
        LanguageText(TextId::OpenBootModeUpdateQuestion) + "\n" +
            LanguageText(TextId::SwitchOnAndConnectEquipment),
        LanguageText(TextId::Information), BoxKind::Question, BoxButtons::YesNo);
    if (choice == BoxAnswer::Yes) {
        View().ShowBootModeWindow();
        return BootModeResult::BootWindowOpened;
    }
    // Any answer but Yes ends up here, and the record filled above is kept.
    WriteLog("BOOT mode update aborted by user.");
    return BootModeResult::BootDeclined;
}

bool CEquipmentDetector::GetEquipmentDetails(const std::string& port, int baud,
                                             const std::string& nameCommand,
                                             const std::string& idCommand,
                                             const std::string& versionCommand,
                                             const std::string& cmdType) {
    // The port is opened here again, so the method does not depend on CheckBootMode having run
    // before it.
    const int32_t opened = LinkSession::Instance().Open(port, baud);
    if (!g_SerialPort.IsOpen()) {
        WriteLog("Error getting details of the equipment");
        ShowPortNotOpened(port, opened);
        return false;
    }
    const bool responds = CEquipmentCommands().CheckEquipmentResponds();
    if (CurrentJobStopRequested()) {
        return false;
    }
    if (!responds) {
        WriteLog("Error getting details of the equipment");
        ShowError(TextId::IdentityCouldNotBeRead);
        return false;
    }
    WriteLog("Details for the equipment in the port : " + port);
    WriteLog("Command type is :" + cmdType);
    if (cmdType != "0" && cmdType != "1") {
        ShowError(TextId::InvalidCommandType);
        WriteLog("Error in getting command type in XML :" + cmdType);
        return false;
    }
    const int commandType = AtoiLeading(cmdType);
    g_pEquipmentInfo->ModifyIdentity(
        [&](EquipmentIdentity& identity) { identity.commandType = commandType; });

    // Every step runs even after a failed one, so the log shows all of them; a stop ends the
    // read at once.
    bool failed = !SendPasswordCommand(commandType);
    const std::optional<std::string> name =
        QueryLogged(nameCommand, " Error while getting the equipment name", " Equipment Name : ",
                    [&](const std::string& answer) { return IsKnownName(nameCommand, answer); });
    if (!name) {
        return false;
    }
    if (*name == "ERR") {
        // The name stays "ERR" for the later steps. It contains neither "TV" nor "KAL", so
        // ReadProductNumberFor then sends no query and reports no failure of its own.
        failed = true;
    } else {
        g_pEquipmentInfo->ModifyIdentity(
            [&](EquipmentIdentity& identity) { identity.port = port; });
    }
    const std::optional<std::string> version =
        QueryLogged(versionCommand, " Error while getting the equipment version",
                    " Equipment version : ", IsVersionText);
    if (!version) {
        return false;
    }
    failed = *version == "ERR" || failed;
    std::string productNumber;
    // The call stands to the left of ||, so it runs even when an earlier step failed. Swapping the
    // operands would skip the read once failed is true.
    failed = !ReadProductNumberFor(*name, productNumber) || failed;
    const StepResult capabilities = ReadCapabilities(idCommand);
    // Also catches a stop during the product-number read, which came back above as a mere failure.
    // Returning here leaves the command type in the record instead of marking it as failed.
    if (capabilities == StepResult::Stopped) {
        return false;
    }
    failed = capabilities == StepResult::Failed || failed;
    if (failed) {
        // The -1 replaces the valid command type stored earlier. Name, version and product number
        // are not written, so a partly read identity does not reach the record.
        g_pEquipmentInfo->ModifyIdentity(
            [](EquipmentIdentity& identity) { identity.commandType = -1; });
        WriteLog("Error in getting the details of the equipment");
        return false;
    }
    // The values go in together, once every step has succeeded. A baud of 0 is recorded as 115200.
    g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
        identity.baudRate = baud == 0 ? 115200 : baud;
        identity.name = *name;
        identity.productNumber = productNumber;
        identity.version = *version;
    });
    return true;
}

// The ID word of this instrument, or none: the capability word of an instrument detected before
// never stands for this one. An instrument that refuses the query has no ID word, which is no
// failure; an answer that is lost or garbled on the way is.
CEquipmentDetector::StepResult CEquipmentDetector::ReadCapabilities(const std::string& idCommand) {
    // Cleared before the query, so each early return below leaves the word empty.
    g_pEquipmentInfo->ModifyIdentity(
        [](EquipmentIdentity& identity) { identity.capabilities = 0; });
    const ValueAnswer idWord = CEquipmentCommands().QueryValueAnswer(idCommand);
    if (CurrentJobStopRequested()) {
        return StepResult::Stopped;
    }
    if (idWord.fault != ValueFault::None) {
        WriteLog(" Error while getting the equipment ID details");
        // NoValue is the lost or garbled answer and fails the read. The other faults count as a
        // refusal, and the read goes on without options.
        if (idWord.fault == ValueFault::NoValue) {
            return StepResult::Failed;
        }
        WriteLog("No capability word from the equipment : no option is taken as present");
        return StepResult::Done;
    }
    WriteLog(" Equipment ID No. : " + idWord.value);
    if (!IsEquipmentIdWord(idWord.value)) {
        WriteLog(UnexpectedAnswerLine(idCommand));
        return StepResult::Failed;
    }
    // Reached only with a word that passed the form check, so the parser is not given free text.
    ParseEquipmentId(idWord.value);
    return StepResult::Done;
}

// The product-number reads that the name calls for; false when one of them failed or the job
// was stopped. A name that calls for both keeps the number of the second.
bool CEquipmentDetector::ReadProductNumberFor(const std::string& name, std::string& productNumber) {
    bool ok = true;
    const auto take = [&](const std::string& result) {
        if (CurrentJobStopRequested()) {
            ok = false;
        } else if (result == "ERR") {
            WriteLog(" Error while getting the equipment serial no.");
            ok = false;
        } else {
            // Written on success only. If the second of two reads fails, the first number stays
            // here, but the result is false and GetEquipmentDetails discards it.
            productNumber = result;
            WriteLog(" Equipment product no. : " + result);
        }
    };
    // "TV" together with "HD" reads the HD file, "TV" alone the other one; "HD" without "TV" calls
    // for nothing. A name with neither "TV" nor "KAL" gives true with an empty number, so such an
    // instrument is still identified.
    if (name.find("TV") != std::string::npos) {
        take(name.find("HD") != std::string::npos ? ReadProductNumberCfgHd()
                                                  : ReadProductNumberCfg());
    }
    if (name.find("KAL") != std::string::npos && !CurrentJobStopRequested()) {
        take(ReadProductNumberPP());
    }
    return ok;
}

namespace {

// A product number that did not decode is a failed read, with a line that says why.
std::string DecodedOrError(const std::optional<std::string>& number, const std::string& command) {
    if (!number) {
        WriteLog(UnexpectedAnswerLine(command));
        return "ERR";
    }
    return *number;
}

} // namespace

std::string CEquipmentDetector::ReadProductNumberPP() {
    const std::string command = "*?PP5700000F";
    const std::string answer = CEquipmentCommands().QueryValue(command);
    // "ERR" is passed on before decoding, so a failed query does not also get the log line about
    // an unexpected form.
    return answer == "ERR" ? answer : DecodedOrError(DecodeProductNumberPP(answer), command);
}

std::string CEquipmentDetector::ReadProductNumberCfg() {
    return ReadProductNumberFromFile("*OPEN /usr/sys/etc/pp/equipment.cfg");
}

std::string CEquipmentDetector::ReadProductNumberCfgHd() {
    return ReadProductNumberFromFile("*OPENA:/SYS/ETC/PP/EQUIP.CFG");
}

std::string CEquipmentDetector::ReadProductNumberFromFile(const std::string& openCommand) {
    CEquipmentCommands commands;
    if (commands.SendCommand(openCommand) != "SUCCESS") {
        // An open that failed because of a stop returns "ERR" without a log line; the caller looks
        // at the stop itself.
        if (!CurrentJobStopRequested()) {
            WriteLog("Error while opening equipment.cfg for getting product number");
        }
        return "ERR";
    }
    const std::string answer = commands.QueryValue("*?RD00000009");
    if (answer == "ERR" || CurrentJobStopRequested()) {
        return "ERR";
    }
    // The file is closed before the answer is decoded, so an answer of the wrong form does not
    // leave it open on the instrument.
    const std::string closed = commands.SendTestCommand("*CLOSE");
    if (CurrentJobStopRequested()) {
        return "ERR";
    }
    // Only these answers count as a failed close; anything else is accepted, not just "ACK". A
    // failed close discards the number even though it was already read.
    if (closed == "NAK" || closed == "PROTXFF" || closed == "PROTXON" || closed.empty()) {
        WriteLog("Error while closing equipment.cfg for getting product number");
        return "ERR";
    }
    return DecodedOrError(DecodeProductNumberRD(answer), "*?RD00000009");
}

void CEquipmentDetector::ResetIdentity() {
    View().EnableControl(DetectionControl::AutomaticUpdate, false);
    View().EnableControl(DetectionControl::ManualUpdate, false);
    View().ClearIdentityFields();
    g_pEquipmentInfo->ResetIdentity();
    // Set explicitly, so the capability word is empty whatever the record's own reset covers.
    g_pEquipmentInfo->ModifyIdentity(
        [](EquipmentIdentity& identity) { identity.capabilities = 0; });
    View().SetStatusText(std::string());
    View().SetAdvancedStatusText(std::string());
}

void CEquipmentDetector::ResetAndRescan() {
    ResetIdentity();
    WriteLog("Worker thread created to check for available ports");
    View().RestartPortScan();
    // With "Auto" selected the next detection scans again instead of going back to the port that
    // just failed.
    View().SelectPortListEntry("Auto");
}

void CEquipmentDetector::RunDetectWorker(const std::function<void()>& checkReminder) {
    if (!DetectEquipment()) {
        return;
    }
    // DetectEquipment has just enabled Detect again, so it must be disabled anew, or a second
    // detection could be started during the reminder check.
    View().EnableControl(DetectionControl::Detect, false);
    View().EnableControl(DetectionControl::AdvancedDetect, false);
    // Calling an empty std::function throws, so a caller without a reminder may pass an empty one.
    if (checkReminder) {
        checkReminder();
    }
    View().EnableControl(DetectionControl::Detect, true);
    View().EnableControl(DetectionControl::AdvancedDetect, true);
}

void CEquipmentDetector::RunPortScanWorker() {
    // One list serves both loops, so a control added here is disabled and enabled alike. The
    // update controls are absent because a scan finds ports but identifies no instrument.
    const DetectionControl controls[] = {
        DetectionControl::PortList, DetectionControl::MainMenu,
        DetectionControl::Detect,   DetectionControl::RunProFile,
        DetectionControl::Resource, DetectionControl::AdvancedUtilities};
    for (DetectionControl control : controls) {
        View().EnableControl(control, false);
    }
    ScanComPorts();
    // Runs after a stopped scan too, since ScanComPorts then returns normally, so the controls
    // come back in that case as well.
    View().StopStatusBlinker();
    View().ClearStatusLine();
    for (DetectionControl control : controls) {
        View().EnableControl(control, true);
    }
}
