/*
 * Carries out the script commands that move numbers between the shared variables and the equipment
 * or combine them. Each command splits its argument list, resolves the variable names to
 * ProVariable values and then loads or stores through Slot(), so a result stays there for later
 * commands. READ, WRITE and SET number variables in hexadecimal but CALC in decimal: B10 in SET is
 * the slot that CALC calls B16. Numbers are checked against the bank size before Slot() is
 * reached.
 */
#include "core/FileNames.h"
#include "core/Numbers.h"
#include "update/ProCommands.h"
#include "update/ProVariables.h"
#include "update/ScriptLog.h"
#include "update/ScriptText.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"
#include "update/UpdateStop.h"

#include <cstdio>

namespace {

constexpr size_t kMaxListParts = 25;
constexpr size_t kMaxReadParts = 5;
constexpr unsigned kVariableCount = 256;

// "(a, b, c)" split at commas, without the outer parentheses, each part trimmed.
std::vector<std::string> SplitArgumentList(const std::string& argument, size_t maxParts) {
    std::vector<std::string> parts;
    size_t start = 0;
    // At least one part is pushed, even for an empty argument, so front(), back() and the callers'
    // parts[0] are valid. Text after the last permitted comma is dropped: with a limit of 5,
    // "a,b,c,d,e,f" loses "f".
    while (parts.size() < maxParts) {
        size_t comma = argument.find(',', start);
        parts.push_back(argument.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Only the first "(" of the first part and the last ")" of the last part go, so inner pairs
    // survive: "(B01, X(1))" gives "B01" and "X(1)".
    if (size_t open = parts.front().find('('); open != std::string::npos)
        parts.front().erase(open, 1);
    if (size_t close = parts.back().rfind(')'); close != std::string::npos)
        parts.back().erase(close, 1);
    for (std::string& part : parts)
        part = TrimText(part);
    return parts;
}

// Reads a missing part as empty, so optional parts such as SWAP need no size check by the caller.
std::string PartAt(const std::vector<std::string>& parts, size_t index) {
    return index < parts.size() ? parts[index] : std::string();
}

// A variable with a hexadecimal number (READ, WRITE, SET); nothing for another letter or a
// number above 0xFF (tooHigh tells which).
std::optional<ProVariable> HexVariable(const std::string& text, bool& tooHigh) {
    tooHigh = false;
    auto kind = text.empty() ? std::nullopt : VariableKindOf(text[0]);
    if (!kind)
        return std::nullopt;
    uint32_t number = HexLeading(std::string_view(text).substr(1));
    // Keeps the number inside the bank, because Slot() uses at(), which throws beyond 255.
    if (number >= kVariableCount) {
        tooHigh = true;
        return std::nullopt;
    }
    return ProVariable{*kind, number};
}

// A variable with a decimal number (CALC); nothing for another letter or a number above 255.
std::optional<ProVariable> DecimalVariable(const std::string& text) {
    auto kind = text.empty() ? std::nullopt : VariableKindOf(text[0]);
    if (!kind)
        return std::nullopt;
    int number = AtoiLeading(std::string_view(text).substr(1));
    // AtoiLeading can give a negative number, which the cast to unsigned would turn into a huge
    // index, so both ends are tested.
    if (number < 0 || number >= static_cast<int>(kVariableCount))
        return std::nullopt;
    return ProVariable{*kind, static_cast<unsigned>(number)};
}

// Logs only a number that is too high; an unknown letter or empty text gives nothing without a log
// line.
std::optional<ProVariable> ReadWriteVariable(const std::string& text) {
    bool tooHigh = false;
    auto variable = HexVariable(text, tooHigh);
    if (tooHigh)
        WriteScriptLog("Wrong index specified in the READ command variable");
    return variable;
}

// At most two hexadecimal digits from the start; none read as 0.
uint32_t LeadingHexPair(const std::string& text) {
    uint32_t value = 0;
    // Stops at the first character that is not a hexadecimal digit: "1F7" gives 1, then 1 * 16 +
    // 15 = 31, and the 7 is not read.
    for (size_t i = 0; i < text.size() && i < 2 && IsHexText(text.substr(i, 1)); ++i)
        value = value * 16 + HexLeading(text.substr(i, 1));
    return value;
}

uint32_t WordValue(uint32_t value, bool swap) {
    // The mask comes first, so the value is 16 bits wide with or without the swap: 0x12345 becomes
    // 0x2345, or 0x4523 when swapped.
    value &= 0xFFFF;
    return swap ? SwapBytes(value) : value;
}

std::string HexDigits(const char* format, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

int CProCommands::Read(const std::string& argument) {
    std::vector<std::string> parts = SplitArgumentList(argument, kMaxReadParts);
    // Tested before anything is logged or sent, because this part goes to the equipment as the
    // query.
    if (HasControlCharacter(PartAt(parts, 1)))
        return RefuseArgument("READ", argument);
    WriteScriptLog("Command executed : READ  " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    auto variable = ReadWriteVariable(parts[0]);
    if (!variable)
        return kUpdateBadArgument;
    std::string answer = m_link.QueryEquipment(PartAt(parts, 1));
    // A stop during the query is checked before the answer is judged, so a cut-off answer is
    // neither logged as an error nor stored.
    if (UpdateStopRequested())
        return kUpdateOk;
    if (answer == "NAK" || answer == "PROTXFF" || answer == "PROTXON") {
        WriteScriptLog("Error occured while issuing READ command to the equipment");
        return MapLinkResult(answer);
    }
    if (answer.empty()) {
        WriteScriptLog("NULL value received after issuing READ command to the equipment");
        return kUpdateBadArgument;
    }
    // A byte answer is trimmed and its first three characters skipped, so "xxx1F" stores 31.
    if (variable->kind == ProVariableKind::Byte) {
        std::string trimmed = TrimText(answer);
        std::string value = trimmed.size() > 3 ? trimmed.substr(3) : std::string();
        WriteScriptLog("Result after trimming is : " + value);
        variable->Slot() = LeadingHexPair(value);
    } else {
        // A word answer is not trimmed and only two characters are skipped: "xx1234" stores
        // 0x1234, or 0x3412 with SWAP. The test for SWAP is case-sensitive.
        std::string value = answer.size() > 2 ? answer.substr(2) : std::string();
        variable->Slot() = WordValue(HexLeading(value), PartAt(parts, 2) == "SWAP");
    }
    return kUpdateOk;
}

int CProCommands::Write(const std::string& argument) {
    std::vector<std::string> parts = SplitArgumentList(argument, kMaxListParts);
    if (HasControlCharacter(PartAt(parts, 1)))
        return RefuseArgument("WRITE", argument);
    WriteScriptLog("Command executed : WRITE  " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    auto variable = ReadWriteVariable(parts[0]);
    if (!variable)
        return kUpdateBadArgument;
    uint32_t value = variable->Slot();
    std::string command = PartAt(parts, 1);
    // The value is appended to the command text as upper-case hexadecimal digits, padded with
    // zeros: 10 goes out as "0A" from a byte variable and "000A" from a word variable. SWAP counts
    // for words only, and the stored value is not changed by it.
    if (variable->kind == ProVariableKind::Byte)
        command += HexDigits("%02X", value);
    else
        command += HexDigits("%04X", WordValue(value, PartAt(parts, 2) == "SWAP"));
    m_link.SendCommand(command);
    return kUpdateOk;
}

int CProCommands::Set(const std::string& argument) {
    if (argument.empty())
        return kUpdateBadArgument;
    WriteScriptLog("Command executed : SET  " + argument);
    std::vector<std::string> parts = SplitArgumentList(argument, kMaxListParts);
    bool tooHigh = false;
    auto variable = HexVariable(parts[0], tooHigh);
    // An unresolved variable stores nothing and still returns kUpdateOk, whereas READ and WRITE
    // return kUpdateBadArgument for it.
    if (!variable)
        return kUpdateOk;
    uint32_t value = HexLeading(PartAt(parts, 1));
    // A byte keeps the low eight bits, so 1FF stores 0xFF; a third part is ignored here.
    if (variable->kind == ProVariableKind::Byte)
        variable->Slot() = value & 0xFF;
    else
        variable->Slot() = WordValue(value, PartAt(parts, 2) == "SWAP");
    return kUpdateOk;
}

int CProCommands::Calc(const std::string& argument) {
    WriteScriptLog("Command executed : CALC " + argument);
    std::vector<std::string> parts = SplitArgumentList(argument, kMaxListParts);
    // The parts are operand, operator, operand, target: "(B1, +, B2, W3)" stores the sum in W3.
    auto a = DecimalVariable(PartAt(parts, 0));
    auto b = DecimalVariable(PartAt(parts, 2));
    auto target = DecimalVariable(PartAt(parts, 3));
    if (!a || !b || !target) {
        WriteScriptLog("Wrong variable specified in the CALC command : " + argument);
        return kUpdateBadArgument;
    }
    // Both operands are copied before the store, so the target may be one of them.
    uint32_t left = a->Slot();
    uint32_t right = b->Slot();
    std::string op = PartAt(parts, 1);
    // Only the first character of the operator counts. An empty or unknown one leaves the target
    // as it was and returns kUpdateOk.
    switch (op.empty() ? '\0' : op[0]) {
    case '&':
        target->Slot() = left & right;
        break;
    case '|':
        target->Slot() = left | right;
        break;
    case '+':
        target->Slot() = left + right;
        break;
    case '-':
        // Unsigned arithmetic wraps at 32 bits: 3 - 5 stores 0xFFFFFFFE, which WRITE sends from a
        // word variable as FFFE.
        target->Slot() = left - right;
        break;
    case '*':
        target->Slot() = left * right;
        break;
    case '/':
        // Integer division by zero is undefined behaviour, so the command ends here with the
        // target unchanged.
        if (right == 0) {
            WriteScriptLog("Division by zero in the CALC command : " + argument);
            return kUpdateBadArgument;
        }
        target->Slot() = left / right;
        break;
    default:
        break;
    }
    return kUpdateOk;
}
