/*
 * Forwards the update engine's link calls to the parts that do the work. Protocol commands go to
 * one shared CEquipmentCommands object, the script port is opened and closed through LinkSession,
 * resource headers and blocks go to the resource link routines, and raw reads go straight to
 * g_SerialPort. EquipmentLink holds no state of its own, so its objects all act on the same
 * command object and port.
 */
#include "update/EquipmentLink.h"

#include "link/EquipmentCommands.h"
#include "link/LinkSession.h"
#include "link/Serial.h"
#include "resources/ResourceLink.h"

namespace {

// Built at the first call rather than at program start, so it does not depend on the order in
// which other globals are initialised.
CEquipmentCommands& Commands() {
    static CEquipmentCommands commands;
    return commands;
}

} // namespace

std::string EquipmentLink::SendCommand(const std::string& command) {
    return Commands().SendCommand(command);
}

std::string EquipmentLink::SendForcedCommand(const std::string& command) {
    return Commands().SendForcedCommand(command);
}

std::string EquipmentLink::SendTestCommand(const std::string& command) {
    return Commands().SendTestCommand(command);
}

std::string EquipmentLink::QueryEquipment(const std::string& command) {
    return Commands().QueryEquipment(command);
}

std::string EquipmentLink::AskEquipment(const std::string& command) {
    return Commands().AskEquipment(command);
}

std::string EquipmentLink::QueryName(const std::string& command) {
    return Commands().QueryName(command);
}

std::string EquipmentLink::SendDataLine(const std::string& line) {
    return Commands().SendDataLine(line);
}

std::string EquipmentLink::ReceiveFile(const std::string& fileName, const std::string& folderCode,
                                       const std::string& type) {
    return Commands().ReceiveFile(fileName, folderCode, type);
}

void EquipmentLink::SendRawCommand(const std::string& command) {
    Commands().SendRawCommand(command);
}

void EquipmentLink::WaitFlushing(int seconds) {
    Commands().WaitFlushing(seconds);
}

// The buffer is made maxBytes long and then cut to the count the port reports: 10 bytes read with
// maxBytes 64 give a text of 10. The count starts at 0, so a read that brings nothing gives an
// empty text. maxBytes must fit in 32 bits.
std::string EquipmentLink::ReadAvailable(size_t maxBytes) {
    std::string bytes(maxBytes, '\0');
    uint32_t count = 0;
    g_SerialPort.Read(bytes.data(), static_cast<uint32_t>(maxBytes), &count);
    bytes.resize(count);
    return bytes;
}

void EquipmentLink::OpenScriptPort() {
    LinkSession::Instance().OpenAtRecord();
}

void EquipmentLink::CloseScriptPort() {
    LinkSession::Instance().Close();
}

void EquipmentLink::SwitchBaudRate(int baud) {
    Commands().SwitchBaudRate(baud);
}

std::string EquipmentLink::SendResourceHeader(const std::string& header) {
    return ResSendCommand(header);
}

bool EquipmentLink::SendResourceBlock(size_t count, const unsigned char* buffer) {
    return ResSendBlock(count, buffer);
}

IUpdateLink& DefaultUpdateLink() {
    static EquipmentLink link;
    return link;
}
