/*
 * Runs the PRO command words that work on the link, the user or the log directly. The interpreter
 * hands Run one word with its argument; the table maps the word to a handler, which does its step
 * and gives an update result code. Run passes that code on only for words whose entry says so, and
 * any code but kUpdateOk then ends the script. Handlers share the interpreter's link and its run
 * state, where TEST leaves the error flag for IFERROR.
 */
#include "update/ProCommands.h"

#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/Numbers.h"
#include "core/UpdateProgress.h"
#include "core/UserPrompts.h"
#include "update/ProInterpreter.h"
#include "update/ScriptLog.h"
#include "update/ScriptText.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"

namespace {

// The pages that show script texts on their status line (the BOOT-mode page does not).
std::optional<UpdatePage> ScriptStatusPage() {
    auto page = CurrentUpdatePage();
    if (page == UpdatePage::Bootmode)
        return std::nullopt;
    return page;
}

} // namespace

CProCommands::CProCommands(CProInterpreter& interpreter)
    : m_interpreter(interpreter), m_link(interpreter.Link()), m_update(interpreter.Link()) {}

const std::vector<CProCommands::Entry>& CProCommands::Table() {
    // Words must match exactly, case included. The two flags are resultUsed and opensBlock: the
    // result of DISPLAY cannot stop a script, a failing SEND does.
    static const std::vector<Entry> kTable = {
        {"GETKEY", &CProCommands::GetKey, false, false},
        {"LOG", &CProCommands::Log, false, false},
        {"FORCE", &CProCommands::Force, true, false},
        {"SEND", &CProCommands::Send, true, false},
        {"READ", &CProCommands::Read, true, false},
        {"WRITE", &CProCommands::Write, true, false},
        {"SENDMOTO", &CProCommands::SendMoto, true, false},
        {"SENDHEX", &CProCommands::SendHex, true, false},
        {"IFVER4", &CProCommands::IfVer4, true, true},
        {"CLOSECOM", &CProCommands::CloseCom, false, false},
        {"OPENCOM", &CProCommands::OpenCom, false, false},
        {"ASK", &CProCommands::Ask, true, false},
        {"RAWTX", &CProCommands::RawTx, true, false},
        {"WAITFLUSHING", &CProCommands::WaitFlushing, true, false},
        {"WAITANSWER", &CProCommands::WaitAnswer, true, false},
        {"ALERT", &CProCommands::Alert, false, false},
        {"SENDRESOURCE", &CProCommands::SendResource, true, false},
        {"GETRESOURCE", &CProCommands::GetResource, true, false},
        {"SWBAUD", &CProCommands::SwBaud, true, false},
        {"WAIT", &CProCommands::Wait, true, false},
        {"TEST", &CProCommands::Test, true, false},
        {"IFVERDIS", &CProCommands::IfVerDis, true, true},
        {"GETINFODIS", &CProCommands::GetInfoDis, true, false},
        {"SET", &CProCommands::Set, true, false},
        {"SENDBOOTRES", &CProCommands::SendBootRes, true, false},
        {"DISPLAY", &CProCommands::Display, false, false},
        {"CALC", &CProCommands::Calc, true, false},
    };
    return kTable;
}

std::optional<int> CProCommands::Run(const std::string& word, const std::string& argument) {
    const bool executing = m_interpreter.State().executing;
    for (const Entry& entry : Table()) {
        if (word != entry.word)
            continue;
        // A skipped word counts as successful without its handler being called. Block words run
        // even then, because EndIf in the interpreter takes back one nesting level for each ENDIF,
        // skipped ones included, so their openings have to be counted too.
        int result = executing || entry.opensBlock ? (this->*entry.handler)(argument) : kUpdateOk;
        return entry.resultUsed ? std::optional<int>(result) : std::nullopt;
    }
    // An unknown word is logged only where it would have run; in a skipped block it passes
    // silently. The script goes on in both cases, since no result is given.
    if (executing)
        WriteScriptLog("Parse error in the command :" + word);
    return std::nullopt;
}

int CProCommands::RefuseArgument(const std::string& word, const std::string& argument) {
    WriteScriptLog("Command refused, its argument holds a control character : " + word + " " +
                   VisibleControlCharacters(argument));
    return kUpdateBadArgument;
}

