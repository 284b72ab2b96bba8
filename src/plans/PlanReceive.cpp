/*
 * Lists, receives and deletes the plans held on the instrument, with one text row per plan as the
 * common form. ListAll asks each folder for a count and then for its entries, and turns the
 * answers into rows. ReceivePlanRows and DeletePlanRows take such rows apart again to build the
 * folder code, the command and the local file name. PlanFolderListing carries the rows and the XON
 * flag from one query to the next. Receiving and deleting stop at the first row that fails and
 * leave the earlier results in place.
 */
#include "plans/PlanReceive.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "core/TextCodec.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "link/EquipmentCommands.h"
#include "link/FileReceive.h"
#include "link/LinkSession.h"
#include "plans/PlanFileCodec.h"
#include "plans/PlanMessages.h"
#include "plans/PlanRows.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr size_t kEntryNameStart = 13;
constexpr size_t kEntryNameLength = 16;

void ShowBox(TextId text, TextId caption, BoxKind kind) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(caption), kind, BoxButtons::Ok);
}

// Reads exactly two digits after the first three characters: "abc1f" gives 31 in base 16 and
// nothing in base 10, where parsing stops after the "1" without an error and only the end position
// shows it.
std::optional<int> NumberAt3(std::string_view answer, int base) {
    if (answer.size() < 5) {
        return std::nullopt;
    }
    const std::string_view digits = answer.substr(3, 2);
    // Unsigned: a sign is no digit.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + 2, value, base);
    if (error != std::errc() || end != digits.data() + 2) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// A failed query returns one of these words in place of the answer, so callers test for them
// before parsing the text.
bool IsErrorWord(const std::string& answer) {
    return answer == "ErrXON" || answer == "ErrXOFF" || answer == "ErrNAK";
}

// The plan folders' own words and lines for the shared receive frame.
FileFrameWording PlanFrameWording() {
    FileFrameWording words = EquipmentToPcFrameWording();
    words.startLine = "-----BxEqToPc----->command =";
    return words;
}

std::string DeleteFailureLine(const std::string& answer) {
    if (answer == "ErrXON") {
        return "XON not received for the command : ";
    }
    if (answer == "ErrXOFF") {
        return "XOFF not received for the command : ";
    }
    // Whatever is neither of the two words above ends up here, so an unexpected answer is logged
    // as a NAK too.
    return "NAK received for the command : ";
}

} // namespace

// The row must lead back to the folder it was listed from: type 4 gives "(SAT)x(PROT)", which
// ParseInstrumentPlanRow turns into the folder code "04".
std::optional<std::string> InstrumentPlanRow(int fileType, std::string_view name) {
    const std::string plain(name);
    switch (fileType) {
    case 1:
        return "(TER)" + plain + "(PROT)";
    case 2:
        return "(TER)" + plain + "(MOD)";
    case 4:
        return "(SAT)" + plain + "(PROT)";
    case 5:
        return "(SAT)" + plain + "(MOD)";
    default:
        return std::nullopt;
    }
}

InstrumentPlanRowParts ParseInstrumentPlanRow(std::string_view row) {
    InstrumentPlanRowParts parts;
    // The clamped start keeps substr from throwing on an empty row.
    parts.band = std::string(row.substr(std::min<size_t>(1, row.size()), 3));
    // Searching from the end lets a name hold parentheses: "(SAT)a(b)(PROT)" gives the name "a(b)"
    // and the tag "PROT".
    const size_t open = row.rfind('(');
    const size_t nameStart = std::min<size_t>(5, row.size());
    if (open != std::string_view::npos && open > nameStart) {
        parts.name = std::string(row.substr(nameStart, open - nameStart));
    }
    if (open != std::string_view::npos) {
        for (const char c : row.substr(open)) {
            if (c != '(' && c != ')') {
                parts.tag += c;
            }
        }
    }
    const bool isProtected = parts.tag == "PROT";
    parts.folderCode = PlanFolderCode(parts.band, parts.tag);
    // An unknown band counts as TER and an unknown tag as MOD, the same fallbacks as in
    // PlanFolderCode, so file name and folder code agree.
    parts.localName = PlanRowLabel(parts.band == "SAT" ? "SAT" : "TER", parts.name) +
                      (isProtected ? "(PROT)" : "(MOD)");
    return parts;
}

int FolderCountOfAnswer(std::string_view answer) {
    return NumberAt3(answer, 16).value_or(-1);
}

int FileTypeOfEntry(std::string_view answer) {
    return NumberAt3(answer, 10).value_or(-1);
}

// The answer arrives as text; the positions are those of its bytes on the wire.
std::string NameOfEntry(std::string_view answer) {
    // A character such as "é" takes two bytes in UTF-8 but one on the wire, so positions are
    // counted after converting back.
    const std::string wire = Utf8ToCp1252(answer);
    std::string name;
    // An answer of 13 bytes or fewer has no name part; with a shorter one the substr below would
    // throw.
    if (wire.size() <= kEntryNameStart) {
        return name;
    }
    for (const char c : std::string_view(wire).substr(kEntryNameStart, kEntryNameLength)) {
        if (c != kCr && c != kXon) {
            name += c;
        }
    }
    return Cp1252ToUtf8(name);
}

bool PlanFolderListing::Refuse(const std::string& logLine) {
    WriteLog(logLine);
    ShowBox(TextId::PlansNotListed, TextId::Error, BoxKind::Error);
    return false;
}

