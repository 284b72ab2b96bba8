/*
 * Two jobs work on the instrument's datalogger files: one fills the page's list, the other
 * receives the selected files into the PC's working folder. Each checks its conditions first, then
 * shows the wait text, disables the page, reopens the serial port and waits for XON before the
 * first command. A selected name goes into both the receive command and the PC file name. On
 * success and failure alike, Run enables the page again if it disabled it and clears the status
 * text.
 */
#include "link/DataloggerTransfer.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/TextIds.h"
#include "link/EquipmentCommands.h"
#include "link/FileReceive.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "link/ListingAnswers.h"

#include <algorithm>

namespace {

constexpr int kPauseBetweenFilesMs = 500;
// The instrument's byte 0xDC, as the link's code page gives it.
constexpr std::string_view kDroppedCharacter = "\xC3\x9C";

void ShowBox(TextId text, TextId caption = TextId::Error, BoxKind kind = BoxKind::Error) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(caption), kind, BoxButtons::Ok);
}

bool IsKnownFamily(int familyId) {
    return familyId == 10 || familyId == 20 || familyId == 60;
}

// Returns true when the caller has to give up; the message, the log line and the list reset are
// then already done.
bool NoXonBeforeCommand(IDataloggerPageView& view) {
    if (WaitForXon(0) == "XON")
        return false;
    ShowBox(TextId::XonNotReceived);
    WriteLog("XON not received from the Equipment before sending Command");
    view.ResetInstrumentList();
    return true;
}

// True for entries that stand for no file; a single one among the selected names refuses the whole
// selection.
bool IsListItemText(const std::string& name) {
    return name.empty() || name == ".." || name == kDataloggerRootItem;
}

// Sets the page's busy flag for the scope of a step.
class BusyFlag {
public:
    // The destructor clears the flag on early returns and exceptions too. It sets false and not
    // the earlier value, so two of these must not be nested.
    BusyFlag() { g_bDataloggerBusy = true; }
    ~BusyFlag() { g_bDataloggerBusy = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
};

} // namespace

std::optional<std::string> DataloggerEntryName(const std::string& answer) {
    const std::optional<ListedEntry> entry = ListingEntry(answer);
    if (!entry)
        return std::nullopt;
    std::string name = entry->name;
    // Searching from the start after each erase also catches a pair that the erase brings
    // together: C3 C3 9C 9C becomes C3 9C and then nothing. The result may thus be empty, which
    // differs from nullopt, the sign of an answer without an entry.
    for (size_t at = name.find(kDroppedCharacter); at != std::string::npos;
         at = name.find(kDroppedCharacter))
        name.erase(at, kDroppedCharacter.size());
    return name;
}

void DataloggerListJob::Run(JobContext&) {
    WriteLog("Listing Datalogger files");
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    if (identity.name.empty()) {
        ShowBox(TextId::NoResponseFromEquipment);
        WriteLog("Check equipment connectivity");
        m_view->ResetInstrumentList();
    } else if (!IsKnownFamily(identity.familyId)) {
        ShowBox(TextId::ModelNotSupported);
        WriteLog("Wrong family ID found.");
        m_view->ResetInstrumentList();
    } else {
        const BusyFlag busy;
        m_view->EmptyInstrumentList();
        m_view->SetStatusText(LanguageText(TextId::PleaseWait));
        m_view->DisablePage();
        m_listed = ListDataloggerFiles(kDataloggerListQuery);
        // The list was emptied above, so a failed listing has to reset it.
        if (!m_listed)
            m_view->ResetInstrumentList();
        m_view->EnablePage();
    }
    m_view->SetStatusText({});
}