int CProCommands::GetKey(const std::string&) {
    WriteScriptLog("Command executed  : GETKEY process paused");
    Prompts().ShowMessage(LanguageText(TextId::ProScriptPaused), LanguageText(TextId::ProScript),
                          BoxKind::Information, BoxButtons::Ok);
    return kUpdateOk;
}

int CProCommands::Log(const std::string& argument) {
    WriteScriptLog("Command executed  : LOG");
    WriteScriptLog(argument == "YES" ? "Log Enabled" : "Log Disabled");
    return kUpdateOk;
}

int CProCommands::Force(const std::string& argument) {
    if (HasControlCharacter(argument))
        return RefuseArgument("FORCE", argument);
    WriteScriptLog("Command executed : FORCE  " + argument);
    std::string answer = m_link.SendForcedCommand(argument);
    // Only these two answers fail the command; any other text, an empty one included, counts as
    // success.
    if (answer == "NAK")
        return kUpdateNak;
    if (answer == "PROTXFF")
        return kUpdateNoXoff;
    return kUpdateOk;
}

int CProCommands::Send(const std::string& argument) {
    if (HasControlCharacter(argument))
        return RefuseArgument("SEND", argument);
    WriteScriptLog("Command executed : SEND " + argument);
    // Tested after the log line, so the log shows the command that failed.
    if (argument.empty())
        return kUpdateBadArgument;
    WriteScriptLog("Inside SendCommand");
    std::string answer = m_link.SendCommand(argument);
    return answer == "SUCCESS" ? kUpdateOk : MapLinkResult(answer);
}

int CProCommands::CloseCom(const std::string&) {
    WriteScriptLog("Command executed : CLOSECOM");
    m_link.CloseScriptPort();
    return kUpdateOk;
}

int CProCommands::OpenCom(const std::string&) {
    WriteScriptLog("Command executed : OPENCOM");
    m_link.OpenScriptPort();
    return kUpdateOk;
}

int CProCommands::RawTx(const std::string& argument) {
    if (HasControlCharacter(argument))
        return RefuseArgument("RAWTX", argument);
    WriteScriptLog("Command executed : RAWTX  " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    // Nothing is judged after the send: RAWTX gives kUpdateOk once the call returns.
    m_link.SendRawCommand(argument);
    return kUpdateOk;
}

int CProCommands::Alert(const std::string&) {
    WriteScriptLog("Command executed : ALERT");
    UpdateProgress().Beep(587, 500);
    return kUpdateOk;
}

int CProCommands::SwBaud(const std::string& argument) {
    WriteScriptLog("Command executed : SWBAUD  " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    // Only the converted number reaches the link, not the argument's text, so the control
    // character check of SEND has no counterpart here.
    m_link.SwitchBaudRate(AtoiLeading(argument));
    return kUpdateOk;
}

int CProCommands::Test(const std::string& argument) {
    if (argument.empty())
        return kUpdateBadArgument;
    if (HasControlCharacter(argument))
        return RefuseArgument("TEST", argument);
    WriteScriptLog("Command executed : TEST " + argument);
    std::string answer = m_link.SendTestCommand(argument);
    ProRunState& state = m_interpreter.State();
    // A NAK is an answer the script may branch on, not a failure: the flag is set for a later
    // IFERROR and the script goes on. Example: TEST answered by NAK, then IFERROR, enters the
    // block.
    if (answer == "NAK") {
        state.errorFlag = true;
        return kUpdateOk;
    }
    // A failed link step returns its mapped code and leaves the error flag as it was before this
    // TEST.
    if (IsFailedAnswer(answer))
        return MapLinkResult(answer);
    state.errorFlag = false;
    return kUpdateOk;
}

int CProCommands::Display(const std::string& argument) {
    WriteScriptLog("Command executed : DISPLAY " + argument);
    // The argument goes to the log alone; the status line gets the fixed waiting text.
    if (auto page = ScriptStatusPage())
        UpdateProgress().SetStatusLine(*page, LanguageText(TextId::PleaseWait));
    return kUpdateOk;
}
