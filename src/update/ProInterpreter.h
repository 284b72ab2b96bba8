#pragma once
// One run of a PRO script: pass 1 (step count), the label pass and the line loop with its block
// state. Commands are handed to CProCommands.
#include "update/ProLine.h"

#include <optional>
#include <string>
#include <vector>

class IUpdateLink;

// The block and answer state of a run.
struct ProRunState {
    bool executing = true;
    int depth = 0;   // open blocks entered while executing
    int nesting = 0; // all open blocks
    bool errorFlag = false;
    std::string packageFolder;
    std::string lastAnswer;
};

class CProInterpreter {
public:
    // Runs on the program's link.
    CProInterpreter();
    explicit CProInterpreter(IUpdateLink& link);

    // Runs packageFolder/scriptName and returns an update result code. The third text has no
    // effect.
    int RunProFile(const std::string& packageFolder, const std::string& scriptName,
                   const std::string& unused = {});

    ProRunState& State() { return m_state; }
    IUpdateLink& Link() { return m_link; }

    // Block words: opening (IF, IFERROR, IFVER4, IFVERDIS) enters a block whose condition the
    // caller gives once it is known; EnterBlock tells whether the block was entered at all.
    bool EnterBlock();
    void SetBlockCondition(bool condition) { m_state.executing = condition; }
    void Else();
    void EndIf();

private:
    int RunLines(const std::vector<std::string>& lines);
    // The words this class handles itself (blocks, JUMP, labels); false for the others.
    bool HandleBlockOrJump(const ProCommandLine& command, size_t& nextLine);
    void If(const std::string& argument);
    void IfError();
    void Jump(const std::string& label, size_t& nextLine);

    IUpdateLink& m_link;
    ProRunState m_state;
    std::vector<ProLabel> m_labels;
};
