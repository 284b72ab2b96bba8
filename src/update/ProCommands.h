#pragma once
// The command words of the PRO language, run for one interpreter.
#include "update/EquipmentUpdate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CProInterpreter;
class IUpdateLink;
struct ProVariable;

// The longest pause WAIT and WAITFLUSHING accept. Scripts pause for the instrument to finish a
// step (erasing, restarting), which takes minutes at most; a larger number is a slip in the
// script that would hold the link for days. The bound also keeps the pause in milliseconds
// well inside a 32-bit int for every table that scales it.
inline constexpr int64_t kMaxScriptWaitSeconds = 3600;

class CProCommands {
public:
    explicit CProCommands(CProInterpreter& interpreter);

    // Runs one command word. Gives the result when the interpreter uses it (a code other than 9
    // stops the script), nothing for words whose result is ignored and for unknown words.
    // A command whose link step a stop request cut short returns without judging what came (no
    // verdict, no failure line); the interpreter then ends the run as stopped.
    std::optional<int> Run(const std::string& word, const std::string& argument);

private:
    using Handler = int (CProCommands::*)(const std::string&);
    struct Entry {
        const char* word;
        Handler handler;
        bool resultUsed;
        bool opensBlock; // runs also while the execution flag is clear
    };
    static const std::vector<Entry>& Table();

    // A text for the instrument that holds a control character would put protocol bytes or a
    // second command line on the wire: the command is refused unsent and gives 4.
    static int RefuseArgument(const std::string& word, const std::string& argument);

    // Plain link commands.
    int GetKey(const std::string& argument);
    int Log(const std::string& argument);
    int Force(const std::string& argument);
    int Send(const std::string& argument);
    int CloseCom(const std::string& argument);
    int OpenCom(const std::string& argument);
    int RawTx(const std::string& argument);
    int WaitFlushing(const std::string& argument);
    int WaitAnswer(const std::string& argument);
    int Alert(const std::string& argument);
    int SwBaud(const std::string& argument);
    int Wait(const std::string& argument);
    int Test(const std::string& argument);
    int Display(const std::string& argument);

    // Variables.
    int Read(const std::string& argument);
    int Write(const std::string& argument);
    int Set(const std::string& argument);
    int Calc(const std::string& argument);

    // Versions and answers.
    int Ask(const std::string& argument);
    int IfVer4(const std::string& argument);
    int IfVerDis(const std::string& argument);
    int GetInfoDis(const std::string& argument);
    int AskModuleField(const std::string& query, int module, bool& moreModules);

    // Files.
    int SendMoto(const std::string& argument);
    int SendHex(const std::string& argument);
    int SendResource(const std::string& argument);
    int SendBootRes(const std::string& argument);
    int GetResource(const std::string& argument);
    int FinishResourceSend(const std::string& answer, const std::string& path,
                           const std::string& fileName, const std::string& successText);

    CProInterpreter& m_interpreter;
    IUpdateLink& m_link;
    CEquipmentUpdate m_update;
};