bool PlanFolderListing::ListAll() {
    WriteLog("Worker thread created to list the Channel Plans in the connected equipment");
    m_bSkipXonWait = false;
    ReopenSerialPort();
    if (WaitForXon(0) != "XON") {
        return Refuse("XON not received from the Equipment before sending Command");
    }
    // One XON is awaited for the whole listing; from here on the queries go out with the skip flag
    // set.
    m_bSkipXonWait = true;
    for (const char* query : {"*?FI01", "*?FI02", "*?FI04", "*?FI05"}) {
        if (!ListFolder(query)) {
            return Refuse("XON not received from the Equipment before sending Command");
        }
    }
    return true;
}

bool PlanFolderListing::ListFolder(const std::string& query) {
    const std::string countAnswer = SendQueryWithAnswer(m_bSkipXonWait, query);
    if (IsErrorWord(countAnswer)) {
        return false;
    }
    const int count = FolderCountOfAnswer(countAnswer);
    // -1 marks an unreadable count; 0 is valid and leaves the folder without rows.
    if (count < 0) {
        WriteLog("Unreadable answer to the command : " + query);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        char index[16];
        // The index follows the query as two hexadecimal digits: index 10 in "*?FI01" is asked for
        // as "*?FI010a". The count was read from two digits, so it is at most 255 and the index
        // fits.
        std::snprintf(index, sizeof index, "%02x", i);
        const std::string entry = SendQueryWithAnswer(m_bSkipXonWait, query + index);
        if (IsErrorWord(entry)) {
            return false;
        }
        const std::optional<std::string> row =
            InstrumentPlanRow(FileTypeOfEntry(entry), NameOfEntry(entry));
        // One entry of an unknown type ends the listing; rows already inserted stay in m_rows.
        if (!row) {
            WriteLog("Wrong filetype found in Channel Plan Listing");
            return false;
        }
        // Inserting at the front reverses the order: the last entry of the last folder ends up on
        // top.
        m_rows.insert(m_rows.begin(), *row);
    }
    return true;
}

std::string ReceivePlanFile(const std::string& command, const std::string& localName,
                            std::string& storedPath, std::string& refusal) {
    const std::string fileName = localName + ".CAN";
    // The name is checked before it becomes part of a path, and before the command goes out.
    if (!IsPlainFileName(fileName)) {
        WriteLog("File name refused for a file from the equipment : " + localName);
        return "Error";
    }
    const std::string path = g_strUserFolder + "/BrantixFile/" + fileName;
    const std::string result = ReceiveFileFrame({.command = command,
                                                 .targetPath = path,
                                                 .wording = PlanFrameWording(),
                                                 .contentCheck = PlanImageProblem,
                                                 .refusal = &refusal});
    if (result == "Success") {
        storedPath = path;
    }
    return result;
}

bool ReceivePlanRows(const std::vector<std::string>& rows, std::vector<std::string>& received) {
    WriteLog("Started receiving file(s) from equipment");
    AppendPlanEditorMessage(LanguageText(TextId::ReceivingFilesFromEquipment) + "\n");
    PlanProgressRange(static_cast<int>(rows.size()));
    LinkSession::Instance().OpenAtRecordWhenClosed();
    for (size_t b = 0; b < rows.size(); ++b) {
        const InstrumentPlanRowParts parts = ParseInstrumentPlanRow(rows[b]);
        std::string path;
        std::string refusal;
        const std::string result =
            ReceivePlanFile("*?FL" + parts.folderCode + parts.name, parts.localName, path, refusal);
        // A stopped job ends without a failure line or box. This test must come before the next
        // one, which would report the empty result as an error.
        if (result.empty() || CurrentJobStopRequested()) {
            PlanProgressPosition(0);
            return false;
        }
        if (result != "Success") {
            AppendPlanEditorMessage(LanguageText(TextId::ReceiveFailedColon) + parts.localName +
                                    ".CAN\n");
            WriteLog("Failed to receive file(s) : " + parts.localName);
            Prompts().ShowMessage(LanguageText(TextId::ReceivingFilesFailed) + RefusalLine(refusal),
                                  LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
            PlanProgressPosition(0);
            return false;
        }
        AppendPlanEditorMessage(LanguageText(TextId::ReceivedColon) + parts.localName + ".CAN\n");
        WriteLog("Receiving file(s) success : " + parts.localName);
        received.push_back(path);
        PlanProgressPosition(static_cast<int>(b));
    }
    PlanProgressPosition(0);
    ShowBox(TextId::PlansReceived, TextId::DoneCaption, BoxKind::Information);
    return true;
}

int DeletePlanRows(const std::vector<std::string>& rows) {
    PlanProgressRange(static_cast<int>(rows.size()));
    LinkSession::Instance().OpenAtRecordWhenClosed();
    int deleted = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        PlanProgressPosition(static_cast<int>(i));
        const InstrumentPlanRowParts parts = ParseInstrumentPlanRow(rows[i]);
        const std::string command = "*FD" + parts.folderCode + parts.name;
        // A control character would end the command early and start another one on the wire.
        if (HasControlCharacter(parts.name)) {
            WriteLog("File name refused for a file on the equipment : " + parts.name);
            break;
        }
        const std::string answer = SendCommandLine(command);
        // Any answer but ACK ends the run, but it goes unlogged when a stop was requested.
        if (answer != "ACK") {
            if (!CurrentJobStopRequested()) {
                WriteLog(DeleteFailureLine(answer) + command);
            }
            break;
        }
        WriteLog(" files deleted successfully  :" + rows[i]);
        AppendPlanEditorMessage(LanguageText(TextId::DeleteWord) + ": " + rows[i]);
        // Since the loop breaks at the first failure, the count describes a prefix: 2 means that
        // rows[0] and rows[1] were acknowledged.
        ++deleted;
        PlanProgressPosition(deleted);
    }
    PlanProgressPosition(0);
    return deleted;
}
