/*
 * Queries the equipment for version and module data on behalf of a script. ASK, IFVER4 and
 * IFVERDIS put the answer in the run's lastAnswer, and the two IF commands then compare the
 * version and set the condition of the block they entered. GETINFODIS only logs its answers, going
 * through the module numbers until an answer is empty or a query fails.
 */
#include "core/FileNames.h"
#include "update/ProCommands.h"
#include "update/ProConditions.h"
#include "update/ProInterpreter.h"
#include "update/ScriptLog.h"
#include "update/ScriptText.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"

#include <cstdio>

namespace {

constexpr int kModuleCount = 15;

std::string ModuleQuery(const char* prefix, int module) {
    char text[16];
    // Module 10 with the prefix "*?NAA" gives "*?NAA0A".
    std::snprintf(text, sizeof text, "%s%02X", prefix, module);
    return text;
}

} // namespace

int CProCommands::Ask(const std::string& argument) {
    if (HasControlCharacter(argument))
        return RefuseArgument("ASK", argument);
    WriteScriptLog("Command executed : ASK  " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    ProRunState& state = m_interpreter.State();
    // Stored before the failure test, so a failed answer also replaces the previous one; only a
    // good answer is shortened below.
    state.lastAnswer = m_link.AskEquipment(argument);
    if (IsFailedAnswer(state.lastAnswer))
        return MapLinkResult(state.lastAnswer);
    state.lastAnswer = MajorMinorText(state.lastAnswer);
    return kUpdateOk;
}

int CProCommands::IfVer4(const std::string& argument) {
    // Has to come first: for a block that is not entered, nothing is sent and lastAnswer keeps its
    // value.
    if (!m_interpreter.EnterBlock())
        return kUpdateOk;
    WriteScriptLog("Command executed : IFVER4  " + argument);
    ProRunState& state = m_interpreter.State();
    state.lastAnswer = m_link.AskEquipment("*?VE");
    if (IsFailedAnswer(state.lastAnswer))
        return MapLinkResult(state.lastAnswer);
    std::string version = TrimVersionText(state.lastAnswer);
    WriteScriptLog("After trimming version :" + version);
    // When the comparison yields no condition, the block keeps the executing state that EnterBlock
    // left.
    if (auto condition = CompareVersion4(argument, MajorMinorText(version)))
        m_interpreter.SetBlockCondition(*condition);
    return kUpdateOk;
}

int CProCommands::IfVerDis(const std::string& argument) {
    if (!m_interpreter.EnterBlock())
        return kUpdateOk;
    WriteScriptLog("Command executed : IFVERDIS  " + argument);
    ProRunState& state = m_interpreter.State();
    state.lastAnswer = m_link.AskEquipment("*?VER");
    if (IsFailedAnswer(state.lastAnswer))
        return MapLinkResult(state.lastAnswer);
    std::string version = TrimVersionText(state.lastAnswer);
    WriteScriptLog("After trimming version : " + version);
    // Passes the whole trimmed version, whereas IFVER4 reduces it with MajorMinorText first.
    if (auto condition = CompareVersionDis(argument, version))
        m_interpreter.SetBlockCondition(*condition);
    return kUpdateOk;
}

int CProCommands::GetInfoDis(const std::string& argument) {
    WriteScriptLog("Command executed : GETINFODIS  " + argument);
    for (int module = 0; module < kModuleCount; ++module) {
        bool moreModules = true;
        for (const char* query : {"*?NAA", "*?VEA"}) {
            int result = AskModuleField(ModuleQuery(query, module), module, moreModules);
            // An empty answer ends the walk with kUpdateOk, a refused query with its mapped code.
            if (result != kUpdateOk || !moreModules)
                return result;
        }
    }
    return kUpdateOk;
}

int CProCommands::AskModuleField(const std::string& query, int module, bool& moreModules) {
    std::string answer = TrimText(m_link.AskEquipment(query));
    if (answer == "NAK" || answer == "PROTXFF" || answer == "PROTXON")
        return MapLinkResult(answer);
    if (answer.empty()) {
        // Modules count from 0, so an empty answer at module 3 means that 0, 1 and 2 answered both
        // queries, and the number equals the total.
        WriteScriptLog("Total module found is : " + std::to_string(module));
        moreModules = false;
        return kUpdateOk;
    }
    WriteScriptLog("MODULE " + std::to_string(module) + " : is " + answer);
    return kUpdateOk;
}
