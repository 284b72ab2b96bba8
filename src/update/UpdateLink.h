#pragma once
// The instrument link as the update engine uses it.
#include <cstddef>
#include <string>

class IUpdateLink {
public:
    virtual ~IUpdateLink() = default;

    // Handshaked commands and queries; answers are the protocol's result words.
    virtual std::string SendCommand(const std::string& command) = 0;
    virtual std::string SendForcedCommand(const std::string& command) = 0;
    virtual std::string SendTestCommand(const std::string& command) = 0;
    virtual std::string QueryEquipment(const std::string& command) = 0;
    virtual std::string AskEquipment(const std::string& command) = 0;
    // A query with one XON wait whose answer loses its echo: "PROTXON", "PROTXFF", "NAK", the
    // value, or empty for an empty or garbled answer.
    virtual std::string QueryName(const std::string& command) = 0;
    // One image line that already ends in CR: "SUCCESS", "NAK", "PROTXON", "PROTXOFF" or "".
    virtual std::string SendDataLine(const std::string& line) = 0;
    virtual std::string ReceiveFile(const std::string& fileName, const std::string& folderCode,
                                    const std::string& type) = 0;

    // Writes without handshake.
    virtual void SendRawCommand(const std::string& command) = 0;
    virtual void WaitFlushing(int seconds) = 0;
    // One read of at most maxBytes under the read time-outs in force: the raw bytes.
    virtual std::string ReadAvailable(size_t maxBytes) = 0;

    // The port as a script handles it.
    virtual void OpenScriptPort() = 0;
    virtual void CloseScriptPort() = 0;
    virtual void SwitchBaudRate(int baud) = 0;

    // Resource files: the header command ("ACK" when accepted) and one block of count bytes
    // followed by its checksum (true when acknowledged).
    virtual std::string SendResourceHeader(const std::string& header) = 0;
    virtual bool SendResourceBlock(size_t count, const unsigned char* buffer) = 0;
};

// The program's link (EquipmentLink), used by runs that are not given one.
IUpdateLink& DefaultUpdateLink();