bool DataloggerListJob::ListDataloggerFiles(const std::string& command) {
    ReopenSerialPort();
    // The flag stays false until XON has been seen; the queries below then pass it on as true.
    m_bSkipXonWait = false;
    if (NoXonBeforeCommand(*m_view))
        return false;
    m_bSkipXonWait = true;
    const auto failed = [] {
        ShowBox(TextId::DataloggerListingFailed);
        WriteLog("Datalogger file listing failed, check equipment connectivity");
        return false;
    };
    const std::optional<int> count = ListingCount(SendQueryWithAnswer(m_bSkipXonWait, command));
    if (!count)
        return failed();
    // Inserting at the front reverses the order, so entries a, b, c reach the view as c, b, a. One
    // failed entry discards them all, and a count of 0 hands over an empty list as a success.
    std::vector<std::string> names;
    for (int i = 0; i < *count; ++i) {
        const std::optional<std::string> name =
            DataloggerEntryName(SendQueryWithAnswer(m_bSkipXonWait, EntryQuery(command, i)));
        if (!name)
            return failed();
        // Each name goes in right after "..".
        names.insert(names.begin(), *name);
    }
    m_view->ShowInstrumentFiles(names);
    return true;
}

void DataloggerReceiveJob::Run(JobContext&) {
    WriteLog("Receiving Datalogger files");
    if (g_pEquipmentInfo->Identity().name.empty()) {
        WriteLog("Equipment not detected");
        ShowBox(TextId::NoEquipmentConnected);
    } else if (m_arrReceiveNames.empty()) {
        ShowBox(TextId::SelectFileOnEquipment);
    } else if (std::any_of(m_arrReceiveNames.begin(), m_arrReceiveNames.end(), IsListItemText)) {
        ShowBox(TextId::SelectFilesFirst);
    } else {
        const BusyFlag busy;
        m_view->SetStatusText(LanguageText(TextId::PleaseWait));
        m_view->DisablePage();
        m_received = ReceiveSelectedFiles();
        if (m_received) {
            ShowBox(TextId::DataloggerFilesReceived, TextId::DoneCaption, BoxKind::Information);
            WriteLog("DataLogger file(s) received successfully");
        } else {
            Prompts().ShowMessage(LanguageText(TextId::ReceivingFilesFailed) +
                                      RefusalLine(m_refusal),
                                  LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
            WriteLog("Failed to receive file(s), check equipment connectivity");
            m_view->ResetInstrumentList();
        }
        m_view->EnablePage();
    }
    m_view->SetStatusText({});
}

bool DataloggerReceiveJob::ReceiveSelectedFiles() {
    ReopenSerialPort();
    if (NoXonBeforeCommand(*m_view))
        return false;
    // The first failure ends the loop; files received before it are not removed here.
    for (size_t i = 0; i < m_arrReceiveNames.size(); ++i) {
        const std::string& name = m_arrReceiveNames[i];
        const std::string command = "*?FL" + std::string(kDataloggerFolderCode) + name;
        if (ReceiveDataloggerFile(command, name) != "Success") {
            LinkSession::Instance().Close();
            return false;
        }
        // Three files take two pauses. A pause that returns false fails the transfer and leaves
        // the PC list as it was.
        const bool last = i + 1 == m_arrReceiveNames.size();
        if (!last && !PauseMs(CurrentLinkTiming().ScaleMs(kPauseBetweenFilesMs)))
            return false;
    }
    m_view->ListPcFiles();
    return true;
}

std::string DataloggerReceiveJob::ReceiveDataloggerFile(const std::string& command,
                                                        const std::string& name) {
    // The name becomes part of a path in the working folder, so it is checked before that path is
    // built.
    if (!IsPlainFileName(name)) {
        WriteLog("File name refused for a file from the equipment : " + name);
        return "Error";
    }
    FileFrameRequest request;
    request.command = command;
    request.targetPath = m_strWorkingFolder + "/" + name + ".dl";
    FileFrameWording& wording = request.wording;
    // This assignment replaces the whole wording, so the changes to single fields have to follow
    // it.
    wording = PageFrameWording();
    wording.stopped = "Error";
    wording.shortLine = "File not received properly :";
    wording.commandResultAfterAck = false;
    wording.setUpQueues = false;
    request.contentCheck = m_reader;
    // Run reads m_refusal when it builds the failure message, so the request is given the member's
    // address.
    request.refusal = &m_refusal;
    return ReceiveFileFrame(request);
}
