// The script's waits: each ends within one stop check when the run is stopped, and each refuses
// a pause it should not take rather than holding the link.
#include "core/Numbers.h"
#include "core/TextCodec.h"
#include "link/LinkTiming.h"
#include "update/ProCommands.h"
#include "update/ScriptLog.h"
#include "update/ScriptText.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"
#include "update/UpdateStop.h"

#include <climits>

namespace {

constexpr size_t kWaitAnswerBytes = 1024;
constexpr int64_t kMillisecondsPerSecond = 1000;
static_assert(kMaxScriptWaitSeconds * kMillisecondsPerSecond <= INT_MAX);

// The seconds of a WAIT or WAITFLUSHING argument; nothing, after a log line, for a pause that
// is refused. The command then goes on without pausing, as its result rules say.
std::optional<int> AcceptedWaitSeconds(const std::string& argument) {
    const int64_t seconds = AtoiLeading(argument);
    if (seconds < 0) {
        WriteScriptLog("Wait refused, negative number of seconds : " + argument);
        return std::nullopt;
    }
    if (seconds > kMaxScriptWaitSeconds) {
        WriteScriptLog("Wait refused, beyond the longest wait of " +
                       std::to_string(kMaxScriptWaitSeconds) + " seconds : " + argument);
        return std::nullopt;
    }
    return static_cast<int>(seconds);
}

} // namespace

int CProCommands::WaitFlushing(const std::string& argument) {
    WriteScriptLog("Command executed : WAITFLUSHING  " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    if (auto seconds = AcceptedWaitSeconds(argument))
        m_link.WaitFlushing(*seconds);
    return kUpdateOk;
}

int CProCommands::WaitAnswer(const std::string& argument) {
    WriteScriptLog("Command executed : WAITANSWER   " + argument);
    std::string expected = argument;
    std::erase(expected, '(');
    std::erase(expected, ')');
    std::string bytes = m_link.ReadAvailable(kWaitAnswerBytes);
    if (UpdateStopRequested())
        return kUpdateOk;
    std::string text = TrimText(Cp1252ToUtf8(bytes.substr(0, bytes.find('\0'))));
    WriteScriptLog("Result for the WAITANSWER command is : " + text);
    if (text.find(expected) != std::string::npos)
        WriteScriptLog("CORRECT ANSWER for : " + expected);
    else
        WriteScriptLog("WRONG ANSWER for : " + expected);
    return kUpdateOk;
}

int CProCommands::Wait(const std::string& argument) {
    WriteScriptLog("Command executed : WAIT  " + argument);
    if (argument.empty())
        return kUpdateBadArgument;
    if (auto seconds = AcceptedWaitSeconds(argument)) {
        const int64_t milliseconds = *seconds * kMillisecondsPerSecond;
        PauseMs(CurrentLinkTiming().ScaleMs(static_cast<int>(milliseconds)));
    }
    return kUpdateOk;
}
