/*
 * Implements IUpdateLink on the real port, so update code that holds an IUpdateLink reference
 * needs to know nothing of the serial line. The class declares no data members: what it works on
 * lives outside the object, and a second instance would share the same line, not open another.
 */
#pragma once
// The program's instrument link for the update engine: the command protocol and the resource
// link routines on g_SerialPort.
#include "update/UpdateLink.h"

class EquipmentLink : public IUpdateLink {
public:
    std::string SendCommand(const std::string& command) override;
    std::string SendForcedCommand(const std::string& command) override;
    std::string SendTestCommand(const std::string& command) override;
    std::string QueryEquipment(const std::string& command) override;
    std::string AskEquipment(const std::string& command) override;
    std::string QueryName(const std::string& command) override;
    std::string SendDataLine(const std::string& line) override;
    std::string ReceiveFile(const std::string& fileName, const std::string& folderCode,
                            const std::string& type) override;
    void SendRawCommand(const std::string& command) override;
    void WaitFlushing(int seconds) override;
    // Gives at most maxBytes; a shorter or empty text is a normal answer.
    std::string ReadAvailable(size_t maxBytes) override;
    void OpenScriptPort() override;
    void CloseScriptPort() override;
    void SwitchBaudRate(int baud) override;
    std::string SendResourceHeader(const std::string& header) override;
    bool SendResourceBlock(size_t count, const unsigned char* buffer) override;
};
